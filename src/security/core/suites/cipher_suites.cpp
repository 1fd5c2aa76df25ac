/*
 * Translates between the enumerations of tls_types.h and their wire codes, names and cipher
 * parameters. An enumerator is itself the index of its row in a constant table: RowOf goes from
 * value to row with a bounds check, and FindRow goes back by searching for a row and turning its
 * position into the enumerator. Curves are looked up by OID or SSH name in NamedCurves instead.
 * The tables never change, so the calls need no order, but a new enumerator needs a new row at the
 * same position.
 */
#include "security/core/suites/cipher_suites.h"

#include <algorithm>
#include <string>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/core/curves/named_curves.h"

namespace xelvantis {
namespace {

// A suite's set holds the versions it may be offered under; here RC4 stops at TLS 1.0 and single
// DES at TLS 1.1.
constexpr TScSSLProtocols kUpToTls1{spSsl3, spTls1};
constexpr TScSSLProtocols kUpToTls11{spSsl3, spTls1, spTls11};
constexpr TScSSLProtocols kUpToTls12{spSsl3, spTls1, spTls11, spTls12};
// The suites with SHA-256 and SHA-384 need the PRF of TLS 1.2 (RFC 5246, appendix A.5).
constexpr TScSSLProtocols kTls12{spTls12};
constexpr TScSSLProtocols kTls13{spTls13};

// The columns are the cipher class, the mode, and the key and IV lengths in bytes; With fills in
// the hash and the protocols.
constexpr TCipherDefinition kNoCipher{nullptr, cmCBC, 0, 0};
// RC4 is a stream cipher without an IV, so its IV length is 0 and no chaining mode applies.
constexpr TCipherDefinition kRc4{CipherClassOf<TCipher_RC4>, cmECB, 16, 0};
constexpr TCipherDefinition kTripleDes{CipherClassOf<TCipher_3DES>, cmCBC, 24, 8};
constexpr TCipherDefinition kAes128Cbc{CipherClassOf<TCipher_Rijndael>, cmCBC, 16, 16};
constexpr TCipherDefinition kAes256Cbc{CipherClassOf<TCipher_Rijndael>, cmCBC, 32, 16};
constexpr TCipherDefinition kDes{CipherClassOf<TCipher_1DES>, cmCBC, 8, 8};
// Under TLS 1.2 a GCM nonce has 12 bytes: these 4 come from the key block and the other 8 travel
// with each record.
constexpr TCipherDefinition kAes128Gcm{CipherClassOf<TCipher_Rijndael>, cmGCM, 16, 4};
constexpr TCipherDefinition kAes256Gcm{CipherClassOf<TCipher_Rijndael>, cmGCM, 32, 4};
// ChaCha20-Poly1305 takes a full 12-byte IV from the key derivation in TLS 1.2 and 1.3 alike, so
// one definition serves the suites of both.
constexpr TCipherDefinition kChacha{CipherClassOf<TCipher_Chacha20Poly1305>, cmGCM, 32, 12};
// TLS 1.3 derives all 12 bytes of the IV and sends no part of it, hence separate AES-GCM
// definitions with 12 in place of 4.
constexpr TCipherDefinition kAes128Tls13{CipherClassOf<TCipher_Rijndael>, cmGCM, 16, 12};
constexpr TCipherDefinition kAes256Tls13{CipherClassOf<TCipher_Rijndael>, cmGCM, 32, 12};

constexpr TCipherDefinition With(TCipherDefinition cipher, TScHashAlgorithm hash,
                                 TScSSLProtocols protocols) {
  cipher.HashAlgorithm = hash;
  cipher.Protocols = protocols;
  return cipher;
}

// A row of kSuites. Name is kept in upper case with underscores and without TLS_ or WITH_, the
// form to which NameToCipherAlgorithm reduces its input.
struct TSuite {
  uint16_t Code;
  std::string_view Name;
  TCipherDefinition Definition;
};

// Each table is in the order of its enumeration.
constexpr TSuite kSuites[] = {
    {0x0000, "NONE", With(kNoCipher, haSHA1, {})},
    {0x0018, "ANON_RC4_128_MD5", With(kRc4, haMD5, kUpToTls1)},
    {0x001B, "ANON_3DES_168_CBC_SHA", With(kTripleDes, haSHA1, kUpToTls12)},
    {0x0034, "ANON_AES_128_CBC_SHA", With(kAes128Cbc, haSHA1, kUpToTls12)},
    {0x003A, "ANON_AES_256_CBC_SHA", With(kAes256Cbc, haSHA1, kUpToTls12)},
    {0x006C, "ANON_AES_128_CBC_SHA256", With(kAes128Cbc, haSHA2_256, kTls12)},
    {0x006D, "ANON_AES_256_CBC_SHA256", With(kAes256Cbc, haSHA2_256, kTls12)},
    {0x0004, "RSA_RC4_128_MD5", With(kRc4, haMD5, kUpToTls1)},
    {0x0005, "RSA_RC4_128_SHA", With(kRc4, haSHA1, kUpToTls1)},
    {0x0009, "RSA_DES_56_CBC_SHA", With(kDes, haSHA1, kUpToTls11)},
    {0x000A, "RSA_3DES_168_CBC_SHA", With(kTripleDes, haSHA1, kUpToTls12)},
    {0x002F, "RSA_AES_128_CBC_SHA", With(kAes128Cbc, haSHA1, kUpToTls12)},
    {0x0035, "RSA_AES_256_CBC_SHA", With(kAes256Cbc, haSHA1, kUpToTls12)},
    {0x003C, "RSA_AES_128_CBC_SHA256", With(kAes128Cbc, haSHA2_256, kTls12)},
    {0x003D, "RSA_AES_256_CBC_SHA256", With(kAes256Cbc, haSHA2_256, kTls12)},
    {0x009C, "RSA_AES_128_GCM_SHA256", With(kAes128Gcm, haSHA2_256, kTls12)},
    {0x009D, "RSA_AES_256_GCM_SHA384", With(kAes256Gcm, haSHA2_384, kTls12)},
    {0x0015, "DHE_RSA_DES_56_CBC_SHA", With(kDes, haSHA1, kUpToTls11)},
    {0x0016, "DHE_RSA_3DES_168_CBC_SHA", With(kTripleDes, haSHA1, kUpToTls12)},
    {0x0033, "DHE_RSA_AES_128_CBC_SHA", With(kAes128Cbc, haSHA1, kUpToTls12)},
    {0x0039, "DHE_RSA_AES_256_CBC_SHA", With(kAes256Cbc, haSHA1, kUpToTls12)},
    {0x0067, "DHE_RSA_AES_128_CBC_SHA256", With(kAes128Cbc, haSHA2_256, kTls12)},
    {0x006B, "DHE_RSA_AES_256_CBC_SHA256", With(kAes256Cbc, haSHA2_256, kTls12)},
    {0x009E, "DHE_RSA_AES_128_GCM_SHA256", With(kAes128Gcm, haSHA2_256, kTls12)},
    {0x009F, "DHE_RSA_AES_256_GCM_SHA384", With(kAes256Gcm, haSHA2_384, kTls12)},
    {0xCCAA, "DHE_RSA_CHACHA20_POLY1305_SHA256", With(kChacha, haSHA2_256, kTls12)},
    {0xC011, "ECDHE_RSA_RC4_128_CBC_SHA", With(kRc4, haSHA1, kUpToTls1)},
    {0xC012, "ECDHE_RSA_3DES_168_CBC_SHA", With(kTripleDes, haSHA1, kUpToTls12)},
    {0xC013, "ECDHE_RSA_AES_128_CBC_SHA", With(kAes128Cbc, haSHA1, kUpToTls12)},
    {0xC014, "ECDHE_RSA_AES_256_CBC_SHA", With(kAes256Cbc, haSHA1, kUpToTls12)},
    {0xC027, "ECDHE_RSA_AES_128_CBC_SHA256", With(kAes128Cbc, haSHA2_256, kTls12)},
    {0xC028, "ECDHE_RSA_AES_256_CBC_SHA384", With(kAes256Cbc, haSHA2_384, kTls12)},
    {0xC02F, "ECDHE_RSA_AES_128_GCM_SHA256", With(kAes128Gcm, haSHA2_256, kTls12)},
    {0xC030, "ECDHE_RSA_AES_256_GCM_SHA384", With(kAes256Gcm, haSHA2_384, kTls12)},
    {0xCCA8, "ECDHE_RSA_CHACHA20_POLY1305_SHA256", With(kChacha, haSHA2_256, kTls12)},
    {0xC007, "ECDHE_ECDSA_RC4_128_SHA", With(kRc4, haSHA1, kUpToTls1)},
    {0xC008, "ECDHE_ECDSA_3DES_168_CBC_SHA", With(kTripleDes, haSHA1, kUpToTls12)},
    {0xC009, "ECDHE_ECDSA_AES_128_CBC_SHA", With(kAes128Cbc, haSHA1, kUpToTls12)},
    {0xC00A, "ECDHE_ECDSA_AES_256_CBC_SHA", With(kAes256Cbc, haSHA1, kUpToTls12)},
    {0xC023, "ECDHE_ECDSA_AES_128_CBC_SHA256", With(kAes128Cbc, haSHA2_256, kTls12)},
    {0xC024, "ECDHE_ECDSA_AES_256_CBC_SHA384", With(kAes256Cbc, haSHA2_384, kTls12)},
    {0xC02B, "ECDHE_ECDSA_AES_128_GCM_SHA256", With(kAes128Gcm, haSHA2_256, kTls12)},
    {0xC02C, "ECDHE_ECDSA_AES_256_GCM_SHA384", With(kAes256Gcm, haSHA2_384, kTls12)},
    {0xCCA9, "ECDHE_ECDSA_CHACHA20_POLY1305_SHA256", With(kChacha, haSHA2_256, kTls12)},
    {0x1301, "AES_128_GCM_SHA256", With(kAes128Tls13, haSHA2_256, kTls13)},
    {0x1302, "AES_256_GCM_SHA384", With(kAes256Tls13, haSHA2_384, kTls13)},
    {0x1303, "CHACHA20_POLY1305_SHA256", With(kChacha, haSHA2_256, kTls13)},
};
// Indexed by TScKExNamedGroupType: kex_x25519 is 0 and gets 29, kex_secp256r1 is 8 and gets 23,
// and kex_ffDHE2048 is 26 and gets 256.
constexpr uint16_t kGroupCodes[] = {29, 16, 17, 15, 19,  18,  21,  20,  23, 22, 24,
                                    25, 2,  3,  1,  4,   5,   7,   6,   8,  10, 9,
                                    12, 11, 14, 13, 256, 257, 258, 259, 260};
constexpr uint16_t kSchemeCodes[] = {0x0401, 0x0501, 0x0601, 0x0403, 0x0503, 0x0603, 0x0804, 0x0805,
                                     0x0806, 0x0809, 0x080A, 0x080B, 0x0807, 0x0201, 0x0203};
constexpr uint8_t kDomainTypeCodes[] = {1, 2, 3};

// These catch a table that is longer or shorter than its enumeration, but not two rows in the
// wrong order.
static_assert(std::size(kSuites) == caCHACHA20_POLY1305_SHA256 + 1);
static_assert(std::size(kGroupCodes) == kex_ffDHE8192 + 1);
static_assert(std::size(kSchemeCodes) == ssECDSA_SHA1 + 1);
// NamedGroupToCurve casts between the two enumerations, so the curves must have the same numbers
// in both; this checks the last one.
static_assert(int{kex_sect571k1} == int{sect571k1});

// The table comes as a reference to an array, which lets the compiler supply kCount. The index is
// unsigned, so a negative value becomes a huge one and fails the same check.
template <class TRow, size_t kCount>
const TRow& RowOf(const TRow (&table)[kCount], size_t index, TScErrorCode error) {
  if (index >= kCount) throw EScError(error);
  return table[index];
}

// The first match wins, and its distance from the start is the result: code 0x0004 is found at row
// 7, which is caRSA_RC4_128_MD5.
template <class TEnum, class TTable, class TPredicate>
std::optional<TEnum> FindRow(const TTable& table, TPredicate matches) {
  const auto row = std::find_if(std::begin(table), std::end(table), matches);
  if (row == std::end(table)) return std::nullopt;
  return static_cast<TEnum>(row - std::begin(table));
}

const TSuite& SuiteOf(TScSSLCipherAlgorithm algorithm) {
  return RowOf(kSuites, algorithm, seInvalidCipherAlgorithm);
}

// The column is a pointer to a member, so one loop serves both the OID and the SSH name.
TScECName FindCurve(std::string_view TScECParameters::*column, std::string_view text) {
  for (const TScECParameters& curve : NamedCurves()) {
    if (SameText(curve.*column, text)) return curve.Name;
  }
  throw EScError(seUnknownEllipticCurveId);
}

}  // namespace

const TCipherDefinition& TCipherSuites::Definition(TScSSLCipherAlgorithm algorithm) {
  return SuiteOf(algorithm).Definition;
}

// Code 0x0000 is the row of caNone itself, so the result does not tell it from an unknown code.
TScSSLCipherAlgorithm TCipherSuites::CodeToCipherAlgorithm(uint16_t code) {
  const auto has_code = [code](const TSuite& suite) { return suite.Code == code; };
  return FindRow<TScSSLCipherAlgorithm>(kSuites, has_code).value_or(caNone);
}

uint16_t TCipherSuites::CipherAlgorithmToCode(TScSSLCipherAlgorithm algorithm) {
  return SuiteOf(algorithm).Code;
}

void TCipherSuites::WriteCipherCode(TScSSLCipherAlgorithm algorithm, TByteSpan buffer) {
  // The check comes before the write, since StoreBE gets a bare pointer. A longer buffer is
  // accepted: only its first two bytes are written, as 13 01 for caAES_128_GCM_SHA256.
  if (buffer.size() < sizeof(uint16_t)) throw EScError(seInvalidInputArgs);
  StoreBE<uint16_t>(buffer.data(), CipherAlgorithmToCode(algorithm));
}

std::string_view TCipherSuites::CipherAlgorithmToName(TScSSLCipherAlgorithm algorithm) {
  return SuiteOf(algorithm).Name;
}

TScSSLCipherAlgorithm TCipherSuites::NameToCipherAlgorithm(std::string_view name) {
  constexpr std::string_view kWith = "WITH_";
  constexpr std::string_view kPrefix = "TLS_";
  // Case and dashes are settled first, because the searches below look for upper case and
  // underscores. For example, "tls-rsa-with-aes-128-cbc-sha" becomes
  // "TLS_RSA_WITH_AES_128_CBC_SHA", loses "WITH_" and then "TLS_", and matches
  // "RSA_AES_128_CBC_SHA".
  std::string bare = ReplaceAll(UpperCase(name), "-", "_");
  if (const auto at = bare.find(kWith); at != std::string::npos) bare.erase(at, kWith.size());
  if (bare.starts_with(kPrefix)) bare.erase(0, kPrefix.size());

  const auto has_name = [&bare](const TSuite& suite) { return suite.Name == bare; };
  if (const auto algorithm = FindRow<TScSSLCipherAlgorithm>(kSuites, has_name)) return *algorithm;
  throw EScError(seInvalidCipherAlgorithm);
}

TScSSLSignatureScheme TCipherSuites::CodeToSignatureScheme(uint16_t code) {
  const auto is_code = [code](uint16_t row) { return row == code; };
  return FindRow<TScSSLSignatureScheme>(kSchemeCodes, is_code).value_or(ssNone);
}

uint16_t TCipherSuites::SignatureSchemeToCode(TScSSLSignatureScheme scheme) {
  return RowOf(kSchemeCodes, scheme, seInvalidSignatureSchemeAlgorithm);
}

std::optional<TScKExNamedGroupType> TCipherSuites::FindNamedGroup(uint16_t code) {
  const auto is_code = [code](uint16_t row) { return row == code; };
  return FindRow<TScKExNamedGroupType>(kGroupCodes, is_code);
}

TScKExNamedGroupType TCipherSuites::CodeToNamedGroup(uint16_t code) {
  const auto group = FindNamedGroup(code);
  // An absent group must be ruled out before it is read. Code 256 is found but is a finite-field
  // group, so it is refused as well.
  if (!group || !IsCurve(*group)) throw EScError(seInvalidEllipticCurveName);
  return *group;
}

uint16_t TCipherSuites::NamedGroupToCode(TScKExNamedGroupType group) {
  return RowOf(kGroupCodes, group, seInvalidEllipticCurveName);
}

TScECName TCipherSuites::NamedGroupToCurve(TScKExNamedGroupType group) {
  // The cast checks nothing, so finite-field groups must be turned away first.
  if (!IsCurve(group)) throw EScError(seInvalidEllipticCurveName);
  return static_cast<TScECName>(group);
}

uint8_t TCipherSuites::CurveDomainTypeToCode(TScECurveDomainType type) {
  return RowOf(kDomainTypeCodes, type, seECurveDomainTypeNotSupported);
}

TScECName TCipherSuites::OIDToCurve(std::string_view oid) {
  return FindCurve(&TScECParameters::OID, oid);
}

std::string_view TCipherSuites::CurveToOID(TScECName curve) { return CurveParameters(curve).OID; }

TScECName TCipherSuites::SSHNameToCurve(std::string_view name) {
  return FindCurve(&TScECParameters::SSHName, name);
}

std::string_view TCipherSuites::CurveToSSHName(TScECName curve) {
  return CurveParameters(curve).SSHName;
}

}  // namespace xelvantis
