// The encryptor's choice of cipher, key and hash, and how its password is saved.

#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/cipher/legacy/cast128.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/encryptor/encryptor.h"
#include "crypto/encryptor/messages.h"
#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"
#include "foundation/base/memory/buffers.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Class is called to make a cipher object. PasswordKeySize applies only to keys made from a
// password; an explicit key keeps its own length.
struct TCipherChoice {
  TCipherClass Class;
  size_t PasswordKeySize;
};

// In the order of TCREncryptionAlgorithm.
constexpr TCipherChoice kCiphers[] = {
    {CipherClassOf<TCipher_3DES>, 24},     {CipherClassOf<TCipher_Blowfish>, 32},
    {CipherClassOf<TCipher_Rijndael>, 16}, {CipherClassOf<TCipher_Rijndael>, 24},
    {CipherClassOf<TCipher_Rijndael>, 32}, {CipherClassOf<TCipher_Cast128>, 16},
    {CipherClassOf<TCipher_RC4>, 32},
};

// In the order of TCRHashAlgorithm, which is also their order in the key material.
constexpr THashClass kHashes[] = {HashClassOf<THash_SHA1>, HashClassOf<THash_MD5>,
                                  HashClassOf<THash_SHA2_256>, HashClassOf<THash_SHA2_512>};

// The first `size` bytes of the key material: the digests of the password, joined.
TSecretBytes KeyFromPassword(TByteView utf16, size_t size) {
  TSecretBytes material;
  for (const THashClass hash_class : kHashes) {
    const auto hash = hash_class();
    // The view does not own the digest, so the bytes are copied while the hash object is still
    // alive.
    const TByteView digest = hash->TransformFinalBlock(utf16);
    material.insert(material.end(), digest.begin(), digest.end());
  }
  // The digests give 20 + 16 + 32 + 64 = 132 bytes, so this only ever cuts. A 24-byte key is the
  // whole SHA-1 digest and the first 4 bytes of the MD5 one.
  material.resize(size);
  return material;
}

// Its own inverse, so it serves both directions: 0x41 becomes 0xbe, and 0xbe becomes 0x41 again.
TBytes Complement(TByteView bytes) {
  TBytes result = ToBytes(bytes);
  for (uint8_t& byte : result) byte = ~byte;
  return result;
}

}  // namespace

// Keeps the password or key; the next InitCipher builds the new cipher from it, so a key that does
// not suit the algorithm shows up only then.
void TCREncryptor::SetEncryptionAlgorithm(TCREncryptionAlgorithm algorithm) {
  if (algorithm == algorithm_) return;
  algorithm_ = algorithm;
  cipher_.reset();
}

void TCREncryptor::SetPassword(std::string_view password) {
  TSecretBytes utf16(2 * password.size());
  // Fills the low byte of each UTF-16 unit and leaves the high one zero: 0xe9 becomes e9 00.
  for (size_t i = 0; i < password.size(); ++i) utf16[2 * i] = static_cast<uint8_t>(password[i]);
  SetPasswordBytes(std::move(utf16));
}

void TCREncryptor::SetPassword(std::u16string_view password) {
  SetPasswordBytes(ToSecret(AsBytes(password)));
}

void TCREncryptor::SetPasswordBytes(TSecretBytes utf16) {
  if (utf16 == password_) return;
  password_ = std::move(utf16);
  // InitCipher prefers an explicit key, so an old one has to go before the call or the new
  // password would have no effect.
  explicit_key_ = TSecretBytes();
  cipher_.reset();
  InitCipher();
}

// The old password and cipher are gone before InitCipher runs, so a key that it refuses does not
// bring them back.
void TCREncryptor::SetKey(TByteView key) {
  explicit_key_ = ToSecret(key);
  password_ = TSecretBytes();
  cipher_.reset();
  InitCipher();
}

void TCREncryptor::SetKeyRange(TByteView key, size_t offset, size_t count) {
  SetKey(RangeOf(key, offset, count));
}

// Encryption and decryption start here, and it does nothing while a cipher exists. Whatever
// changes the algorithm, password or key must therefore reset cipher_ first.
void TCREncryptor::InitCipher() {
  if (cipher_) return;
  if (explicit_key_.empty() && password_.empty()) throw Exception(encryptor_messages::kInvalidKey);
  CheckListIndex(algorithm_, std::size(kCiphers));
  const TCipherChoice& choice = kCiphers[algorithm_];
  auto cipher = choice.Class();
  cipher->SetKey(explicit_key_.empty() ? KeyFromPassword(password_, choice.PasswordKeySize)
                                       : explicit_key_);
  // Stored only after SetKey has returned, so that an exception leaves no half-prepared cipher
  // behind.
  cipher_ = std::move(cipher);
}

// The rest of the IV is zeros, and RC4 starts its key stream afresh for every value.
void TCREncryptor::StartCipher(TByteView iv) {
  // Clearing comes first because `iv` may be empty or shorter than a block; bytes of the previous
  // IV would otherwise remain.
  cipher_->ClearIV();
  cipher_->SetIV(iv);
  cipher_->ResetIV();
}

// Null means that no digest is stored, and the callers count its size as 0.
std::unique_ptr<THashAlgorithm> TCREncryptor::CreateHash() const {
  if (DataHeader != ehTagAndHash) return nullptr;
  const auto index = static_cast<int>(HashAlgorithm);
  CheckListIndex(index, std::size(kHashes));
  return kHashes[index]();
}

// The functions capture `this`, so they must not outlive the encryptor. Whether Write exists is
// settled now, but it reads the password when it is called; an explicit key is never saved.
std::vector<TStoredProperty> TCREncryptor::DefineProperties() {
  TStoredProperty scrambled{
      "EncryptedPassword",
      [this](std::string_view text) { SetPassword(LoadUtf16(UnscrambleBytes(HexToBytes(text)))); },
      nullptr};
  if (!password_.empty()) {
    scrambled.Write = [this] { return ToHex(ScrambleBytes(password_)); };
  }
  return {{"Password", [this](std::string_view text) { SetPassword(text); }, nullptr}, scrambled};
}

TBytes TCREncryptor::ScrambleBytes(TByteView bytes) const { return Complement(bytes); }

TBytes TCREncryptor::UnscrambleBytes(TByteView bytes) const { return Complement(bytes); }

}  // namespace xelvantis
