// Public-key operations against libcrypto, on the same keys. Each figure is timed twice: on the
// processor's own paths, then in a second process with the AVX-512 paths off on both sides, named
// with "-no-avx512"; on a processor without AVX-512 the two lines time the same paths. Figures
// named on the command line run alone (`bench-keys rsa2048-verify`).

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "crypto/cpu.h"
#include "harness.h"
#include "security/pki/certificate_factory.h"
#include "security/tls/protocol/key_exchange.h"
#include "support/process.h"

namespace xelvantis::bench {
namespace {

constexpr int kOperations = 100;
const TBytes kMessage(64, 7);

// libcrypto reads its capability mask once, as it loads, from OPENSSL_ia32cap (OPENSSL_ia32cap(3)):
// after the colon, the bits to clear in the word of CPUID leaf 7, EBX in its low half and ECX in
// its high half. These are AVX-512's: F, DQ, IFMA, PF, ER, CD, BW and VL in EBX; VBMI, VBMI2,
// VNNI, BITALG and VPOPCNTDQ in ECX.
constexpr char kPeerMask[] = "OPENSSL_ia32cap";
constexpr std::string_view kPeerWithoutAvx512 = ":~0x00005842DC230000";
// The suffix of the lines without AVX-512, and the flag of the process that times them.
constexpr std::string_view kNoAvx512 = "-no-avx512";
constexpr std::string_view kNoAvx512Flag = "--no-avx512";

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

// The key of the figure `name`, made in its first pass and kept for the others, as a large RSA
// key takes seconds to make.
const TKeyPair& KeyOf(std::string_view name, const std::string& kind) {
  static std::map<std::string, TKeyPair, std::less<>> keys;
  auto found = keys.find(name);
  if (found == keys.end()) found = keys.try_emplace(std::string(name), kind).first;
  return found->second;
}

// `operation` returns whether it succeeded.
TRound Repeat(std::function<bool()> operation) {
  return [operation = std::move(operation)] {
    return Seconds([&] {
      for (int i = 0; i < kOperations; ++i) Require(operation(), "The operation failed");
    });
  };
}

// The rounds of a figure: as many as fit in about a second of the slower side's time, from 7 to 41.
// The best of 7 rounds still varies by a quarter with the machine's load, most where a round takes
// a few milliseconds; more rounds give each side more chances at a quiet one. Each side does the
// same work in every round, and both get the same number of rounds.
constexpr double kRoundSeconds = 1.0;
constexpr int kFewestRounds = 7;
constexpr int kMostRounds = 41;

// Compare, after a round of each side that counts only to choose the number of rounds. The first
// pass chooses it, and the others keep it.
void CompareInRounds(std::string_view name, double goal, const TRound& ours, const TRound& peer) {
  static std::map<std::string, int, std::less<>> chosen;
  auto found = chosen.find(name);
  if (found == chosen.end()) {
    const double slower = std::max(ours(), peer());
    const int rounds = static_cast<int>(
        std::clamp(kRoundSeconds / slower, double{kFewestRounds}, double{kMostRounds}));
    found = chosen.emplace(name, rounds).first;
  }
  Compare(name, goal, ours, peer, found->second);
}

// `kind` is a kind of key that agrees on a secret with a point: X25519 or a curve's name.
void CompareAgreement(std::string_view name, double goal, const std::string& kind) {
  const TKeyPair& key = KeyOf(name, kind);
  const TBytes point = key.Ours.EncodePublicPoint();
  const auto context = key.NewContext();
  EVP_PKEY_derive_init(context.get());
  EVP_PKEY_derive_set_peer(context.get(), key.Peer.get());
  TBytes secret(point.size());
  CompareInRounds(name, goal, Repeat([&] { return !key.Ours.SharedSecret(point).empty(); }),
                  Repeat([&] {
                    std::size_t size = secret.size();
                    return EVP_PKEY_derive(context.get(), secret.data(), &size) == 1;
                  }));
}

// The exchange in a named field as TLS runs it, each side with the keys that it makes itself:
// the secret from the other party's share. Our exponents have 1024 bits in every field of 2048
// bits or more; libcrypto's have `peer_exponent_bits`, or with 0 its own default, 225 bits for
// ffdhe2048, which makes it do under a quarter of the work.
void CompareFieldAgreement(std::string_view name, double goal, TScKExNamedGroupType group,
                           const char* group_name, int peer_exponent_bits) {
  const TEphemeralKey ours(group), theirs(group);
  // libcrypto draws an exponent below 2^bits; one of the full length is drawn again until it
  // has them all, as ours always has.
  const auto generate = [&] {
    const std::shared_ptr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr),
                                                EVP_PKEY_CTX_free);
    std::string group_text = group_name;
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group_text.data(), 0),
        OSSL_PARAM_construct_int(OSSL_PKEY_PARAM_DH_PRIV_LEN, &peer_exponent_bits),
        OSSL_PARAM_construct_end()};
    // Without a length the end comes first, so that libcrypto takes its own.
    const OSSL_PARAM own_length[] = {parameters[0], OSSL_PARAM_construct_end()};
    for (;;) {
      EVP_PKEY* made = nullptr;
      Require(EVP_PKEY_keygen_init(context.get()) == 1 &&
                  EVP_PKEY_CTX_set_params(context.get(),
                                          peer_exponent_bits == 0 ? own_length : parameters) == 1 &&
                  EVP_PKEY_generate(context.get(), &made) == 1,
              "libcrypto made no key");
      std::shared_ptr<EVP_PKEY> key(made, EVP_PKEY_free);
      BIGNUM* exponent = nullptr;
      Require(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &exponent) == 1,
              "libcrypto's key has no exponent");
      const int bits = BN_num_bits(exponent);
      BN_clear_free(exponent);
      if (peer_exponent_bits == 0 || bits == peer_exponent_bits) return key;
    }
  };
  const auto peer = generate(), peer_other = generate();
  const std::shared_ptr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(peer.get(), nullptr),
                                              EVP_PKEY_CTX_free);
  EVP_PKEY_derive_init(context.get());
  EVP_PKEY_derive_set_peer(context.get(), peer_other.get());
  TBytes secret(ours.PublicValue().size());
  CompareInRounds(name, goal,
                  Repeat([&] { return !ours.SharedSecret(theirs.PublicValue()).empty(); }),
                  Repeat([&] {
                    std::size_t size = secret.size();
                    return EVP_PKEY_derive(context.get(), secret.data(), &size) == 1;
                  }));
}

// A key share as each TLS handshake makes one: a new key on a curve and its encoded point.
// libcrypto's context is made once; `peer_kind` is its name of the key's type, `curve` the group's.
void CompareKeyShare(std::string_view name, double goal, TScKExNamedGroupType group,
                     const char* peer_kind, const char* curve) {
  const std::shared_ptr<EVP_PKEY_CTX> context(
      EVP_PKEY_CTX_new_from_name(nullptr, peer_kind, nullptr), EVP_PKEY_CTX_free);
  std::string curve_text = curve == nullptr ? "" : curve;
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, curve_text.data(), 0),
      OSSL_PARAM_construct_end()};
  Require(EVP_PKEY_keygen_init(context.get()) == 1 &&
              (curve == nullptr || EVP_PKEY_CTX_set_params(context.get(), parameters) == 1),
          "libcrypto makes no key of " + std::string(name));
  CompareInRounds(name, goal, Repeat([&] { return !TEphemeralKey(group).PublicValue().empty(); }),
                  Repeat([&] {
                    EVP_PKEY* made = nullptr;
                    if (EVP_PKEY_generate(context.get(), &made) != 1) return false;
                    const std::shared_ptr<EVP_PKEY> key(made, EVP_PKEY_free);
                    unsigned char* point = nullptr;
                    const std::size_t size = EVP_PKEY_get1_encoded_public_key(key.get(), &point);
                    OPENSSL_free(point);
                    return size > 0;
                  }));
}

// Sets libcrypto's context to sign or verify with an RSA `padding`: PSS with MGF1 of the same hash
// and a salt as long as the digest, as TLS 1.3 signs (rsa_pss_rsae_*), or PKCS #1 v1.5. Other keys
// have pmNone, and the context stays as it was made.
void SetRsaPadding(EVP_PKEY_CTX* context, TScPaddingMode padding, const EVP_MD* digest) {
  if (padding == pmNone) return;
  EVP_PKEY_CTX_set_signature_md(context, digest);
  if (padding != pmPSS) return;
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING);
  EVP_PKEY_CTX_set_rsa_mgf1_md(context, digest);
  EVP_PKEY_CTX_set_rsa_pss_saltlen(context, RSA_PSS_SALTLEN_DIGEST);
}

// On a digest of the hash's length, as a TLS stack signs: libcrypto's context is made once.
void CompareDigestSignatures(std::string_view name, double goal, const std::string& kind,
                             TScPaddingMode padding, TScHashAlgorithm hash, const EVP_MD* digest) {
  const TKeyPair& key = KeyOf(name, kind);
  const TBytes hashed(EVP_MD_get_size(digest), 7);
  const auto context = key.NewContext();
  EVP_PKEY_sign_init(context.get());
  SetRsaPadding(context.get(), padding, digest);
  TBytes signature(EVP_PKEY_get_size(key.Peer.get()));
  CompareInRounds(name, goal,
                  Repeat([&] { return !key.Ours.SignHash(hashed, hash, padding).empty(); }),
                  Repeat([&] {
                    std::size_t size = signature.size();
                    return EVP_PKEY_sign(context.get(), signature.data(), &size, hashed.data(),
                                         hashed.size()) == 1;
                  }));
}

void CompareDigestVerifications(std::string_view name, double goal, const std::string& kind,
                                TScPaddingMode padding, TScHashAlgorithm hash,
                                const EVP_MD* digest) {
  const TKeyPair& key = KeyOf(name, kind);
  const TBytes hashed(EVP_MD_get_size(digest), 7);
  const TBytes signature = key.Ours.SignHash(hashed, hash, padding);
  const auto context = key.NewContext();
  EVP_PKEY_verify_init(context.get());
  SetRsaPadding(context.get(), padding, digest);
  CompareInRounds(name, goal,
                  Repeat([&] { return key.Ours.VerifyHashSign(hashed, signature, hash, padding); }),
                  Repeat([&] {
                    return EVP_PKEY_verify(context.get(), signature.data(), signature.size(),
                                           hashed.data(), hashed.size()) == 1;
                  }));
}

// PKCS #1 v1.5 with SHA-512, as TLS 1.2 uses it.
void CompareRsaSigning(std::string_view name, double goal, const std::string& kind) {
  CompareDigestSignatures(name, goal, kind, pmPKCS1, haSHA2_512, EVP_sha512());
}

void CompareRsaVerification(std::string_view name, double goal, const std::string& kind) {
  CompareDigestVerifications(name, goal, kind, pmPKCS1, haSHA2_512, EVP_sha512());
}

// On the message: each side hashes it, libcrypto through a digest context made anew, as
// EVP_DigestSign wants.
void CompareSigning(std::string_view name, double goal, const std::string& kind,
                    TScHashAlgorithm hash, const EVP_MD* digest) {
  const TKeyPair& key = KeyOf(name, kind);
  const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  TBytes signature(EVP_PKEY_get_size(key.Peer.get()));
  CompareInRounds(name, goal,
                  Repeat([&] { return !key.Ours.Sign(kMessage, hash, pmNone).empty(); }),
                  Repeat([&] {
                    std::size_t size = signature.size();
                    EVP_DigestSignInit(context.get(), nullptr, digest, nullptr, key.Peer.get());
                    return EVP_DigestSign(context.get(), signature.data(), &size, kMessage.data(),
                                          kMessage.size()) == 1;
                  }));
}

void CompareVerification(std::string_view name, double goal, const std::string& kind,
                         TScHashAlgorithm hash, const EVP_MD* digest) {
  const TKeyPair& key = KeyOf(name, kind);
  const TBytes signature = key.Ours.Sign(kMessage, hash, pmNone);
  const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  CompareInRounds(name, goal,
                  Repeat([&] { return key.Ours.VerifySign(kMessage, signature, hash, pmNone); }),
                  Repeat([&] {
                    EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.Peer.get());
                    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                            kMessage.data(), kMessage.size()) == 1;
                  }));
}

void CompareDigestSigning(std::string_view name, double goal, const std::string& kind,
                          TScHashAlgorithm hash, const EVP_MD* digest) {
  CompareDigestSignatures(name, goal, kind, pmNone, hash, digest);
}

void CompareDigestVerification(std::string_view name, double goal, const std::string& kind,
                               TScHashAlgorithm hash, const EVP_MD* digest) {
  CompareDigestVerifications(name, goal, kind, pmNone, hash, digest);
}

// Times a figure under its name, against its goal.
using TRun = std::function<void(std::string_view name, double goal)>;

// A figure of one of the comparisons above, with the arguments after its name and goal.
template <class... TArguments>
TRun Figure(void (*compare)(std::string_view, double, TArguments...),
            std::decay_t<TArguments>... arguments) {
  return [=](std::string_view name, double goal) { compare(name, goal, arguments...); };
}

// A figure, and the goal of the ratio of our time to libcrypto's.
struct TFigure {
  std::string_view Name;
  double Goal;
  TRun Run;
};

constexpr double kNoGoal = std::numeric_limits<double>::infinity();

// Every signature, verification and agreement of a key that TLS offers.
const std::vector<TFigure>& KeyFigures() {
  static const std::vector<TFigure> figures = {
      {"x25519", 1.25, Figure(CompareAgreement, "X25519")},
      {"ecdh-p256", 1.25, Figure(CompareAgreement, "P-256")},
      {"ffdhe2048", 1.25, Figure(CompareFieldAgreement, kex_ffDHE2048, "ffdhe2048", 1023)},
      // Information: against libcrypto's own, shorter exponents.
      {"ffdhe2048-peer-default", kNoGoal,
       Figure(CompareFieldAgreement, kex_ffDHE2048, "ffdhe2048", 0)},
      {"ed25519-verify", 1.25, Figure(CompareVerification, "ED25519", haNone, nullptr)},
      {"rsa2048-sign", 1.25, Figure(CompareRsaSigning, "RSA:2048")},
      {"rsa3072-sign", 1.25, Figure(CompareRsaSigning, "RSA:3072")},
      {"rsa4096-sign", 1.25, Figure(CompareRsaSigning, "RSA:4096")},
      {"rsa2048-verify", 1.25, Figure(CompareRsaVerification, "RSA:2048")},
      {"rsa3072-verify", 1.25, Figure(CompareRsaVerification, "RSA:3072")},
      {"rsa4096-verify", 1.25, Figure(CompareRsaVerification, "RSA:4096")},
      {"p256-sign", 1.25, Figure(CompareSigning, "P-256", haSHA2_256, EVP_sha256())},
      {"p384-sign", 1.25, Figure(CompareSigning, "P-384", haSHA2_384, EVP_sha384())},
      {"p256-verify", 1.25, Figure(CompareVerification, "P-256", haSHA2_256, EVP_sha256())},
      {"p384-verify", 1.25, Figure(CompareVerification, "P-384", haSHA2_384, EVP_sha384())},
      {"p256-sign-digest", 1.25, Figure(CompareDigestSigning, "P-256", haSHA2_256, EVP_sha256())},
      {"p384-sign-digest", 1.25, Figure(CompareDigestSigning, "P-384", haSHA2_384, EVP_sha384())},
      {"p256-verify-digest", 1.25,
       Figure(CompareDigestVerification, "P-256", haSHA2_256, EVP_sha256())},
      {"p384-verify-digest", 1.25,
       Figure(CompareDigestVerification, "P-384", haSHA2_384, EVP_sha384())},
      // P-521, on the message and on its digest.
      {"p521-sign", 1.25, Figure(CompareSigning, "P-521", haSHA2_512, EVP_sha512())},
      {"p521-verify", 1.25, Figure(CompareVerification, "P-521", haSHA2_512, EVP_sha512())},
      {"p521-sign-digest", 1.25, Figure(CompareDigestSigning, "P-521", haSHA2_512, EVP_sha512())},
      {"p521-verify-digest", 1.25,
       Figure(CompareDigestVerification, "P-521", haSHA2_512, EVP_sha512())},
      // The rest of what TLS offers by default: the other curves and fields of its key shares,
      // Ed25519 signatures, and RSA-PSS, which TLS 1.3 signs with.
      {"ecdh-p384", 1.25, Figure(CompareAgreement, "P-384")},
      {"ecdh-p521", 1.25, Figure(CompareAgreement, "P-521")},
      // Making a key share on a curve; a field's is the same power as its agreement.
      {"x25519-share", 1.25, Figure(CompareKeyShare, kex_x25519, "X25519", nullptr)},
      {"ecdh-p256-share", 1.25, Figure(CompareKeyShare, kex_secp256r1, "EC", "P-256")},
      {"ecdh-p384-share", 1.25, Figure(CompareKeyShare, kex_secp384r1, "EC", "P-384")},
      {"ecdh-p521-share", 1.25, Figure(CompareKeyShare, kex_secp521r1, "EC", "P-521")},
      {"ffdhe3072", 1.25, Figure(CompareFieldAgreement, kex_ffDHE3072, "ffdhe3072", 1023)},
      {"ffdhe4096", 1.25, Figure(CompareFieldAgreement, kex_ffDHE4096, "ffdhe4096", 1023)},
      {"ffdhe6144", 1.25, Figure(CompareFieldAgreement, kex_ffDHE6144, "ffdhe6144", 1023)},
      {"ffdhe8192", 1.25, Figure(CompareFieldAgreement, kex_ffDHE8192, "ffdhe8192", 1023)},
      {"ed25519-sign", 1.25, Figure(CompareSigning, "ED25519", haNone, nullptr)},
      {"rsa2048-pss-sign", 1.25,
       Figure(CompareDigestSignatures, "RSA:2048", pmPSS, haSHA2_256, EVP_sha256())},
      {"rsa3072-pss-sign", 1.25,
       Figure(CompareDigestSignatures, "RSA:3072", pmPSS, haSHA2_256, EVP_sha256())},
      {"rsa4096-pss-sign", 1.25,
       Figure(CompareDigestSignatures, "RSA:4096", pmPSS, haSHA2_256, EVP_sha256())},
      {"rsa2048-pss-verify", 1.25,
       Figure(CompareDigestVerifications, "RSA:2048", pmPSS, haSHA2_256, EVP_sha256())},
      {"rsa3072-pss-verify", 1.25,
       Figure(CompareDigestVerifications, "RSA:3072", pmPSS, haSHA2_256, EVP_sha256())},
      {"rsa4096-pss-verify", 1.25,
       Figure(CompareDigestVerifications, "RSA:4096", pmPSS, haSHA2_256, EVP_sha256())},
  };
  return figures;
}

// Curves that the library offers beside those that TLS offers by default: the smaller prime
// ones, secp256k1, and the smallest and largest binary curves of the Koblitz and random kinds
// that it has. Timed once, on the processor's own path.
const std::vector<TFigure>& OtherCurveFigures() {
  static const std::vector<TFigure> figures = {
      {"ecdh-p192", 1.25, Figure(CompareAgreement, "P-192")},
      {"p192-sign", 1.25, Figure(CompareSigning, "P-192", haSHA2_256, EVP_sha256())},
      {"p192-verify", 1.25, Figure(CompareVerification, "P-192", haSHA2_256, EVP_sha256())},
      {"ecdh-p224", 1.25, Figure(CompareAgreement, "P-224")},
      {"p224-sign", 1.25, Figure(CompareSigning, "P-224", haSHA2_256, EVP_sha256())},
      {"p224-verify", 1.25, Figure(CompareVerification, "P-224", haSHA2_256, EVP_sha256())},
      {"ecdh-secp160r1", 1.25, Figure(CompareAgreement, "secp160r1")},
      {"secp160r1-sign", 1.25, Figure(CompareSigning, "secp160r1", haSHA2_256, EVP_sha256())},
      {"secp160r1-verify", 1.25,
       Figure(CompareVerification, "secp160r1", haSHA2_256, EVP_sha256())},
      {"ecdh-secp160r2", 1.25, Figure(CompareAgreement, "secp160r2")},
      {"secp160r2-sign", 1.25, Figure(CompareSigning, "secp160r2", haSHA2_256, EVP_sha256())},
      {"secp160r2-verify", 1.25,
       Figure(CompareVerification, "secp160r2", haSHA2_256, EVP_sha256())},
      {"ecdh-secp160k1", 1.25, Figure(CompareAgreement, "secp160k1")},
      {"secp160k1-sign", 1.25, Figure(CompareSigning, "secp160k1", haSHA2_256, EVP_sha256())},
      {"secp160k1-verify", 1.25,
       Figure(CompareVerification, "secp160k1", haSHA2_256, EVP_sha256())},
      {"ecdh-secp192k1", 1.25, Figure(CompareAgreement, "secp192k1")},
      {"secp192k1-sign", 1.25, Figure(CompareSigning, "secp192k1", haSHA2_256, EVP_sha256())},
      {"secp192k1-verify", 1.25,
       Figure(CompareVerification, "secp192k1", haSHA2_256, EVP_sha256())},
      {"ecdh-secp224k1", 1.25, Figure(CompareAgreement, "secp224k1")},
      {"secp224k1-sign", 1.25, Figure(CompareSigning, "secp224k1", haSHA2_256, EVP_sha256())},
      {"secp224k1-verify", 1.25,
       Figure(CompareVerification, "secp224k1", haSHA2_256, EVP_sha256())},
      {"ecdh-secp256k1", 1.25, Figure(CompareAgreement, "secp256k1")},
      {"secp256k1-sign", 1.25, Figure(CompareSigning, "secp256k1", haSHA2_256, EVP_sha256())},
      {"secp256k1-verify", 1.25,
       Figure(CompareVerification, "secp256k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect233k1", 1.25, Figure(CompareAgreement, "sect233k1")},
      {"sect233k1-sign", 1.25, Figure(CompareSigning, "sect233k1", haSHA2_256, EVP_sha256())},
      {"sect233k1-verify", 1.25,
       Figure(CompareVerification, "sect233k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect571r1", 1.25, Figure(CompareAgreement, "sect571r1")},
      {"sect571r1-sign", 1.25, Figure(CompareSigning, "sect571r1", haSHA2_256, EVP_sha256())},
      {"sect571r1-verify", 1.25,
       Figure(CompareVerification, "sect571r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect163r1", 1.25, Figure(CompareAgreement, "sect163r1")},
      {"sect163r1-sign", 1.25, Figure(CompareSigning, "sect163r1", haSHA2_256, EVP_sha256())},
      {"sect163r1-verify", 1.25,
       Figure(CompareVerification, "sect163r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect163r2", 1.25, Figure(CompareAgreement, "sect163r2")},
      {"sect163r2-sign", 1.25, Figure(CompareSigning, "sect163r2", haSHA2_256, EVP_sha256())},
      {"sect163r2-verify", 1.25,
       Figure(CompareVerification, "sect163r2", haSHA2_256, EVP_sha256())},
      {"ecdh-sect163k1", 1.25, Figure(CompareAgreement, "sect163k1")},
      {"sect163k1-sign", 1.25, Figure(CompareSigning, "sect163k1", haSHA2_256, EVP_sha256())},
      {"sect163k1-verify", 1.25,
       Figure(CompareVerification, "sect163k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect193r1", 1.25, Figure(CompareAgreement, "sect193r1")},
      {"sect193r1-sign", 1.25, Figure(CompareSigning, "sect193r1", haSHA2_256, EVP_sha256())},
      {"sect193r1-verify", 1.25,
       Figure(CompareVerification, "sect193r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect193r2", 1.25, Figure(CompareAgreement, "sect193r2")},
      {"sect193r2-sign", 1.25, Figure(CompareSigning, "sect193r2", haSHA2_256, EVP_sha256())},
      {"sect193r2-verify", 1.25,
       Figure(CompareVerification, "sect193r2", haSHA2_256, EVP_sha256())},
      {"ecdh-sect233r1", 1.25, Figure(CompareAgreement, "sect233r1")},
      {"sect233r1-sign", 1.25, Figure(CompareSigning, "sect233r1", haSHA2_256, EVP_sha256())},
      {"sect233r1-verify", 1.25,
       Figure(CompareVerification, "sect233r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect239k1", 1.25, Figure(CompareAgreement, "sect239k1")},
      {"sect239k1-sign", 1.25, Figure(CompareSigning, "sect239k1", haSHA2_256, EVP_sha256())},
      {"sect239k1-verify", 1.25,
       Figure(CompareVerification, "sect239k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect283r1", 1.25, Figure(CompareAgreement, "sect283r1")},
      {"sect283r1-sign", 1.25, Figure(CompareSigning, "sect283r1", haSHA2_256, EVP_sha256())},
      {"sect283r1-verify", 1.25,
       Figure(CompareVerification, "sect283r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect283k1", 1.25, Figure(CompareAgreement, "sect283k1")},
      {"sect283k1-sign", 1.25, Figure(CompareSigning, "sect283k1", haSHA2_256, EVP_sha256())},
      {"sect283k1-verify", 1.25,
       Figure(CompareVerification, "sect283k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect409r1", 1.25, Figure(CompareAgreement, "sect409r1")},
      {"sect409r1-sign", 1.25, Figure(CompareSigning, "sect409r1", haSHA2_256, EVP_sha256())},
      {"sect409r1-verify", 1.25,
       Figure(CompareVerification, "sect409r1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect409k1", 1.25, Figure(CompareAgreement, "sect409k1")},
      {"sect409k1-sign", 1.25, Figure(CompareSigning, "sect409k1", haSHA2_256, EVP_sha256())},
      {"sect409k1-verify", 1.25,
       Figure(CompareVerification, "sect409k1", haSHA2_256, EVP_sha256())},
      {"ecdh-sect571k1", 1.25, Figure(CompareAgreement, "sect571k1")},
      {"sect571k1-sign", 1.25, Figure(CompareSigning, "sect571k1", haSHA2_256, EVP_sha256())},
      {"sect571k1-verify", 1.25,
       Figure(CompareVerification, "sect571k1", haSHA2_256, EVP_sha256())},
  };
  return figures;
}

// The portable paths, for information: they have no goal.
const std::vector<TFigure>& PortableFigures() {
  static const std::vector<TFigure> figures = {
      {"x25519-portable", kNoGoal, Figure(CompareAgreement, "X25519")},
      {"p256-verify-portable", kNoGoal,
       Figure(CompareVerification, "P-256", haSHA2_256, EVP_sha256())},
  };
  return figures;
}

// The figures to time: those named, or all when none is.
class TSelection {
 public:
  explicit TSelection(std::vector<std::string> names) : names_(std::move(names)) {}

  // Whether any of the figures is wanted, its name followed by `suffix`.
  bool Wants(const std::vector<TFigure>& figures, std::string_view suffix = {}) const {
    return std::any_of(figures.begin(), figures.end(),
                       [&](const TFigure& figure) { return Has(NameOf(figure, suffix)); });
  }

  void Run(const std::vector<TFigure>& figures, std::string_view suffix = {}) const {
    for (const TFigure& figure : figures) {
      const std::string name = NameOf(figure, suffix);
      if (Has(name)) figure.Run(name, figure.Goal);
    }
  }

  const std::vector<std::string>& Names() const { return names_; }

 private:
  static std::string NameOf(const TFigure& figure, std::string_view suffix) {
    return std::string(figure.Name) + std::string(suffix);
  }

  bool Has(std::string_view name) const {
    return names_.empty() || std::find(names_.begin(), names_.end(), name) != names_.end();
  }

  std::vector<std::string> names_;
};

// The key figures without AVX-512, in a process of their own: ours through the library's switch,
// libcrypto's through the mask that it reads as it loads.
void RunWithoutAvx512(const TSelection& selection) {
  if (!selection.Wants(KeyFigures(), kNoAvx512)) return;
  test::TCommand command{
      {std::filesystem::canonical("/proc/self/exe"), std::string(kNoAvx512Flag)}};
  command.Arguments.insert(command.Arguments.end(), selection.Names().begin(),
                           selection.Names().end());
  command.Environment.push_back(std::string(kPeerMask) + '=' + std::string(kPeerWithoutAvx512));
  std::fputs(test::RunCommand(command).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace
}  // namespace xelvantis::bench

int main(int argc, char** argv) {
  using namespace xelvantis;
  using namespace xelvantis::bench;
  std::vector<std::string> names(argv + 1, argv + argc);
  const bool without_avx512 = !names.empty() && names.front() == kNoAvx512Flag;
  if (without_avx512) names.erase(names.begin());
  for (const std::string& name : names) {
    const TSelection alone({name});
    Require(alone.Wants(KeyFigures()) || alone.Wants(KeyFigures(), kNoAvx512) ||
                alone.Wants(OtherCurveFigures()) || alone.Wants(PortableFigures()),
            "No figure is named " + name);
  }
  const TSelection selection(std::move(names));

  if (without_avx512) {
    const char* mask = std::getenv(kPeerMask);
    Require(mask != nullptr && mask == kPeerWithoutAvx512,
            "libcrypto keeps its AVX-512 paths: run the figures without --no-avx512");
    AllowAvx512(false);
    RunInPasses([&] { selection.Run(KeyFigures(), kNoAvx512); });
    return 0;
  }
  std::printf("# the processor %s AVX-512's 52-bit multiply-add\n",
              UseCpuFeature(cfMultiplyAdd52) ? "has" : "lacks");
  RunInPasses([&] {
    selection.Run(KeyFigures());
    selection.Run(OtherCurveFigures());
  });
  RunWithoutAvx512(selection);
  AllowCpuFeatures(false);
  RunInPasses([&] { selection.Run(PortableFigures()); });
}
