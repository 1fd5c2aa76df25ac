// Public-key operations against libcrypto, on the same keys.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <limits>
#include <memory>

#include "crypto/cpu.h"
#include "harness.h"
#include "security/pki/certificate_factory.h"

namespace xelvantis::bench {
namespace {

constexpr int kOperations = 100;
const TBytes kMessage(64, 7);

// One key, loaded by both libraries.
struct TKeyPair {
  explicit TKeyPair(const std::string& kind) {
    const std::string pem = test::ReadFile(test::TCertificateFactory().GenerateKey(kind));
    Ours.ImportFrom(AsBytes(pem));
    const std::shared_ptr<BIO> input(BIO_new_mem_buf(pem.c_str(), -1), BIO_free);
    Peer.reset(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  }

  std::shared_ptr<EVP_PKEY_CTX> NewContext() const {
    return {EVP_PKEY_CTX_new(Peer.get(), nullptr), EVP_PKEY_CTX_free};
  }

  TScKey Ours;
  std::shared_ptr<EVP_PKEY> Peer;
};

// `operation` returns whether it succeeded.
TRound Repeat(std::function<bool()> operation) {
  return [operation = std::move(operation)] {
    return Seconds([&] {
      for (int i = 0; i < kOperations; ++i) Require(operation(), "The operation failed");
    });
  };
}

void CompareAgreement(std::string_view name, double goal) {
  const TKeyPair key("X25519");
  const TBytes point = key.Ours.EncodePublicPoint();
  const auto context = key.NewContext();
  EVP_PKEY_derive_init(context.get());
  EVP_PKEY_derive_set_peer(context.get(), key.Peer.get());
  TBytes secret(point.size());
  Compare(name, goal, Repeat([&] { return !key.Ours.SharedSecret(point).empty(); }), Repeat([&] {
            std::size_t size = secret.size();
            return EVP_PKEY_derive(context.get(), secret.data(), &size) == 1;
          }));
}

void CompareRsaSigning() {
  const TKeyPair key("RSA");
  const auto context = key.NewContext();
  EVP_PKEY_sign_init(context.get());
  EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha512());
  TBytes signature(256);
  Compare("rsa2048-sign", 1.25,
          Repeat([&] { return !key.Ours.SignHash(kMessage, haSHA2_512, pmPKCS1).empty(); }),
          Repeat([&] {
            std::size_t size = signature.size();
            return EVP_PKEY_sign(context.get(), signature.data(), &size, kMessage.data(),
                                 kMessage.size()) == 1;
          }));
}

void CompareSigning(std::string_view name, double goal, const std::string& kind,
                    TScHashAlgorithm hash, const EVP_MD* digest) {
  const TKeyPair key(kind);
  const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  TBytes signature(256);
  Compare(name, goal, Repeat([&] { return !key.Ours.Sign(kMessage, hash, pmNone).empty(); }),
          Repeat([&] {
            std::size_t size = signature.size();
            EVP_DigestSignInit(context.get(), nullptr, digest, nullptr, key.Peer.get());
            return EVP_DigestSign(context.get(), signature.data(), &size, kMessage.data(),
                                  kMessage.size()) == 1;
          }));
}

void CompareVerification(std::string_view name, double goal, const std::string& kind,
                         TScHashAlgorithm hash, const EVP_MD* digest) {
  const TKeyPair key(kind);
  const TBytes signature = key.Ours.Sign(kMessage, hash, pmNone);
  const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Compare(name, goal,
          Repeat([&] { return key.Ours.VerifySign(kMessage, signature, hash, pmNone); }),
          Repeat([&] {
            EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.Peer.get());
            return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                    kMessage.data(), kMessage.size()) == 1;
          }));
}

}  // namespace
}  // namespace xelvantis::bench

int main() {
  using namespace xelvantis;
  bench::CompareAgreement("x25519", 1.25);
  bench::CompareVerification("ed25519-verify", 1.5, "ED25519", haNone, nullptr);
  bench::CompareRsaSigning();
  bench::CompareSigning("p256-sign", 2, "P-256", haSHA2_256, EVP_sha256());
  bench::CompareSigning("p384-sign", 1.25, "P-384", haSHA2_384, EVP_sha384());
  bench::CompareVerification("p256-verify", 1.5, "P-256", haSHA2_256, EVP_sha256());
  bench::CompareVerification("p384-verify", 1.5, "P-384", haSHA2_384, EVP_sha384());

  // The portable paths, for information: they have no goal.
  constexpr double kNoGoal = std::numeric_limits<double>::infinity();
  AllowCpuFeatures(false);
  bench::CompareAgreement("x25519-portable", kNoGoal);
  bench::CompareVerification("p256-verify-portable", kNoGoal, "P-256", haSHA2_256, EVP_sha256());
}
