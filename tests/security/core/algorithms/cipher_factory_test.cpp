/*
 * Checks the tables that tie algorithm values to SSH names, object identifiers, sizes and
 * implementations. Most tests walk a run of enumerators, translate each one to a name or
 * identifier and back, and compare sizes with those of an object made by the factory. OpenSSL's
 * own object table serves as the second opinion on identifiers, so a consistent mistake in both
 * directions still shows. The last test fixes which error code an unknown value of each sort
 * raises.
 */
#include "security/core/algorithms/cipher_factory.h"

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <map>

#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/core/fails_with.h"

namespace xelvantis::test {
namespace {

using F = CipherFactory;

// Includes both ends and counts through the integers between them, so the enumerators must be
// consecutive. One inserted inside a range is tested without further change, while one added after
// the last needs a new end at the callers.
template <class Enum>
std::vector<Enum> Range(Enum first, Enum last) {
  std::vector<Enum> values;
  for (int value = first; value <= last; ++value) values.push_back(static_cast<Enum>(value));
  return values;
}

// The copy supplies the terminating zero that the C function needs and a string_view does not
// promise. An identifier that OpenSSL does not know gives NID_undef.
int PeerId(std::string_view oid) { return OBJ_txt2nid(std::string(oid).c_str()); }

TEST(CipherFactory, CreatesEachCipherAsItsSshNameDescribes) {
  // GetMode() indexes this array below, so its order must follow the values of the mode
  // enumerators.
  const std::string_view modes[] = {"ecb", "cbc", "ctr", "gcm"};
  for (const auto algorithm : Range(saAES256_ctr, saTripleDES_cbc)) {
    const std::string_view name = F::CipherAlgorithmToSSHName(algorithm);
    SCOPED_TRACE(name);
    EXPECT_EQ(F::SSHNameToCipherAlgorithm(UpperCase(name)), algorithm);
    // The key and IV matter here by their length alone; what is compared afterwards is block size,
    // mode and key size.
    const auto cipher = F::CreateCipher(algorithm, TBytes(F::GetKeySize(algorithm)),
                                        TBytes(F::GetIVSize(algorithm)));
    EXPECT_EQ(cipher->BlockSize(), F::GetBlockSize(algorithm));
    // This cipher reports counter mode, which is compared directly instead of being looked for in
    // the name.
    if (algorithm == saChacha20Poly1305) {
      EXPECT_EQ(cipher->GetMode(), cmCTR);
    } else {
      EXPECT_THAT(std::string(name), testing::HasSubstr(std::string(modes[cipher->GetMode()])));
    }
    if (name.starts_with("aes")) {
      // The three characters after "aes" are the key length in bits: 32 bytes must go with "256".
      EXPECT_EQ(name.substr(3, 3), std::to_string(cipher->KeySize() * 8));
    }
  }
  // The key size belongs to cipher and mode together: Blowfish takes 32 bytes in counter mode but
  // 16 in CBC.
  EXPECT_EQ(F::GetKeySize(saBlowfish_ctr), 32U);
  EXPECT_EQ(F::GetKeySize(saBlowfish_cbc), 16U);
  EXPECT_EQ(F::CreateCipherEx(sa_RC2, cmECB)->KeySize(), 128U);
  EXPECT_EQ(F::CreateCipherEx(sa_AES192, cmGCM)->GetMode(), cmGCM);
}

TEST(CipherFactory, IdentifiersMeanWhatTheyMeanToOpenSsl) {
  for (const auto algorithm : Range(haSHA1, haMD2)) {
    const std::string_view oid = F::HashAlgorithmToOID(algorithm),
                           name = F::HashAlgorithmToName(algorithm);
    EXPECT_EQ(OBJ_nid2sn(PeerId(oid)), name);
    EXPECT_EQ(F::OIDToHashAlgorithm(oid), algorithm);
    EXPECT_EQ(F::NameToHashAlgorithm(LowerCase(name)), algorithm);
    EXPECT_EQ(F::CreateHash(algorithm)->ComputeHash().size(), F::GetHashSize(algorithm));
  }
  // The SHA-1 identifier sits directly under 10045.4, while the SHA-2 ones share a further branch,
  // 4.3, and count from 1.
  const std::pair<TScSignatureAlgorithm, std::string_view> ecdsa[] = {
      {saEC_SHA1, "1.2.840.10045.4.1"},
      {saEC_SHA224, "1.2.840.10045.4.3.1"},
      {saEC_SHA256, "1.2.840.10045.4.3.2"},
      {saEC_SHA384, "1.2.840.10045.4.3.3"},
      {saEC_SHA512, "1.2.840.10045.4.3.4"}};
  for (const auto& [algorithm, oid] : ecdsa) EXPECT_EQ(F::SignatureAlgorithmToOID(algorithm), oid);
  std::map<TScSignatureAlgorithm, std::string_view> signatures;
  for (const auto algorithm : Range(saRSA_Encryption, saEC_SHA512)) {
    signatures[algorithm] = F::SignatureAlgorithmToOID(algorithm);
  }
  for (const auto& [algorithm, oid] : signatures) {
    EXPECT_EQ(F::OIDToSignatureAlgorithm(oid), algorithm);
    // The lookup leaves this untouched when OpenSSL lists no signature under the identifier, so it
    // must start as NID_undef, the value that haNone is matched with.
    int peer_hash = NID_undef;
    OBJ_find_sigid_algs(PeerId(oid), &peer_hash, nullptr);
    const TScHashAlgorithm hash = F::GetSignatureHashAlgorithm(algorithm);
    EXPECT_EQ(hash == haNone ? NID_undef : PeerId(F::HashAlgorithmToOID(hash)), peer_hash) << oid;
  }
  for (const auto algorithm : {saAES256_cbc, saAES192_cbc, saAES128_cbc, saTripleDES_cbc}) {
    const std::string_view oid = F::CipherAlgorithmToOID(algorithm);
    EXPECT_EQ(F::OIDToCipherAlgorithm(oid), algorithm);
    EXPECT_EQ(EVP_CIPHER_get_key_length(EVP_get_cipherbynid(PeerId(oid))),
              static_cast<int>(F::GetKeySize(algorithm)));
  }
  // An empty identifier means "none" for hashes and signatures and raises nothing; for ciphers it
  // is an error, as the last test shows.
  EXPECT_EQ(F::OIDToHashAlgorithm(""), haNone);
  EXPECT_EQ(F::OIDToSignatureAlgorithm(""), saUnknown);
  EXPECT_EQ(F::GetHashSize(haNone), 0U);
}

TEST(CipherFactory, SshNamesLeadBackToTheirAlgorithms) {
  for (const auto algorithm : Range(hmacSHA2_256, hmacMD5)) {
    const std::string_view name = F::HMACAlgorithmToSSHName(algorithm);
    EXPECT_EQ(F::SSHNameToHMACAlgorithm(name), algorithm);
    const size_t size = F::CreateHMAC(algorithm, {})->ComputeHash().size();
    EXPECT_EQ(F::GetHMACHashSize(algorithm), size);
    // A code longer than 20 bytes must state its length in bits, so 32 bytes needs
    // "hmac-sha2-256". Comparing only the start leaves room for a suffix.
    EXPECT_TRUE(size <= 20 || name.starts_with("hmac-sha2-" + std::to_string(size * 8))) << name;
  }
  for (const auto algorithm : Range(keCurve25519Sha256, keDHExchSha1)) {
    // One algorithm may go by several names, joined by commas, and each of them must lead back to
    // it.
    for (const auto name : Split(F::KeyExchangeAlgorithmToSSHName(algorithm), ',')) {
      EXPECT_EQ(F::SSHNameToKeyExchangeAlgorithm(name), algorithm);
    }
  }
  for (const auto algorithm : Range(csaNone, csaZLibOpenSSH)) {
    EXPECT_EQ(F::SSHNameToCompressionAlgorithm(F::CompressionAlgorithmToSSHName(algorithm)),
              algorithm);
  }
  for (const auto algorithm : Range(aaDSA, aaEC)) {
    EXPECT_EQ(F::NameToPublicKeyAlgorithm(F::PublicKeyAlgorithmToName(algorithm)), algorithm);
    for (const auto name : Split(F::GetSSHSignatureAlgorithmList(algorithm), ',')) {
      EXPECT_EQ(F::SSHNameToPublicKeyAlgorithm(UpperCase(name)), algorithm);
    }
  }
  EXPECT_EQ(F::SSHSignatureNameToHashAlgorithm("rsa-sha2-512"), haSHA2_512);
  EXPECT_EQ(F::SSHSignatureNameToHashAlgorithm("ssh-ed25519"), haNone);
  // An unknown signature name yields SHA-1 instead of an error, so a caller cannot use this
  // function to find out whether a name is supported.
  EXPECT_EQ(F::SSHSignatureNameToHashAlgorithm("unheard-of"), haSHA1);
}

TEST(CipherFactory, ACurveDecidesItsSshKeyTypeAndHash) {
  // For RSA the curve has no influence, as the first row shows with a curve that would otherwise
  // call for SHA-512. secp256k1 has no nistp name, so its key type ends in the curve's object
  // identifier.
  const std::tuple<TScAsymmetricAlgorithm, TScECName, std::string, TScHashAlgorithm> cases[] = {
      {aaRSA, secp521r1, "ssh-rsa", haSHA1},
      {aaEC, x25519, "ssh-ed25519", haNone},
      {aaEC, secp256r1, "ecdsa-sha2-nistp256", haSHA2_256},
      {aaEC, secp256k1, "ecdsa-sha2-1.3.132.0.10", haSHA2_256},
      {aaEC, secp384r1, "ecdsa-sha2-nistp384", haSHA2_384},
      {aaEC, secp521r1, "ecdsa-sha2-nistp521", haSHA2_512},
  };
  for (const auto& [algorithm, curve, name, hash] : cases) {
    EXPECT_EQ(F::GetSSHKeyTypeName(algorithm, curve), name);
    EXPECT_EQ(F::GetSSHSignatureHashAlgorithm(algorithm, curve), hash);
  }
}

TEST(CipherFactory, WhatIsUnknownRaisesTheCodeOfItsKind) {
  // Names are matched whole and untrimmed: a leading space, a missing ending or, for identifiers
  // below, a trailing space makes them unknown.
  EXPECT_FAILS_WITH(F::SSHNameToCipherAlgorithm(" aes128-ctr"), seInvalidCipherAlgorithm);
  EXPECT_FAILS_WITH(F::CreateHash(haNone), seInvalidHashAlgorithm);
  EXPECT_FAILS_WITH(F::SSHNameToHMACAlgorithm(""), seInvalidHashAlgorithm);
  EXPECT_FAILS_WITH(F::SSHNameToCompressionAlgorithm("gzip"), seInvalidCompressionAlgorithm);
  EXPECT_FAILS_WITH(F::SSHNameToKeyExchangeAlgorithm("curve25519"), seInvalidKeyExchangeAlgorithm);
  EXPECT_FAILS_WITH(F::SSHNameToPublicKeyAlgorithm("ecds"), seInvalidPublicKeyAlgorithm);
  EXPECT_FAILS_WITH(F::OIDToHashAlgorithm("1.3.14.3.2.26 "), seUnknownHashAlgorithm);
  EXPECT_FAILS_WITH(F::HashAlgorithmToOID(haNone), seUnknownHashAlgorithm);
  EXPECT_FAILS_WITH(F::SignatureAlgorithmToOID(saUnknown), seUnknownSignatureAlgorithm);
  // One past the last enumerator must be refused like saUnknown, not used to reach beyond the
  // known entries.
  EXPECT_FAILS_WITH(F::SignatureAlgorithmToOID(static_cast<TScSignatureAlgorithm>(saEC_SHA512 + 1)),
                    seUnknownSignatureAlgorithm);
  EXPECT_FAILS_WITH(F::OIDToCipherAlgorithm(""), seCipherNotSupported);
  // A cipher may exist in the enumeration and still have no identifier, so this call can raise for
  // a valid algorithm.
  EXPECT_FAILS_WITH(F::CipherAlgorithmToOID(saAES128_gcm), seCipherNotSupported);
}

}  // namespace
}  // namespace xelvantis::test
