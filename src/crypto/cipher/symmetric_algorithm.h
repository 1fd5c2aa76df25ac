#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "crypto/secret.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

enum TCipherMode { cmECB, cmCBC, cmCTR, cmGCM };

// The key lengths that a cipher accepts, in bits: MinSize to MaxSize in steps of SkipSize, or
// MinSize alone when that is 0.
struct TKeySizes {
  size_t MinSize;
  size_t MaxSize;
  size_t SkipSize;
};

// What a cipher class tells its base about itself.
struct TCipherTraits {
  std::string_view ClassName;
  size_t BlockSize;
  TKeySizes KeySizes;
};

class TSymmetricAlgorithm;

// A cipher is its own transform, once CreateEncryptor or CreateDecryptor has chosen the direction.
using ICryptoTransform = TSymmetricAlgorithm;

// A cipher and its mode of operation. It works in place, never pads, and allocates nothing for a
// message. Use it in this order, from one thread at a time:
//
//   SetMode, SetKey, SetIV, then any number of Encode or of Decode calls.
//
// In cmCBC and cmCTR the calls continue one stream. In cmGCM each call is one whole message under
// the IV as it stands, so change the IV between messages:
//
//   SetIV(nonce); SetAAD(header); Encode(data); tag = GetTag();
//   SetIV(nonce); SetAAD(header); SetTag(tag); Decode(data);
class TSymmetricAlgorithm {
 public:
  static constexpr size_t kTagSize = 16;
  using TTag = std::array<uint8_t, kTagSize>;

  TSymmetricAlgorithm(const TSymmetricAlgorithm&) = delete;
  TSymmetricAlgorithm& operator=(const TSymmetricAlgorithm&) = delete;
  virtual ~TSymmetricAlgorithm() = default;

  size_t BlockSize() const { return traits_.BlockSize; }
  const TKeySizes& KeySizes() const { return traits_.KeySizes; }
  bool IsValidKeySize(size_t bits) const;

  // In bytes: the length of the last key set; at first, of the longest allowed.
  size_t KeySize() const { return key_size_; }
  bool KeyInitialized() const { return key_initialized_; }

  // The block size, not the length of a nonce; 1 for a cipher that takes no IV.
  virtual size_t GetIVSize() const { return BlockSize(); }

  // cmCBC at first. Only AES and ChaCha20-Poly1305 accept cmGCM.
  TCipherMode GetMode() const { return mode_; }
  void SetMode(TCipherMode mode);

  // Zeroes the IV, so set that afterwards. A key of a wrong length throws and leaves no key.
  void SetKey(TByteView key);
  void GenerateKey();
  void ClearKey();

  // Replaces the leading bytes of the IV and restarts the chain or counter. Throws for more than a
  // block. SetIV ignores an empty IV; SetIVRange throws, unless the cipher takes none.
  void SetIV(TByteView iv);
  virtual void SetIVRange(TByteView iv);
  void GenerateIV();

  // Zeroes the IV, the chain and the tag. The key stays.
  virtual void ClearIV();

  // Restarts the CBC chain from the IV.
  virtual void ResetIV() { feedback_ = iv_; }

  // Adds one to the counter block of cmCTR.
  virtual void IncrementCounter();

  // Adds one to bytes 4 to 11 of a 12-byte nonce, big-endian (RFC 5647, section 7.1).
  void IncrementInvocationCounter();

  // The additional data of all following cmGCM messages.
  void SetAAD(TByteView data) { aad_.assign(data.begin(), data.end()); }
  void SetAADRange(TByteView data, size_t offset, size_t count);

  // The tag that Decode must find in cmGCM. One of another size than kTagSize never matches.
  void SetTag(TByteView tag);

  // The tag of the last message. Throws outside cmGCM.
  TTag GetTag() const;

  // Authenticates `data` without encrypting it.
  virtual TTag ComputeTag(TByteView data);

  // A last partial block is XORed with the encrypted chain in cmCBC, discards the rest of its key
  // stream in cmCTR, and throws in cmECB (except for RC4).
  void Encode(TByteSpan data);

  // In cmGCM a wrong or missing tag zeroes `data` and throws EScError seInvalidEncData.
  void Decode(TByteSpan data);

  // The same, after copying `source` to the start of `dest`.
  void EncodeBuffer(TByteView source, TByteSpan dest);
  void DecodeBuffer(TByteView source, TByteSpan dest);
  void TransformEncrypt(TByteView source, TByteSpan dest) { EncodeBuffer(source, dest); }
  void TransformDecrypt(TByteView source, TByteSpan dest) { DecodeBuffer(source, dest); }

  void EncodeAndResetIV(TByteSpan data);
  void EncryptAndResetIV(TByteSpan data) { EncodeAndResetIV(data); }

  // Chooses what the Transform operations below do, and returns this object.
  ICryptoTransform& CreateEncryptor();
  ICryptoTransform& CreateDecryptor();

  // Encode or Decode, as chosen. They throw while neither is.
  void TransformBuffer(TByteSpan data);
  void TransformFinalBlock(TByteSpan data) { TransformBuffer(data); }
  void TransformFinalBuffer(TByteSpan data) { TransformBuffer(data); }
  size_t TransformBlock(TByteView input, TByteSpan output);

 protected:
  static constexpr size_t kMaxBlockSize = 64;
  using TBlock = TSecret<std::array<uint8_t, kMaxBlockSize>>;

  explicit TSymmetricAlgorithm(const TCipherTraits& traits)
      : traits_(traits), key_size_(traits.KeySizes.MaxSize / 8) {}

  // Builds the key schedule from a key of a valid length, and wipes it.
  virtual void InitKey(TByteView key) = 0;
  virtual void WipeKey() = 0;

  // The bare cipher over a whole number of blocks; a stream cipher takes any length.
  virtual void EncryptBlocks(TByteSpan blocks) = 0;
  virtual void DecryptBlocks(TByteSpan blocks) = 0;

  // XORs `data` with the key stream of cmCTR and advances the counter.
  virtual void ApplyCounterStream(TByteSpan data);

  // cmCBC over whole blocks, from the chain block at the start of `chain` and leaving the last
  // there: by default a block at a time, and decryption in batches.
  virtual void EncryptChain(TByteSpan blocks, TByteSpan chain);
  virtual void DecryptChain(TByteSpan blocks, TByteSpan chain);

  // The two halves of cmGCM, for the ciphers that support it: XORing a message with its key stream,
  // and the tag over its additional data and ciphertext.
  virtual bool SupportsGCM() const { return false; }
  virtual void ApplyMessageStream(TByteSpan data);
  virtual TTag AuthenticateMessage(TByteView aad, TByteView ciphertext);
  // Both in turn on a message to encrypt, or in one pass where the cipher can.
  virtual TTag SealMessage(TByteView aad, TByteSpan data);

  void RequireKey() const;

  // For a class that builds its key schedule outside SetKey.
  void FinishKeySetup();

  TBlock iv_;

 private:
  // Blocks are handed to the cipher this many bytes at a time where they are independent.
  static constexpr size_t kBatchSize = 512;

  bool IsStreamCipher() const { return GetIVSize() == 1; }
  TByteSpan Feedback() { return {feedback_.data(), BlockSize()}; }
  TByteSpan RequireWholeBlocks(TByteSpan data) const;
  void EncodeChained(TByteSpan data);
  void DecodeChained(TByteSpan data);
  void ChainPartialBlock(TByteSpan tail);
  void EncodeMessage(TByteSpan data);
  void DecodeMessage(TByteSpan data);

  TCipherTraits traits_;
  size_t key_size_;
  bool key_initialized_ = false;
  TCipherMode mode_ = cmCBC;
  void (TSymmetricAlgorithm::*transform_)(TByteSpan) = nullptr;
  TBlock feedback_;
  TSecret<TTag> tag_;
  std::optional<TTag> expected_tag_;
  TBytes aad_;
};

// Stands for a cipher class where one is chosen at run time: `CipherClassOf<TCipher_Rijndael>`.
using TCipherClass = std::unique_ptr<TSymmetricAlgorithm> (*)();

template <class Cipher>
std::unique_ptr<TSymmetricAlgorithm> CipherClassOf() {
  return std::make_unique<Cipher>();
}

}  // namespace xelvantis
