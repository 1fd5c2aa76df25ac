// The bulk algorithms of TLS on 16 KiB messages, against OpenSSL's libcrypto.

#include <openssl/evp.h>

#include <limits>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cpu.h"
#include "crypto/hash/sha.h"
#include "harness.h"

namespace xelvantis::bench {
namespace {

constexpr int kMessageSize = 16 * 1024;
constexpr int kMessages = 2000;

TRound Repeated(std::function<void()> message) {
  return [message] {
    return Seconds([&] {
      for (int i = 0; i < kMessages; ++i) message();
    });
  };
}

void CompareHash(std::string_view name, double goal, THashAlgorithm&& hash, const EVP_MD* peer) {
  const TBytes message(kMessageSize, 1);
  uint8_t digest[EVP_MAX_MD_SIZE];
  Compare(
      name, goal, Repeated([&] { KeepAlive(hash.ComputeHash(message).front()); }),
      Repeated([&] { EVP_Digest(message.data(), kMessageSize, digest, nullptr, peer, nullptr); }));
}

void CompareAead(std::string_view name, double goal, TSymmetricAlgorithm&& cipher,
                 const EVP_CIPHER* peer) {
  const TBytes key(EVP_CIPHER_get_key_length(peer), 1), nonce(12, 2), header(13, 3);
  TBytes message(kMessageSize);
  TSymmetricAlgorithm::TTag tag;

  cipher.SetMode(cmGCM);
  cipher.SetKey(key);
  const auto seal = [&] {
    cipher.SetIV(nonce);
    cipher.SetAAD(header);
    cipher.Encode(message);
    tag = cipher.GetTag();
  };

  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
      EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_EncryptInit(context.get(), peer, key.data(), nullptr);
  const auto seal_with_peer = [&] {
    int size = 0;
    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, nullptr, nonce.data());
    EVP_EncryptUpdate(context.get(), nullptr, &size, header.data(), header.size());
    EVP_EncryptUpdate(context.get(), message.data(), &size, message.data(), kMessageSize);
    EVP_EncryptFinal_ex(context.get(), tag.data(), &size);
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, tag.size(), tag.data());
  };
  Compare(name, goal, Repeated(seal), Repeated(seal_with_peer));
}

}  // namespace
}  // namespace xelvantis::bench

int main() {
  using namespace xelvantis;
  bench::CompareAead("aes-128-gcm", 1.25, TCipher_Rijndael(), EVP_aes_128_gcm());
  bench::CompareAead("chacha20-poly1305", 1.25, TCipher_Chacha20Poly1305(),
                     EVP_chacha20_poly1305());
  bench::CompareHash("sha-256", 1.5, THash_SHA2_256(), EVP_sha256());
  bench::CompareHash("sha-512", 1.25, THash_SHA2_512(), EVP_sha512());

  // The portable paths, for information: they have no goal.
  constexpr double kNoGoal = std::numeric_limits<double>::infinity();
  AllowCpuFeatures(false);
  bench::CompareAead("aes-128-gcm-portable", kNoGoal, TCipher_Rijndael(), EVP_aes_128_gcm());
  bench::CompareAead("chacha20-poly1305-portable", kNoGoal, TCipher_Chacha20Poly1305(),
                     EVP_chacha20_poly1305());
  bench::CompareHash("sha-512-portable", kNoGoal, THash_SHA2_512(), EVP_sha512());
}
