/*
 * Compares the library's elliptic curve code with OpenSSL's, which serves as the reference.
 * OpenSslEcdsa makes a key pair in OpenSSL and imports its public half into the library, so that
 * both sides work on the same key. The tests then compare verdicts on altered signatures, shared
 * secrets worked out from either side, and signatures that one side makes and the other checks.
 */
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <memory>

#include "crypto/vectors.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/codec/der.h"
#include "security/core/curves/weierstrass_curve.h"
#include "security/pki/keys/key.h"

namespace xelvantis {
namespace {

using TContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// An ECDSA key of OpenSSL's, and the same public key as ours.
class OpenSslEcdsa {
 public:
  // The public key crosses over as a DER SubjectPublicKeyInfo, so ours can verify but not sign.
  // i2d_PUBKEY allocates the buffer because the pointer is null, which is why OPENSSL_free has to
  // release it.
  explicit OpenSslEcdsa(const char* curve) : key_(EVP_EC_gen(curve), EVP_PKEY_free) {
    EXPECT_NE(key_, nullptr) << curve;
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key_.get(), &der);
    ours_ = TScKey::FromSubjectPublicKeyInfo(TByteView(der, static_cast<size_t>(size)));
    OPENSSL_free(der);
  }

  const TScKey& Ours() const { return ours_; }
  const TScECCryptographyBI& Curve() const {
    // The cast is to a reference, so a curve of another implementation throws std::bad_cast
    // instead of giving a null pointer.
    return dynamic_cast<const TScECCryptographyBI&>(*ours_.GetECData().Cryptography);
  }

  // The secret that this key agrees with the point's owner.
  TBytes Derive(const char* curve, TByteView point) const {
    const TKey peer = PublicKey(curve, point);
    const TContext context = Context();
    EVP_PKEY_derive_init(context.get());
    EXPECT_EQ(EVP_PKEY_derive_set_peer(context.get(), peer.get()), 1);
    size_t size = 0;
    // Without a buffer the call only reports the size the secret may need. The second call writes
    // the secret and sets the real size, to which the result is then cut.
    EVP_PKEY_derive(context.get(), nullptr, &size);
    TBytes secret(size);
    EXPECT_EQ(EVP_PKEY_derive(context.get(), secret.data(), &size), 1);
    secret.resize(size);
    return secret;
  }

  // Whether the signature of the digest is good for the point's key.
  static bool VerifyFor(const char* curve, TByteView point, TByteView digest, TByteView signature) {
    const TKey key = PublicKey(curve, point);
    const TContext context(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_verify_init(context.get());
    // OpenSSL returns 0 for a wrong signature and may return a negative number for one it cannot
    // parse, so only 1 means good. Taken as a truth value, an error would pass for success.
    return EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
  }

  TBytes Sign(TByteView digest) const {
    const TContext context = Context();
    EVP_PKEY_sign_init(context.get());
    // This is the greatest size a signature can have. DER integers drop leading zeros, so the real
    // one may be shorter, and bytes left over at the end would make it a different signature.
    TBytes result(EVP_PKEY_get_size(key_.get()));
    size_t size = result.size();
    EXPECT_EQ(EVP_PKEY_sign(context.get(), result.data(), &size, digest.data(), digest.size()), 1);
    result.resize(size);
    return result;
  }
  bool Verify(TByteView digest, TByteView signature) const {
    const TContext context = Context();
    EVP_PKEY_verify_init(context.get());
    return EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
  }

 private:
  using TKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

  TContext Context() const { return {EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free}; }

  // Builds an OpenSSL key from a curve name and an encoded point. The caller owns the result
  // through the smart pointer.
  static TKey PublicKey(const char* curve, TByteView point) {
    // The parameter list takes a pointer to bytes that are not const and does not copy them, so
    // this copy must live until the key is made.
    TBytes encoded(point.begin(), point.end());
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), encoded.size()),
        OSSL_PARAM_construct_end()};
    const TContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(context.get());
    EXPECT_EQ(EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY,
                                const_cast<OSSL_PARAM*>(params)),
              1);
    return {key, EVP_PKEY_free};
  }

  TKey key_;
  TScKey ours_;
};

TBytes Join(std::initializer_list<TByteView> parts) {
  TBytes result;
  for (const TByteView part : parts) Append(result, part);
  return result;
}
// Wraps the bytes just as they are, so it can build integers that are negative, padded or empty.
// Unsigned instead encodes a number in its proper form.
TBytes Integer(TByteView content) { return der::Encode(der::kInteger, {content}); }
TBytes Unsigned(const TBigInteger& value) { return der::EncodeUnsigned(value.GetBytes()); }
TBytes Pair(TByteView first, TByteView second) {
  return der::Encode(der::kSequence, {first, second});
}

// Each row changes OpenSSL's signature of a hash, or its DER: numbers out of range, a second
// encoding of the same numbers, or bytes around them. Both sides must give the same verdict, on
// every kind of curve and with hashes longer and shorter than the order.
TEST(Ecdsa, JudgesHostileSignaturesAsOpenSslDoes) {
  // A hash longer than the order is cut to its leftmost bits: P-256 with SHA-512 uses the first
  // 256 of 512 bits. P-521 with SHA-1 is the opposite case, where the whole hash is used.
  const struct {
    const char* Curve;
    TScHashAlgorithm Hash;
  } keys[] = {{"P-224", haSHA1},        {"P-224", haSHA2_256}, {"P-256", haSHA2_256},
              {"P-256", haSHA2_512},    {"P-384", haSHA2_384}, {"P-521", haSHA1},
              {"P-521", haSHA2_512},    {"secp160r1", haSHA1}, {"secp256k1", haSHA2_256},
              {"sect233k1", haSHA2_256}};
  for (const auto& [name, hash] : keys) {
    SCOPED_TRACE(name + std::string(" ") + std::to_string(hash));
    const OpenSslEcdsa key(name);
    const TBigInteger& n = key.Curve().N;
    const TBytes digest = CipherFactory::CreateHash(hash)->ComputeHash(AsBytes("a message"));
    const TBytes good = key.Sign(digest);
    // Takes the signature apart into its two numbers, from which the rows below build their
    // variants.
    TDerReader reader = TDerReader::OverSequence(good);
    const TBigInteger r = TBigInteger::CreateFromBytes(reader.ReadUnsigned());
    const TBigInteger s = TBigInteger::CreateFromBytes(reader.ReadUnsigned());
    const TBytes rr = Unsigned(r), ss = Unsigned(s);
    // The body of the sequence without its header, for the rows that write a header of their own.
    const TBytes content = Join({rr, ss});

    // The other s is n - s, which is valid as well: it negates the computed point, and its x
    // coordinate stays the same. r + n and s + n equal the true numbers modulo n but lie outside 1
    // to n - 1, so they must fail. The first byte FF or 80 sets the sign bit, which makes the
    // integer negative.
    const struct {
      const char* Name;
      TBytes Signature;
    } rows[] = {
        {"as signed", good},
        {"the other s", Pair(rr, Unsigned(n.Subtract(s)))},
        {"r and s swapped", Pair(ss, rr)},
        {"r = 0", Pair(Unsigned(0), ss)},
        {"s = 0", Pair(rr, Unsigned(0))},
        {"r = n", Pair(Unsigned(n), ss)},
        {"s = n", Pair(rr, Unsigned(n))},
        {"r + n", Pair(Unsigned(r.Add(n)), ss)},
        {"s + n", Pair(rr, Unsigned(s.Add(n)))},
        {"r = n - 1", Pair(Unsigned(n.SubtractInt(1)), ss)},
        {"r negative", Pair(Integer(Join({TBytes{0xFF}, r.GetBytes()})), ss)},
        {"s negative", Pair(rr, Integer(Join({TBytes{0x80}, s.GetBytes()})))},
        {"r with a zero too many", Pair(Integer(Join({TBytes{0, 0}, r.GetBytes()})), ss)},
        {"s of no bytes", Pair(rr, Integer({}))},
        {"a byte after the sequence", Join({good, TBytes{0}})},
        {"a third number", der::Encode(der::kSequence, {rr, ss, Unsigned(1)})},
        {"a NULL in the sequence", der::Encode(der::kSequence, {rr, ss, TBytes{5, 0}})},
        {"r alone", der::Encode(der::kSequence, {rr})},
        {"a long form of a short length",
         Join({TBytes{der::kSequence, 0x81, static_cast<uint8_t>(content.size())}, content})},
        {"an indefinite length", Join({TBytes{der::kSequence, 0x80}, content, TBytes{0, 0}})},
        {"a SET", der::Encode(der::kSet, {rr, ss})},
        {"r as a BIT STRING", Pair(der::Encode(der::kBitString, {r.GetBytes()}), ss)},
        {"the sequence cut short", TBytes(good.begin(), good.end() - 1)},
        {"nothing", {}},
    };
    for (const auto& row : rows) {
      const bool theirs = key.Verify(digest, row.Signature);
      EXPECT_EQ(key.Ours().VerifyHashSign(digest, row.Signature, hash, pmNone), theirs) << row.Name;
      // Agreement alone would not show that the verdict is right, so it is also fixed here.
      // Comparing bytes rather than row names matters for P-521: two numbers of 66 bytes make a
      // body of 136, which needs the long form of the length. That row is then the good signature
      // itself and must be accepted.
      EXPECT_EQ(theirs, row.Signature == good || std::string_view(row.Name) == "the other s")
          << row.Name;
    }
  }
}

// Key agreement between a key of ours and one of OpenSSL's, each from the other's public point,
// for fresh keys on each side: the curves with field code of their own and general ones, a = -3
// and a = 0.
TEST(Ecdsa, AgreesOnSharedSecretsAsOpenSslDoes) {
  for (const char* name :
       {"P-192", "P-224", "P-256", "P-384", "P-521", "secp160r1", "secp224k1", "secp256k1"}) {
    SCOPED_TRACE(name);
    // Both key pairs are new in each round, so one curve is tried with several secrets.
    for (int round = 0; round < 4; ++round) {
      const OpenSslEcdsa theirs(name);
      const auto& curve = theirs.Curve();
      TScECData ours;
      curve.GenerateKeyPair(ours, nullptr);
      const TSecretBytes secret =
          curve.SharedSecret(*theirs.Ours().GetECData().PublicPoint, ours.PrivateKey);
      // The comparison includes the length, so a secret that begins with zero bytes must keep
      // them.
      EXPECT_EQ(TBytes(secret.begin(), secret.end()),
                theirs.Derive(name, curve.EncodePoint(*ours.PublicPoint)));
    }
  }
}

// On every binary curve and both paths, a key pair of ours and one of OpenSSL's agree on the same
// secret from either side, and each side's signatures are good to the other.
TEST(Ecdsa, AgreeAndSignWithOpenSslOnEveryBinaryCurve) {
  for (const char* name : {"sect163k1", "sect163r1", "sect163r2", "sect193r1", "sect193r2",
                           "sect233k1", "sect233r1", "sect239k1", "sect283k1", "sect283r1",
                           "sect409k1", "sect409r1", "sect571k1", "sect571r1"}) {
    SCOPED_TRACE(name);
    const OpenSslEcdsa theirs(name);
    const TScECCryptographyBI& curve = theirs.Curve();
    // Refers to the point inside the key of theirs, which therefore has to outlive the calls
    // below.
    const TScCustomECPoint& their_point = *theirs.Ours().GetECData().PublicPoint;
    const TBytes digest = CipherFactory::CreateHash(haSHA2_256)->ComputeHash(AsBytes(name));
    // Our key pair is made inside the lambda, so each run has a fresh one, while OpenSSL's key and
    // the digest stay the same.
    test::OnBothPaths([&] {
      TScECData ours;
      curve.GenerateKeyPair(ours, nullptr);
      const TBytes point = curve.EncodePoint(*ours.PublicPoint);
      EXPECT_EQ(ToBytes(curve.SharedSecret(their_point, ours.PrivateKey)),
                theirs.Derive(name, point));
      const TBytes signature = curve.Sign(digest, ours.PrivateKey, *ours.PublicPoint);
      // OpenSSL gets our public key only as an encoded point, so this checks the encoding along
      // with the signature. The next line goes the other way, with OpenSSL signing and our code
      // verifying.
      EXPECT_TRUE(OpenSslEcdsa::VerifyFor(name, point, digest, signature));
      EXPECT_TRUE(curve.Verify(digest, theirs.Sign(digest), their_point));
    });
  }
}

}  // namespace
}  // namespace xelvantis
