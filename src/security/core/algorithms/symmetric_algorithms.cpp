// CipherFactory's ciphers, hashes and MACs.

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/cipher/legacy/cast128.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc2.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/hash/hmac.h"
#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"
#include "security/core/algorithms/algorithm_table.h"
#include "security/core/algorithms/cipher_factory.h"

namespace xelvantis {
namespace {

using namespace algorithm_table;

// The AES rows share this one class, so the row's mode and the length of the key set later are
// what tell the variants apart.
constexpr TCipherClass kAes = CipherClassOf<TCipher_Rijndael>;
constexpr TCipherClass kBlowfish = CipherClassOf<TCipher_Blowfish>;
constexpr TCipherClass kCast128 = CipherClassOf<TCipher_Cast128>;
constexpr TCipherClass kChacha20 = CipherClassOf<TCipher_Chacha20Poly1305>;
constexpr TCipherClass kTripleDes = CipherClassOf<TCipher_3DES>;

// One row serves creation, size queries and names. The sizes are in bytes: aes256 has a KeySize of
// 32.
struct TCipherRow {
  TScSymmetricAlgorithm Algorithm;
  std::string_view Name;
  TCipherClass Class;
  TCipherMode Mode;
  size_t KeySize, BlockSize, IVSize;
};

// Each algorithm and each name stands here once, so a lookup in either direction has one answer.
// BlockSize and IVSize are separate columns because they can differ: the GCM rows pair a 16-byte
// block with a 12-byte IV, while the other AES rows take an IV of one full block.
constexpr TCipherRow kCiphers[] = {
    {saAES256_ctr, "aes256-ctr", kAes, cmCTR, 32, 16, 16},
    {saAES192_ctr, "aes192-ctr", kAes, cmCTR, 24, 16, 16},
    {saAES128_ctr, "aes128-ctr", kAes, cmCTR, 16, 16, 16},
    {saAES256_gcm, "aes256-gcm@openssh.com", kAes, cmGCM, 32, 16, 12},
    {saAES128_gcm, "aes128-gcm@openssh.com", kAes, cmGCM, 16, 16, 12},
    {saAES256_cbc, "aes256-cbc", kAes, cmCBC, 32, 16, 16},
    {saAES192_cbc, "aes192-cbc", kAes, cmCBC, 24, 16, 16},
    {saAES128_cbc, "aes128-cbc", kAes, cmCBC, 16, 16, 16},
    // SSH authenticates apart from encrypting, through ComputeTag.
    {saChacha20Poly1305, "chacha20-poly1305@openssh.com", kChacha20, cmCTR, 32, 64, 12},
    {saBlowfish_ctr, "blowfish-ctr", kBlowfish, cmCTR, 32, 8, 8},
    {saBlowfish_cbc, "blowfish-cbc", kBlowfish, cmCBC, 16, 8, 8},
    {saCast128_cbc, "cast128-cbc", kCast128, cmCBC, 16, 8, 8},
    {saTripleDES_ctr, "3des-ctr", kTripleDes, cmCTR, 24, 8, 8},
    {saTripleDES_cbc, "3des-cbc", kTripleDes, cmCBC, 24, 8, 8},
};

// Kept apart from kCiphers because most rows there have no identifier. An algorithm absent here
// can still be created and named.
constexpr struct {
  TScSymmetricAlgorithm Algorithm;
  std::string_view OID;
} kCipherOIDs[] = {
    {saAES256_cbc, "2.16.840.1.101.3.4.1.42"},
    {saAES192_cbc, "2.16.840.1.101.3.4.1.22"},
    {saAES128_cbc, "2.16.840.1.101.3.4.1.2"},
    {saTripleDES_cbc, "1.2.840.113549.3.7"},
};

// Holds neither mode nor sizes. The three AES values lead to the same class, so sa_AES128 and
// sa_AES256 give the same kind of object and the caller's key has to match the value asked for.
constexpr struct {
  TScSymmetricAlgorithmEx Algorithm;
  TCipherClass Class;
} kBareCiphers[] = {
    {sa_DES, CipherClassOf<TCipher_1DES>},
    {sa_TripleDES, kTripleDes},
    {sa_Blowfish, kBlowfish},
    {sa_AES128, kAes},
    {sa_AES192, kAes},
    {sa_AES256, kAes},
    {sa_Cast128, kCast128},
    {sa_RC2, CipherClassOf<TCipher_RC2>},
    {sa_RC4, CipherClassOf<TCipher_RC4>},
};

// Class is null for haNone alone, so code that calls it goes through GetHashClass, which refuses
// that value first.
struct THashRow {
  TScHashAlgorithm Algorithm;
  std::string_view Name, OID;
  THashClass Class;
  size_t Size;
};

// Takes both the class and the digest size from the Hash type, so the two cannot disagree within a
// row.
template <class Hash>
constexpr THashRow HashRow(TScHashAlgorithm algorithm, std::string_view name,
                           std::string_view oid) {
  return {algorithm, name, oid, HashClassOf<Hash>, Hash::HashSize};
}

// haNone has a row so that its name and its size of 0 can be looked up like those of a real hash.
constexpr THashRow kHashes[] = {
    {haNone, "NONE", "", nullptr, 0},
    HashRow<THash_SHA1>(haSHA1, "SHA1", "1.3.14.3.2.26"),
    HashRow<THash_SHA2_256>(haSHA2_256, "SHA256", "2.16.840.1.101.3.4.2.1"),
    HashRow<THash_SHA2_512>(haSHA2_512, "SHA512", "2.16.840.1.101.3.4.2.3"),
    HashRow<THash_SHA2_224>(haSHA2_224, "SHA224", "2.16.840.1.101.3.4.2.4"),
    HashRow<THash_SHA2_384>(haSHA2_384, "SHA384", "2.16.840.1.101.3.4.2.2"),
    HashRow<THash_MD5>(haMD5, "MD5", "1.2.840.113549.2.5"),
    HashRow<THash_MD4>(haMD4, "MD4", "1.2.840.113549.2.4"),
    HashRow<THash_MD2>(haMD2, "MD2", "1.2.840.113549.2.2"),
};

// Stores no class and no size. Both are found through Hash in kHashes, which leaves one place to
// keep them right.
struct TMacRow {
  TScHMACAlgorithm Algorithm;
  std::string_view Name;
  TScHashAlgorithm Hash;
};

// An -etm entry names the same hash as its plain partner, so CreateHMAC computes the same MAC for
// both. Whether the MAC covers ciphertext or plaintext is left to the caller, who has to tell by
// the algorithm value.
constexpr TMacRow kMacs[] = {
    {hmacSHA2_256, "hmac-sha2-256", haSHA2_256},
    {hmacSHA2_512, "hmac-sha2-512", haSHA2_512},
    {hmacSHA2_224, "hmac-sha2-224", haSHA2_224},
    {hmacSHA2_384, "hmac-sha2-384", haSHA2_384},
    {hmacSHA2_256_etm, "hmac-sha2-256-etm@openssh.com", haSHA2_256},
    {hmacSHA2_512_etm, "hmac-sha2-512-etm@openssh.com", haSHA2_512},
    {hmacSHA2_224_etm, "hmac-sha2-224-etm@openssh.com", haSHA2_224},
    {hmacSHA2_384_etm, "hmac-sha2-384-etm@openssh.com", haSHA2_384},
    {hmacSHA1, "hmac-sha1", haSHA1},
    {hmacSHA1_etm, "hmac-sha1-etm@openssh.com", haSHA1},
    {hmacMD5, "hmac-md5", haMD5},
};

// The Row overloads are chosen by the enum type of the argument, and each binds a table to the
// error code for a value that is not in it.
const TCipherRow& Row(TScSymmetricAlgorithm algorithm) {
  return RowOf(kCiphers, algorithm, seInvalidCipherAlgorithm);
}

const THashRow& Row(TScHashAlgorithm algorithm) {
  return RowOf(kHashes, algorithm, seInvalidHashAlgorithm);
}

// Shares its error code with the hash overload, so the code alone does not tell a bad MAC from a
// bad hash.
const TMacRow& Row(TScHMACAlgorithm algorithm) {
  return RowOf(kMacs, algorithm, seInvalidHashAlgorithm);
}

}  // namespace

// The lengths of key and IV are not compared with the row here. Callers size them with GetKeySize
// and GetIVSize: saAES256_gcm, for example, takes 32 and 12 bytes.
std::unique_ptr<TSymmetricAlgorithm> CipherFactory::CreateCipher(TScSymmetricAlgorithm algorithm,
                                                                 TByteView key, TByteView iv) {
  const TCipherRow& row = Row(algorithm);
  // Class is a creator that is called, so each call yields a new object owned by the caller.
  auto cipher = row.Class();
  cipher->SetMode(row.Mode);
  cipher->SetKey(key);
  cipher->SetIV(iv);
  return cipher;
}

std::unique_ptr<TSymmetricAlgorithm> CipherFactory::CreateCipherEx(
    TScSymmetricAlgorithmEx algorithm, TCipherMode mode) {
  // An unknown algorithm throws before anything is created. The caller still has to set a key, and
  // an IV where the mode needs one.
  auto cipher = RowOf(kBareCiphers, algorithm, seInvalidCipherAlgorithm).Class();
  cipher->SetMode(mode);
  return cipher;
}

size_t CipherFactory::GetKeySize(TScSymmetricAlgorithm algorithm) { return Row(algorithm).KeySize; }

size_t CipherFactory::GetBlockSize(TScSymmetricAlgorithm algorithm) {
  return Row(algorithm).BlockSize;
}

size_t CipherFactory::GetIVSize(TScSymmetricAlgorithm algorithm) { return Row(algorithm).IVSize; }

std::string_view CipherFactory::CipherAlgorithmToSSHName(TScSymmetricAlgorithm algorithm) {
  return Row(algorithm).Name;
}

TScSymmetricAlgorithm CipherFactory::SSHNameToCipherAlgorithm(std::string_view name) {
  return FromName(kCiphers, name, seInvalidCipherAlgorithm);
}

// Reports seCipherNotSupported, where the lookup by SSH name reports seInvalidCipherAlgorithm.
// Code that catches by error code has to expect both.
TScSymmetricAlgorithm CipherFactory::OIDToCipherAlgorithm(std::string_view oid) {
  return FromOID(kCipherOIDs, oid, seCipherNotSupported);
}

std::string_view CipherFactory::CipherAlgorithmToOID(TScSymmetricAlgorithm algorithm) {
  return ToOID(kCipherOIDs, algorithm, seCipherNotSupported);
}

std::unique_ptr<THashAlgorithm> CipherFactory::CreateHash(TScHashAlgorithm algorithm) {
  // The second pair of parentheses calls the creator. haNone has already thrown by then, so the
  // null pointer is never called.
  return GetHashClass(algorithm)();
}

THashClass CipherFactory::GetHashClass(TScHashAlgorithm algorithm) {
  // Needed before the lookup, because haNone does have a row and Row would return its null class
  // without complaint.
  if (algorithm == haNone) throw EScError(seInvalidHashAlgorithm);
  return Row(algorithm).Class;
}

// Unlike GetHashClass, this accepts haNone and returns 0.
size_t CipherFactory::GetHashSize(TScHashAlgorithm algorithm) { return Row(algorithm).Size; }

std::string_view CipherFactory::HashAlgorithmToName(TScHashAlgorithm algorithm) {
  return Row(algorithm).Name;
}

TScHashAlgorithm CipherFactory::NameToHashAlgorithm(std::string_view name) {
  return FromName(kHashes, name, seInvalidHashAlgorithm);
}

TScHashAlgorithm CipherFactory::OIDToHashAlgorithm(std::string_view oid) {
  return FromOID(kHashes, oid, seUnknownHashAlgorithm);
}

std::string_view CipherFactory::HashAlgorithmToOID(TScHashAlgorithm algorithm) {
  return ToOID(kHashes, algorithm, seUnknownHashAlgorithm);
}

std::unique_ptr<IHashTransform> CipherFactory::CreateHMAC(TScHMACAlgorithm algorithm,
                                                          TByteView key) {
  // Two lookups: the MAC's row gives the hash, and the hash's row gives the class handed to THMAC.
  return std::make_unique<THMAC>(GetHashClass(Row(algorithm).Hash), key);
}

size_t CipherFactory::GetHMACHashSize(TScHMACAlgorithm algorithm) {
  // This is the full digest length, with no truncation: hmacSHA2_256_etm leads to haSHA2_256 and
  // so to 32 bytes.
  return GetHashSize(Row(algorithm).Hash);
}

std::string_view CipherFactory::HMACAlgorithmToSSHName(TScHMACAlgorithm algorithm) {
  return Row(algorithm).Name;
}

TScHMACAlgorithm CipherFactory::SSHNameToHMACAlgorithm(std::string_view name) {
  return FromName(kMacs, name, seInvalidHashAlgorithm);
}

}  // namespace xelvantis
