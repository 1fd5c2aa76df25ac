/*
 * Drives a block or stream cipher through ECB, CBC, CTR and GCM, in place. Encode and Decode check
 * that a key is set, then branch on mode_ to helpers that end in the virtual cipher operations of
 * the derived class. Two blocks carry state between calls: feedback_ is the CBC chain, while iv_
 * is both the starting value and the running CTR counter. Setting a key clears both, so the IV has
 * to follow the key.
 */
#include "crypto/cipher/symmetric_algorithm.h"

#include <algorithm>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "crypto/random/system_random.h"

namespace xelvantis {

bool TSymmetricAlgorithm::IsValidKeySize(size_t bits) const {
  const auto [min, max, skip] = KeySizes();
  // The test against min comes first, so that bits - min cannot wrap. With {40, 128, 8}, 128
  // passes as 88 % 8 is 0, and 44 fails.
  return skip == 0 ? bits == min : bits >= min && bits <= max && (bits - min) % skip == 0;
}

void TSymmetricAlgorithm::SetMode(TCipherMode mode) {
  if (mode == cmGCM && !SupportsGCM()) throw Exception(scconsts::sgcmcannotbeused);
  mode_ = mode;
}

void TSymmetricAlgorithm::SetKey(TByteView key) {
  // The old key goes before the new one is checked, and key_initialized_ turns true only after
  // InitKey returns. A failure in between leaves RequireKey throwing.
  ClearKey();
  if (!IsValidKeySize(key.size() * 8)) {
    throw Exception(Format(scconsts::sinvalidkeysize, traits_.ClassName, KeySizes().MinSize / 8,
                           KeySizes().MaxSize / 8));
  }
  key_size_ = key.size();
  InitKey(key);
  FinishKeySetup();
}

void TSymmetricAlgorithm::FinishKeySetup() {
  feedback_ = iv_;
  key_initialized_ = true;
}

void TSymmetricAlgorithm::GenerateKey() {
  TSecretBytes key(key_size_);
  FillRandom(key);
  SetKey(key);
}

void TSymmetricAlgorithm::ClearKey() {
  key_initialized_ = false;
  WipeKey();
  ClearIV();
}

void TSymmetricAlgorithm::RequireKey() const {
  if (!key_initialized_) throw Exception(Format(scconsts::snotinitialized, traits_.ClassName));
}

void TSymmetricAlgorithm::SetIV(TByteView iv) {
  if (!iv.empty()) SetIVRange(iv);
}

void TSymmetricAlgorithm::SetIVRange(TByteView iv) {
  if (iv.empty() && IsStreamCipher()) return;
  if (iv.empty() || iv.size() > BlockSize()) throw Exception(scconsts::sinvalidiv);
  // A shorter IV leaves the later bytes of iv_ as they were, including what cmCTR has counted up
  // there.
  CopyToStart(iv, iv_);
  feedback_ = iv_;
}

void TSymmetricAlgorithm::GenerateIV() { SetIV(RandomBytes(BlockSize())); }

void TSymmetricAlgorithm::ClearIV() {
  iv_.Clear();
  feedback_.Clear();
  tag_.Clear();
}

void TSymmetricAlgorithm::IncrementCounter() {
  // Counts big-endian over the whole block: a last byte of ff becomes 00 and carries into the one
  // before. A block of all ff wraps to zero.
  for (size_t i = BlockSize(); i-- > 0;) {
    if (++iv_[i] != 0) break;
  }
}

void TSymmetricAlgorithm::IncrementInvocationCounter() {
  uint8_t* counter = &iv_[4];
  PutInt64BE(GetInt64BE(counter) + 1, counter);
}

void TSymmetricAlgorithm::SetAADRange(TByteView data, size_t offset, size_t count) {
  SetAAD(RangeOf(data, offset, count));
}

void TSymmetricAlgorithm::SetTag(TByteView tag) {
  // A tag of the wrong size also drops the previous one, so the next cmGCM Decode fails instead of
  // matching an old tag.
  expected_tag_.reset();
  if (tag.size() == kTagSize) expected_tag_ = Load<TTag>(tag.data());
}

TSymmetricAlgorithm::TTag TSymmetricAlgorithm::GetTag() const {
  if (mode_ != cmGCM) throw Exception(scconsts::sgcmmodemustbeused);
  return tag_;
}

TSymmetricAlgorithm::TTag TSymmetricAlgorithm::ComputeTag(TByteView data) {
  RequireKey();
  return tag_ = AuthenticateMessage(aad_, data);
}

void TSymmetricAlgorithm::Encode(TByteSpan data) {
  RequireKey();
  switch (mode_) {
    case cmECB: return EncryptBlocks(RequireWholeBlocks(data));
    case cmCBC: return EncodeChained(data);
    case cmCTR: return ApplyCounterStream(data);
    case cmGCM: return EncodeMessage(data);
  }
}

void TSymmetricAlgorithm::Decode(TByteSpan data) {
  RequireKey();
  switch (mode_) {
    case cmECB: return DecryptBlocks(RequireWholeBlocks(data));
    case cmCBC: return DecodeChained(data);
    case cmCTR: return ApplyCounterStream(data);
    case cmGCM: return DecodeMessage(data);
  }
}

void TSymmetricAlgorithm::EncodeBuffer(TByteView source, TByteSpan dest) {
  // CopyToStart returns the part of `dest` that it filled, so bytes beyond the length of `source`
  // are not encrypted.
  Encode(CopyToStart(source, dest));
}

void TSymmetricAlgorithm::DecodeBuffer(TByteView source, TByteSpan dest) {
  Decode(CopyToStart(source, dest));
}

void TSymmetricAlgorithm::EncodeAndResetIV(TByteSpan data) {
  Encode(data);
  ResetIV();
}

ICryptoTransform& TSymmetricAlgorithm::CreateEncryptor() {
  // The direction is held by the object itself, so the latest Create call decides for every
  // reference handed out before.
  transform_ = &TSymmetricAlgorithm::Encode;
  return *this;
}

ICryptoTransform& TSymmetricAlgorithm::CreateDecryptor() {
  transform_ = &TSymmetricAlgorithm::Decode;
  return *this;
}

void TSymmetricAlgorithm::TransformBuffer(TByteSpan data) {
  if (!transform_) throw EScError(seInvalidOperation);
  (this->*transform_)(data);
}

size_t TSymmetricAlgorithm::TransformBlock(TByteView input, TByteSpan output) {
  TransformBuffer(CopyToStart(input, output));
  return input.size();
}

TByteSpan TSymmetricAlgorithm::RequireWholeBlocks(TByteSpan data) const {
  if (data.size() % BlockSize() != 0 && !IsStreamCipher())
    throw Exception(scconsts::sinvalidlength);
  return data;
}

void TSymmetricAlgorithm::EncodeChained(TByteSpan data) {
  // With 8-byte blocks, 20 bytes split into 16 for the chain and a tail of 4.
  const size_t whole = data.size() / BlockSize() * BlockSize();
  if (whole != 0) EncryptChain(data.first(whole), Feedback());
  ChainPartialBlock(data.subspan(whole));
}

void TSymmetricAlgorithm::DecodeChained(TByteSpan data) {
  const size_t whole = data.size() / BlockSize() * BlockSize();
  if (whole != 0) DecryptChain(data.first(whole), Feedback());
  ChainPartialBlock(data.subspan(whole));
}

void TSymmetricAlgorithm::EncryptChain(TByteSpan blocks, TByteSpan chain) {
  const size_t block_size = BlockSize();
  // The serial chain of the 8-byte ciphers, in one word, spends nothing around them.
  if (block_size == sizeof(uint64_t)) {
    const TByteSpan word = chain.first(sizeof(uint64_t));
    for (; !blocks.empty(); blocks = blocks.subspan(sizeof(uint64_t))) {
      // XOR works bit by bit, so the words can stay in the machine's own byte order. The chain
      // block doubles as the work area and ends up holding the last ciphertext block.
      Store(word.data(), Load<uint64_t>(word.data()) ^ Load<uint64_t>(blocks.data()));
      EncryptBlocks(word);
      Store(blocks.data(), Load<uint64_t>(word.data()));
    }
    return;
  }
  chain = chain.first(block_size);
  for (; !blocks.empty(); blocks = blocks.subspan(block_size)) {
    XorBuffers(chain, blocks.first(block_size));
    EncryptBlocks(chain);
    CopyToStart(chain, blocks);
  }
}

void TSymmetricAlgorithm::DecryptChain(TByteSpan blocks, TByteSpan chain) {
  const size_t block_size = BlockSize();
  chain = chain.first(block_size);
  // Decrypting in place destroys the ciphertext that the following blocks still need, hence this
  // copy. The block size must divide kBatchSize, or a batch would end inside a block.
  std::array<uint8_t, kBatchSize> saved;
  while (!blocks.empty()) {
    const TByteSpan batch = blocks.first(std::min(kBatchSize, blocks.size()));
    const TByteView ciphertext = CopyToStart(batch, saved);
    DecryptBlocks(batch);
    // For a batch of 24 bytes in 8-byte blocks, bytes 0 to 7 take the chain, bytes 8 to 23 take
    // saved bytes 0 to 15, and saved bytes 16 to 23 become the next chain.
    XorBuffers(batch, chain);
    XorBuffers(batch.subspan(block_size), ciphertext.first(batch.size() - block_size));
    CopyToStart(ciphertext.last(block_size), chain);
    blocks = blocks.subspan(batch.size());
  }
}

// The same in both directions. Stored field values depend on this rule.
void TSymmetricAlgorithm::ChainPartialBlock(TByteSpan tail) {
  // Without this return, data of whole blocks would change the chain a second time.
  if (tail.empty()) return;
  TBlock mask = feedback_;
  // Decoding encrypts here too, since both directions need the same mask.
  EncryptBlocks({mask.data(), IsStreamCipher() ? tail.size() : BlockSize()});
  XorBuffers(tail, {mask.data(), tail.size()});
  // Where the mask was not encrypted it still equals the chain, so those bytes become zero: a
  // 5-byte tail under RC4 clears bytes 5 to 31.
  XorBuffers(feedback_, mask);
}

void TSymmetricAlgorithm::ApplyCounterStream(TByteSpan data) {
  TSecret<std::array<uint8_t, kBatchSize>> stream;
  while (!data.empty()) {
    const size_t count = std::min(kBatchSize, data.size());
    size_t filled = 0;
    // Rounds up to whole blocks: 20 bytes with 16-byte blocks use two counter values, and the next
    // call starts at the third. The counter is iv_ itself, so the base ResetIV does not rewind it.
    for (; filled < count; filled += BlockSize()) {
      std::copy_n(iv_.begin(), BlockSize(), stream.begin() + filled);
      IncrementCounter();
    }
    EncryptBlocks({stream.data(), filled});
    XorBuffers(data, {stream.data(), count});
    data = data.subspan(count);
  }
}

void TSymmetricAlgorithm::EncodeMessage(TByteSpan data) { tag_ = SealMessage(aad_, data); }

TSymmetricAlgorithm::TTag TSymmetricAlgorithm::SealMessage(TByteView aad, TByteSpan data) {
  // The tag covers the ciphertext, so encryption has to come first.
  ApplyMessageStream(data);
  return AuthenticateMessage(aad, data);
}

// The tag is checked first, so forged data is never decrypted.
void TSymmetricAlgorithm::DecodeMessage(TByteSpan data) {
  tag_ = AuthenticateMessage(aad_, data);
  // With no expected tag set, decoding fails just as with a wrong one. The expected tag is not
  // used up, so each message needs its own SetTag.
  if (!expected_tag_ || !ConstantTimeEquals(tag_, *expected_tag_)) {
    std::fill(data.begin(), data.end(), 0);
    throw EScError(seInvalidEncData);
  }
  ApplyMessageStream(data);
}

// A cipher that supports cmGCM must override this and AuthenticateMessage. SetMode keeps the
// others out of that mode, but ComputeTag checks no mode and reaches the throw below.
void TSymmetricAlgorithm::ApplyMessageStream(TByteSpan) {
  throw Exception(scconsts::sgcmcannotbeused);
}

TSymmetricAlgorithm::TTag TSymmetricAlgorithm::AuthenticateMessage(TByteView, TByteView) {
  throw Exception(scconsts::sgcmcannotbeused);
}

}  // namespace xelvantis
