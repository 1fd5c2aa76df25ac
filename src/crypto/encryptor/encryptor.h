#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/cipher/symmetric_algorithm.h"
#include "crypto/hash/hash_algorithm.h"
#include "crypto/random/system_random.h"
#include "foundation/record/data_type.h"
#include "runtime/errors/exception.h"
#include "runtime/text/unicode.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TBlob;

enum TCREncDataHeader { ehTagAndHash, ehTag, ehNone };
enum TCREncryptionAlgorithm {
  eaTripleDES,
  eaBlowfish,
  eaAES128,
  eaAES192,
  eaAES256,
  eaCast128,
  eaRC4
};
// Scoped, because TScHashAlgorithm gives the same names other numbers.
enum class TCRHashAlgorithm { haSHA1, haMD5, haSHA2_256, haSHA2_512 };
enum TCRInvalidHashAction { ihFail, ihSkipData, ihIgnoreError };

XELVANTIS_EXCEPTION(EInvalidEncData, Exception);
XELVANTIS_EXCEPTION(EInvalidHash, Exception);

struct TEncryptedValue {
  Variant Value;
  size_t Size;  // In characters for the two string types, otherwise in bytes.
};

enum class TDecryptStatus { kDecrypted, kNotEncrypted, kSkipped };

struct TDecryptResult {
  size_t Size;  // The plain bytes; for kNotEncrypted, the value's size as in TEncryptedValue.
  TDecryptStatus Status;

  bool operator==(const TDecryptResult&) const = default;
};

// A setting that is saved as text under a name of its own.
struct TStoredProperty {
  std::string_view Name;
  std::function<void(std::string_view)> Read;
  std::function<std::string()> Write;  // Null when nothing is to be saved.
};

// Encrypts and decrypts single field values, for one thread at a time. A stored value is
//
//   tag (16) | IV (8) | CBC of: marker (4), length (4), the value, random filler | digest
//
// where the filler, at least one byte, makes all after the IV a multiple of the block size. ehTag
// leaves the digest out; ehNone stores only the value, in CBC under a zero IV. Text columns hold
// this in upper-case hexadecimal.
//
// Databases hold this format, so it cannot change, and its limits stay: the key is an unsalted hash
// of the password, and the digest is of the plain value, unkeyed and in clear. It detects damage
// and wrong keys, not forgery, and lets a reader of the column confirm a guess of the value.
class TCREncryptor {
 public:
  virtual ~TCREncryptor() = default;

  TCREncDataHeader DataHeader = ehTagAndHash;
  TCRHashAlgorithm HashAlgorithm = TCRHashAlgorithm::haSHA1;
  TCRInvalidHashAction InvalidHashAction = ihFail;

  TCREncryptionAlgorithm EncryptionAlgorithm() const { return algorithm_; }
  void SetEncryptionAlgorithm(TCREncryptionAlgorithm algorithm);

  // A password and a key replace each other. Both throw when they leave no usable key.
  //
  // The key is made from the password in UTF-16. Each byte of an 8-bit password is one character
  // of it, so that no two passwords give one key; a wide password is taken as it is.
  std::u16string Password() const { return LoadUtf16(password_); }
  void SetPassword(std::string_view password);
  void SetPassword(std::u16string_view password);
  void SetKey(TByteView key);
  void SetKeyRange(TByteView key, size_t offset, size_t count);

  // The stored form of `plain`: in binary, or as a field of dtString, dtWideString, dtBytes,
  // dtTextBlob or dtWideTextBlob holds it.
  TBytes EncryptBuffer(TByteView plain);
  TEncryptedValue EncryptValue(TByteView plain, TDataType type);

  // Puts the plain bytes at the start of `data`, which holds a field of one of those types; a
  // string ends at its first zero character. A value without the tag, or one that throws, stays as
  // it is.
  TDecryptResult DecryptValue(TByteSpan data, TDataType type);

  // The same for a dtBlob field, of any size, without a second copy in memory.
  TDecryptResult DecryptValue(TBlob& blob);

  // "Password", which is only read, and "EncryptedPassword". Despite its name that is merely the
  // password with its bits complemented, and protects nothing.
  std::vector<TStoredProperty> DefineProperties();

 protected:
  virtual TBytes ScrambleBytes(TByteView bytes) const;
  virtual TBytes UnscrambleBytes(TByteView bytes) const;

 private:
  // Fills the buffer from a position in a stored value.
  using TReader = std::function<void(size_t, TByteSpan)>;
  using TWriter = std::function<void(TByteView)>;

  void SetPasswordBytes(TSecretBytes utf16);
  void InitCipher();
  void StartCipher(TByteView iv);
  std::unique_ptr<THashAlgorithm> CreateHash() const;
  size_t CheckStoredSize(size_t size, size_t digest_size) const;
  size_t SizeWithoutColumnPadding(TByteView stored) const;
  void DecryptPieces(const TReader& read, size_t end, const TWriter& write);
  bool AcceptDigest(const TReader& read, size_t position, THashAlgorithm& hash) const;
  TDecryptResult DecryptBinary(TByteView stored, TByteSpan dest);

  TCREncryptionAlgorithm algorithm_ = eaBlowfish;
  TSecretBytes password_;  // In UTF-16, little-endian.
  TSecretBytes explicit_key_;
  std::unique_ptr<TSymmetricAlgorithm> cipher_;
};

// An encryptor's operations as functions, for field descriptors. They borrow the encryptor.
struct TCREncryptorUtils {
  using TEncryptFunc = std::function<TEncryptedValue(TByteView, TDataType)>;
  using TEncryptBufferFunc = std::function<TBytes(TByteView)>;

  // Takes either form of DecryptValue's arguments.
  struct TDecryptFunc {
    TDecryptResult operator()(TByteSpan data, TDataType type) const {
      return Encryptor->DecryptValue(data, type);
    }
    TDecryptResult operator()(TBlob& blob) const { return Encryptor->DecryptValue(blob); }

    TCREncryptor* Encryptor;
  };

  static TEncryptFunc EncryptFunc(TCREncryptor& encryptor) {
    return std::bind_front(&TCREncryptor::EncryptValue, &encryptor);
  }
  static TEncryptBufferFunc EncryptBufferFunc(TCREncryptor& encryptor) {
    return std::bind_front(&TCREncryptor::EncryptBuffer, &encryptor);
  }
  static TDecryptFunc DecryptFunc(TCREncryptor& encryptor) { return {&encryptor}; }
};

// Where the encryptor takes its IVs and filler from.
inline IScRandom& GetRandom() { return RandomSource(); }

}  // namespace xelvantis
