/*
 * Connects the AES rounds and GHASH to the symmetric cipher base class. A key yields both the
 * round keys and the GHASH key; the IV then yields the counter blocks for GCM. Sealing and
 * authenticating both end in TagOf, which masks the hash with the encrypted first counter block.
 */
#include "crypto/cipher/aes/aes.h"

#include "crypto/byte_utils.h"
#include "crypto/error.h"

namespace xelvantis {

TCipher_Rijndael::TCipher_Rijndael()
    : TSymmetricAlgorithm({"TCipher_Rijndael", kAesBlockSize, {128, 256, 64}}) {}

void TCipher_Rijndael::InitKey(TByteView key) {
  // The schedule must come first, since the GHASH key is made from a block encrypted with it.
  AesExpandKey(key, schedule_);
  TSecret<TAesBlock> subkey;
  AesEncrypt(schedule_, subkey);
  GHashExpandKey(subkey, hash_key_);
}

void TCipher_Rijndael::WipeKey() {
  schedule_.Clear();
  hash_key_.Clear();
}

void TCipher_Rijndael::SetIVRange(TByteView iv) {
  const bool hashed = GetMode() == cmGCM && iv.size() != kAesCounterOffset;
  if (hashed) {
    if (iv.empty() || iv.size() > kAesBlockSize) throw Exception(scconsts::sinvalidiv);
    // Hashing the nonce uses the GHASH key, which exists only once a cipher key is set.
    RequireKey();
    CopyToStart(GHash(hash_key_, {}, iv), iv_);
  } else {
    TSymmetricAlgorithm::SetIVRange(iv);
  }
  // Set after the steps that can throw, so a rejected IV leaves the flag as it was.
  iv_is_hashed_ = hashed;
}

void TCipher_Rijndael::ClearIV() {
  TSymmetricAlgorithm::ClearIV();
  iv_is_hashed_ = false;
}

TAesBlock TCipher_Rijndael::FirstCounterBlock() const {
  auto block = Load<TAesBlock>(iv_.data());
  // A 12-byte nonce is followed by the number 1, while a hashed one already fills the whole block.
  if (!iv_is_hashed_) PutIntBE(1, &block[kAesCounterOffset]);
  return block;
}

TAesBlock TCipher_Rijndael::MessageCounterBlock() const {
  TAesBlock counter = FirstCounterBlock();
  PutIntBE(GetIntBE(&counter[kAesCounterOffset]) + 1, &counter[kAesCounterOffset]);
  return counter;
}

void TCipher_Rijndael::EncryptChain(TByteSpan blocks, TByteSpan chain) {
  TSecret<TAesBlock> block = Load<TAesBlock>(chain.data());
  AesEncryptChain(schedule_, block, blocks);
  CopyToStart(block, chain);
}

void TCipher_Rijndael::DecryptChain(TByteSpan blocks, TByteSpan chain) {
  TSecret<TAesBlock> block = Load<TAesBlock>(chain.data());
  AesDecryptChain(schedule_, block, blocks);
  CopyToStart(block, chain);
}

// The whole IV counts up here, big-endian, but GCM's path counts only its last four bytes: it
// serves every message whose blocks leave those bytes short of wrapping.
void TCipher_Rijndael::ApplyCounterStream(TByteSpan data) {
  const uint64_t blocks = (data.size() + kAesBlockSize - 1) / kAesBlockSize;
  // With the last four bytes at 0xFFFFFFFF, one block still passes, as the sum is exactly 2^32,
  // but two go to the base class.
  if (uint64_t{GetIntBE(&iv_[kAesCounterOffset])} + blocks > uint64_t{1} << 32) {
    return TSymmetricAlgorithm::ApplyCounterStream(data);
  }
  AesApplyCounter(schedule_, Load<TAesBlock>(iv_.data()), data);
  uint8_t* low = &iv_[kAesBlockSize / 2];
  const uint64_t advanced = GetInt64BE(low) + blocks;
  // A sum smaller than what was added means that the low half wrapped, so one is carried into the
  // high half. The IV is then the next unused counter, a partial block counting as a whole one.
  if (advanced < blocks) PutInt64BE(GetInt64BE(&iv_[0]) + 1, &iv_[0]);
  PutInt64BE(advanced, low);
}

void TCipher_Rijndael::ApplyMessageStream(TByteSpan data) {
  AesApplyCounter(schedule_, MessageCounterBlock(), data);
}

TSymmetricAlgorithm::TTag TCipher_Rijndael::TagOf(const TGHashBlock& hash) const {
  TTag tag = FirstCounterBlock();
  AesEncrypt(schedule_, tag);
  XorBuffers(tag, hash);
  return tag;
}

TSymmetricAlgorithm::TTag TCipher_Rijndael::AuthenticateMessage(TByteView aad,
                                                                TByteView ciphertext) {
  return TagOf(GHash(hash_key_, aad, ciphertext));
}

// The ciphertext is hashed as it is made, while it is still in the cache.
TSymmetricAlgorithm::TTag TCipher_Rijndael::SealMessage(TByteView aad, TByteSpan data) {
  TGHashSum sum = GHashAbsorb(hash_key_, 0, aad);
  // Encrypts in place and adds the ciphertext to `sum`, which must already hold the AAD.
  AesSealCounter(schedule_, MessageCounterBlock(), data, hash_key_, sum);
  return TagOf(GHashFinish(hash_key_, sum, aad.size(), data.size()));
}

}  // namespace xelvantis
