#include "security/pki/keys/rsa.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "crypto/vectors.h"
#include "runtime/text/text.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/codec/der.h"
#include "support/paths.h"

namespace xelvantis {
namespace {

using TContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

const std::map<std::string, TScHashAlgorithm> kHashes = {{"SHA1", haSHA1},
                                                         {"SHA224", haSHA2_224},
                                                         {"SHA256", haSHA2_256},
                                                         {"SHA384", haSHA2_384},
                                                         {"SHA512", haSHA2_512}};

TBytes Digest(TByteView data, TScHashAlgorithm hash) {
  return CipherFactory::CreateHash(hash)->ComputeHash(data);
}

TRsaKey PublicKey(const TBigInteger& modulus, const TBigInteger& exponent) {
  return TRsaKey::DecodePublic(der::Encode(
      der::kSequence,
      {der::EncodeUnsigned(modulus.GetBytes()), der::EncodeUnsigned(exponent.GetBytes())}));
}

// NIST's checks of signatures, whose failures change the message, the exponent or the signature,
// or move the hash in the block or drop the zero that ends the padding. The modulus stands above
// the cases of its size. Gives the number of cases that pass.
size_t CheckNistSignatures(const std::string& files, bool pss) {
  size_t passed = 0, failed = 0;
  const test::TVectorKeys keys = {.Required = {"shaalg", "e", "d", "msg", "s", "saltval", "result"},
                                  .Optional = {"em with hash moved", "em with trailer wrong", "!!"},
                                  .Shared = {"n", "p", "q"}};
  test::ForEachVector(files, keys, [&](const test::TVector& vector) {
    const auto number = [&](const char* name) {
      return TBigInteger::CreateFromBytes(vector.Bytes(name));
    };
    const TRsaKey key = PublicKey(number("n"), number("e"));
    const TScHashAlgorithm hash = kHashes.at(vector.Text("shaalg"));
    const TBytes digest = Digest(vector.Bytes("msg"), hash);
    const TBytes signature = vector.Bytes("s");
    const bool expected = vector.Text("result").starts_with('P');
    EXPECT_EQ(pss ? key.VerifyPss(digest, hash, {hash, vector.Bytes("saltval").size()}, signature)
                  : key.VerifyPkcs1(digest, hash, signature),
              expected);
    ++(expected ? passed : failed);
  });
  EXPECT_GT(failed, 2 * passed);
  return passed;
}

TEST(Rsa, PassesNistSignatureChecks) {
  EXPECT_EQ(CheckNistSignatures("asymmetric/RSA/FIPS_186-2/SigVer15_186-3.rsp", /*pss=*/false),
            75U);
  EXPECT_EQ(CheckNistSignatures("asymmetric/RSA/FIPS_186-2/SigVerPSS_186-3.rsp", /*pss=*/true),
            75U);
  // Each case of this one has a fault of the block.
  EXPECT_EQ(CheckNistSignatures("asymmetric/RSA/SigVer15EMTest.txt", /*pss=*/false), 0U);
}

// The files of RSA's own examples, one label a comment and its bytes in lines of hexadecimal, as
// "name = value" lines: the numbers of each private key, which the examples below share, and
// each example's message and result.
std::string NamedValuesOfRsaExamples(const std::string& text) {
  const std::map<std::string, std::string> labels = {
      {"Public exponent", "e"}, {"Exponent", "d"},          {"Prime 1", "p"},
      {"Prime 2", "q"},         {"Prime exponent 1", "dp"}, {"Prime exponent 2", "dq"},
      {"Coefficient", "qinv"},  {"Message", "message"},     {"Message to be signed", "message"},
      {"Seed", "seed"},         {"Salt", "salt"},           {"Encryption", "result"},
      {"Signature", "result"}};
  std::string named, name;
  bool private_key = false;
  for (const std::string_view raw : SplitLines(text)) {
    const std::string_view line = Trim(raw);
    if (line.starts_with('#')) {
      const std::string label(Trim(line.substr(1)));
      if (label == "Private key" || label == "Public key") private_key = label == "Private key";
      const std::string bare = label.ends_with(':') ? label.substr(0, label.size() - 1) : "";
      const auto found = labels.find(bare);
      name = bare == "Modulus" && private_key ? "n" : found == labels.end() ? "" : found->second;
      // The public key's numbers come again with the private ones.
      if (!private_key && (name == "d" || name == "e")) name.clear();
      if (!name.empty()) named += "\n" + name + " = ";
    } else if (!name.empty()) {
      for (const char c : line) {
        if (c != ' ') named += c;
      }
    }
  }
  return named + "\n";
}

// RSA's own examples on keys of 1024 to 1031, 1536 and 2048 bits, whose primes differ in length:
// PKCS #1 v1.5 decryption gives each message and signing with SHA-1 each signature, and each PSS
// signature with SHA-1 and a salt of 20 bytes checks.
TEST(Rsa, PassesThePublishedExamples) {
  enum TKind { kDecryption, kSignature, kPss };
  const struct {
    const char* File;
    TKind Kind;
    size_t Count;
  } files[] = {{"pkcs1v15crypt-vectors.txt", kDecryption, 300},
               {"pkcs1v15sign-vectors.txt", kSignature, 300},
               {"pkcs-1v2-1d2-vec/pss-vect.txt", kPss, 60}};
  const test::TVectorKeys keys = {.Required = {"message", "result"},
                                  .Optional = {"seed", "salt"},
                                  .Shared = {"n", "e", "d", "p", "q", "dp", "dq", "qinv"}};
  for (const auto& file : files) {
    const std::string path =
        std::string("/usr/lib/python3/dist-packages/cryptography_vectors/asymmetric/RSA/") +
        file.File;
    const auto check = [&](const test::TVector& vector) {
      TBytes numbers = der::EncodeUnsigned({});
      for (const char* number : {"n", "e", "d", "p", "q", "dp", "dq", "qinv"}) {
        Append(numbers,
               der::EncodeUnsigned(TBigInteger::CreateFromBytes(vector.Bytes(number)).GetBytes()));
      }
      const TRsaKey key = TRsaKey::DecodePrivate(der::Encode(der::kSequence, {numbers}));
      const TBytes message = vector.Bytes("message"), result = vector.Bytes("result");
      const TBytes digest = Digest(message, haSHA1);
      test::OnBothPaths([&] {
        switch (file.Kind) {
          case kDecryption:
            EXPECT_EQ(ToBytes(key.Decrypt(result)), message);
            EXPECT_EQ(ToBytes(key.DecryptOrSubstitute(result, TBytes(message.size()))), message);
            break;
          case kSignature:
            EXPECT_EQ(key.SignPkcs1(digest, haSHA1), result);
            EXPECT_TRUE(key.VerifyPkcs1(digest, haSHA1, result));
            break;
          case kPss:
            EXPECT_TRUE(
                key.VerifyPss(digest, haSHA1, {haSHA1, vector.Bytes("salt").size()}, result));
            EXPECT_TRUE(key.VerifyPss(digest, haSHA1, {haSHA1, 20},
                                      key.SignPss(digest, haSHA1, {haSHA1, 20})));
            break;
        }
      });
    };
    EXPECT_EQ(test::ForEachVectorInText(NamedValuesOfRsaExamples(test::ReadFile(path)), path, keys,
                                        check),
              file.Count)
        << file.File;
  }
}

// A key of OpenSSL's, whose verdict on each signature ours must match.
class OpenSslRsa {
 public:
  explicit OpenSslRsa(unsigned bits) : key_(EVP_RSA_gen(bits), EVP_PKEY_free) {
    unsigned char* der = nullptr;
    const int size = i2d_PublicKey(key_.get(), &der);
    ours_.emplace(TRsaKey::DecodePublic(TByteView(der, static_cast<size_t>(size))));
    OPENSSL_free(der);
    BIGNUM* modulus = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), "n", &modulus);
    TBytes bytes(static_cast<size_t>(BN_num_bytes(modulus)));
    BN_bn2bin(modulus, bytes.data());
    BN_free(modulus);
    modulus_ = TBigInteger::CreateFromBytes(bytes);
  }

  const TRsaKey& Ours() const { return *ours_; }
  const TBigInteger& Modulus() const { return modulus_; }
  size_t Size() const { return static_cast<size_t>(modulus_.ByteCount()); }

  // The private operation on a block, without padding.
  TBytes Raw(TByteView block) const {
    const TContext context = Context();
    EVP_PKEY_decrypt_init(context.get());
    EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING);
    TBytes result(Size());
    size_t size = result.size();
    EXPECT_EQ(EVP_PKEY_decrypt(context.get(), result.data(), &size, block.data(), block.size()), 1);
    return result;
  }

  // A salt length below 0 asks for PKCS #1 v1.5.
  TBytes Sign(TByteView digest, const EVP_MD* md, int salt = -1) const {
    const TContext context = Context();
    EVP_PKEY_sign_init(context.get());
    Pad(context.get(), md, salt);
    TBytes result(Size());
    size_t size = result.size();
    EXPECT_EQ(EVP_PKEY_sign(context.get(), result.data(), &size, digest.data(), digest.size()), 1);
    return result;
  }
  bool Verify(TByteView digest, TByteView signature, const EVP_MD* md, int salt = -1) const {
    const TContext context = Context();
    EVP_PKEY_verify_init(context.get());
    Pad(context.get(), md, salt);
    return EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
  }

 private:
  TContext Context() const { return {EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free}; }
  static void Pad(EVP_PKEY_CTX* context, const EVP_MD* md, int salt) {
    EVP_PKEY_CTX_set_signature_md(context, md);
    if (salt < 0) {
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
      return;
    }
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING);
    EVP_PKEY_CTX_set_rsa_pss_saltlen(context, salt);
    EVP_PKEY_CTX_set_rsa_mgf1_md(context, md);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
  std::optional<TRsaKey> ours_;
  TBigInteger modulus_;
};

TBytes Hex(std::string_view text) { return TryFromHex(text).value(); }

// 00 01, then 0xFF up to the block's size, then 00 and `content`.
TBytes Pkcs1Block(size_t size, TByteView content, uint8_t type = 1) {
  TBytes block(size - content.size(), 0xFF);
  block[0] = 0;
  block[1] = type;
  block.back() = 0;
  Append(block, content);
  return block;
}

// Each row's block is signed by OpenSSL without padding, and both sides judge it: the DigestInfo
// must be the one DER encoding of the hash's, and the padding exactly so. Only the first passes.
TEST(Rsa, JudgesPkcs1BlocksAsOpenSslDoes) {
  const OpenSslRsa key(1024);
  const size_t size = key.Size();
  const TBytes digest = Digest(AsBytes("a message"), haSHA2_256);
  const TBytes sha256 = Hex("0609608648016503040201"), sha1 = Hex("06052b0e03021a");
  const auto info = [&](std::string_view outer, std::string_view inner, TByteView oid,
                        std::string_view params) {
    TBytes result = Hex(outer);
    Append(result, Hex(inner));
    Append(result, oid);
    Append(result, Hex(params));
    Append(result, Hex("0420"));
    Append(result, digest);
    return result;
  };
  const TBytes good_info = info("3031", "300d", sha256, "0500");
  TBytes trailing = good_info;
  trailing.push_back(0);

  const struct {
    const char* Name;
    TBytes Block;
  } rows[] = {
      {"the block as it must be", Pkcs1Block(size, good_info)},
      {"no NULL parameters", Pkcs1Block(size, info("302f", "300b", sha256, ""))},
      {"a NULL of one byte", Pkcs1Block(size, info("3032", "300e", sha256, "050100"))},
      {"a long form of a short length", Pkcs1Block(size, info("308131", "300d", sha256, "0500"))},
      {"a byte after the DigestInfo", Pkcs1Block(size, trailing)},
      {"the DigestInfo of another hash", Pkcs1Block(size, info("302d", "3009", sha1, "0500"))},
      {"block type 2", Pkcs1Block(size, good_info, 2)},
      {"block type 0", Pkcs1Block(size, good_info, 0)},
  };
  for (const auto& row : rows) {
    const TBytes signature = key.Raw(row.Block);
    const bool theirs = key.Verify(digest, signature, EVP_sha256());
    EXPECT_EQ(key.Ours().VerifyPkcs1(digest, haSHA2_256, signature), theirs) << row.Name;
  }

  TBytes block = Pkcs1Block(size, good_info);
  block[1 + size / 2] = 0xFE;  // A padding byte other than 0xFF.
  EXPECT_FALSE(key.Ours().VerifyPkcs1(digest, haSHA2_256, key.Raw(block)));
  block = Pkcs1Block(size, good_info);
  block[size - good_info.size() - 1] = 0xFF;  // No zero before the DigestInfo.
  EXPECT_FALSE(key.Ours().VerifyPkcs1(digest, haSHA2_256, key.Raw(block)));
}

// A signature is a number below the modulus, in exactly the modulus's length.
TEST(Rsa, TakesOnlySignaturesOfTheModulusLengthBelowIt) {
  const OpenSslRsa key(1024);
  const TBytes digest = Digest(AsBytes("a message"), haSHA2_256);
  const TBytes good = key.Sign(digest, EVP_sha256());
  TBytes longer{0};
  Append(longer, good);
  const int size = static_cast<int>(key.Size());
  const TBytes rows[] = {
      good,
      ToBytes(TByteView(good).first(good.size() - 1)),
      ToBytes(TByteView(good).last(good.size() - 1)),
      longer,
      key.Modulus().GetBytesPadded(size),
      key.Modulus().AddInt(1).GetBytesPadded(size),
      key.Modulus().Add(TBigInteger::CreateFromBytes(good)).GetBytes(),
      TBytes(good.size(), 0xFF),
      TBytes(good.size()),
      TBigInteger(1).GetBytesPadded(size),
      {},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const bool theirs = key.Verify(digest, rows[i], EVP_sha256());
    EXPECT_EQ(theirs, i == 0) << i;
    EXPECT_EQ(key.Ours().VerifyPkcs1(digest, haSHA2_256, rows[i]), theirs) << i;
    EXPECT_FALSE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA2_256, 32}, rows[i])) << i;
  }
}

// Every salt length from none to the longest that the key holds: OpenSSL signs, and a check that
// expects another length or another mask fails.
TEST(Rsa, AgreesWithOpenSslOnEachPssSaltLength) {
  for (const unsigned bits : {1024U, 1025U}) {
    const OpenSslRsa key(bits);
    const TBytes digest = Digest(AsBytes("a message"), haSHA2_256);
    const size_t longest = (bits - 1 + 7) / 8 - digest.size() - 2;
    for (const size_t salt : {size_t{0}, size_t{1}, size_t{20}, size_t{32}, longest}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, salt " + std::to_string(salt));
      const int length = static_cast<int>(salt);
      const TBytes theirs = key.Sign(digest, EVP_sha256(), length);
      EXPECT_TRUE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA2_256, salt}, theirs));
      EXPECT_FALSE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA2_256, salt + 1}, theirs));
      if (salt > 0) {
        EXPECT_FALSE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA2_256, salt - 1}, theirs));
      }
      EXPECT_FALSE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA1, salt}, theirs));
      EXPECT_FALSE(key.Ours().VerifyPkcs1(digest, haSHA2_256, theirs));
    }
    EXPECT_FALSE(key.Ours().VerifyPss(digest, haSHA2_256, {haSHA2_256, longest + 1},
                                      key.Sign(digest, EVP_sha256(), static_cast<int>(longest))));
  }
}

}  // namespace
}  // namespace xelvantis
