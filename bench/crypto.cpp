// The bulk algorithms of TLS against OpenSSL's libcrypto: the ciphers on messages of every size
// from 16 bytes to 1 MiB, the hashes on 16 KiB, as TLS's records hold at most.

#include <openssl/evp.h>

#include <limits>
#include <string>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cpu.h"
#include "crypto/hash/sha.h"
#include "harness.h"

namespace xelvantis::bench {
namespace {

constexpr size_t kRecordSize = 16 * 1024;
// The bytes of a round, in as many messages as that takes.
constexpr size_t kRoundBytes = 8 * 1024 * 1024;

struct TSize {
  size_t Bytes;
  std::string_view Suffix;
};
constexpr TSize kSizes[] = {{16, "-16"}, {1024, "-1k"}, {kRecordSize, "-16k"}, {1 << 20, "-1m"}};

TRound Repeated(size_t message_size, std::function<void()> message) {
  return [message, count = kRoundBytes / message_size] {
    return Seconds([&] {
      for (size_t i = 0; i < count; ++i) message();
    });
  };
}

void CompareHash(std::string_view name, double goal, THashAlgorithm&& hash, const EVP_MD* peer) {
  const TBytes message(kRecordSize, 1);
  uint8_t digest[EVP_MAX_MD_SIZE];
  Compare(name, goal, Repeated(kRecordSize, [&] { KeepAlive(hash.ComputeHash(message).front()); }),
          Repeated(kRecordSize, [&] {
            EVP_Digest(message.data(), message.size(), digest, nullptr, peer, nullptr);
          }));
}

// Seals messages of `size` bytes with a 13-byte header, as TLS 1.2's records have.
void CompareAead(std::string_view name, double goal, TSymmetricAlgorithm& cipher,
                 const EVP_CIPHER* peer, size_t size) {
  const TBytes key(EVP_CIPHER_get_key_length(peer), 1), nonce(12, 2), header(13, 3);
  TBytes message(size);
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
    EVP_EncryptUpdate(context.get(), message.data(), &size, message.data(),
                      static_cast<int>(message.size()));
    EVP_EncryptFinal_ex(context.get(), tag.data(), &size);
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, tag.size(), tag.data());
  };
  Compare(name, goal, Repeated(size, seal), Repeated(size, seal_with_peer));
}

// The cipher at every size, each figure named with the size's suffix.
void CompareAeadSizes(std::string_view name, double goal, TSymmetricAlgorithm&& cipher,
                      const EVP_CIPHER* peer) {
  for (const TSize& size : kSizes) {
    CompareAead(std::string(name) + std::string(size.Suffix), goal, cipher, peer, size.Bytes);
  }
}

}  // namespace
}  // namespace xelvantis::bench

int main() {
  using namespace xelvantis;
  using bench::CompareAeadSizes;
  using bench::CompareHash;
  CompareAeadSizes("aes-128-gcm", 1.10, TCipher_Rijndael(), EVP_aes_128_gcm());
  CompareAeadSizes("aes-192-gcm", 1.10, TCipher_Rijndael(), EVP_aes_192_gcm());
  CompareAeadSizes("aes-256-gcm", 1.10, TCipher_Rijndael(), EVP_aes_256_gcm());
  CompareAeadSizes("chacha20-poly1305", 1.10, TCipher_Chacha20Poly1305(), EVP_chacha20_poly1305());
  CompareHash("sha-256", 1.10, THash_SHA2_256(), EVP_sha256());
  CompareHash("sha-512", 1.10, THash_SHA2_512(), EVP_sha512());

  // AES-GCM as a processor without VAES runs it, against the same libcrypto, whose AES-GCM on
  // 256-bit vectors (where it has one) stays in: a peer at least as quick as on such a processor.
  if (UseCpuFeature(cfVectorAes)) {
    AllowVectorAes(false);
    CompareAeadSizes("aes-128-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_128_gcm());
    CompareAeadSizes("aes-192-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_192_gcm());
    CompareAeadSizes("aes-256-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_256_gcm());
    AllowVectorAes(true);
  }

  // The portable paths on records, for information: they have no goal.
  constexpr double kNoGoal = std::numeric_limits<double>::infinity();
  AllowCpuFeatures(false);
  TCipher_Rijndael aes;
  bench::CompareAead("aes-128-gcm-portable", kNoGoal, aes, EVP_aes_128_gcm(), bench::kRecordSize);
  TCipher_Chacha20Poly1305 chacha;
  bench::CompareAead("chacha20-poly1305-portable", kNoGoal, chacha, EVP_chacha20_poly1305(),
                     bench::kRecordSize);
  CompareHash("sha-512-portable", kNoGoal, THash_SHA2_512(), EVP_sha512());
}
