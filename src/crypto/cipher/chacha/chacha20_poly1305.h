#pragma once

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// ChaCha20 and Poly1305 (RFC 8439) with a 32-byte key: the AEAD in cmGCM, the bare stream from
// block 0 in cmCTR. Having no invertible block function, it throws in the other modes.
class TCipher_Chacha20Poly1305 final : public TSymmetricAlgorithm {
 public:
  TCipher_Chacha20Poly1305();

  // Takes the first 12 bytes as the nonce and goes back to block 0. Throws for fewer.
  void SetIVRange(TByteView iv) override;

  // Skips one block of the key stream.
  void IncrementCounter() override;

  // Keyed by block 0. In cmGCM, the AEAD's tag with `data` as the ciphertext; otherwise plain
  // Poly1305 of `data`, as SSH uses it, after which the key stream stands at block 1.
  TTag ComputeTag(TByteView data) override;

 private:
  void InitKey(TByteView key) override;
  void WipeKey() override { key_.Clear(); }
  void EncryptBlocks(TByteSpan blocks) override;
  void DecryptBlocks(TByteSpan blocks) override { EncryptBlocks(blocks); }
  void ApplyCounterStream(TByteSpan data) override;

  bool SupportsGCM() const override { return true; }
  void ApplyMessageStream(TByteSpan data) override { ApplyStream(1, data); }
  TTag AuthenticateMessage(TByteView aad, TByteView ciphertext) override;
  TTag SealMessage(TByteView aad, TByteSpan data) override;

  // The block function's input for the key stream from `first_block` on.
  TSecret<std::array<uint32_t, 16>> StreamInput(uint32_t first_block) const;
  void ApplyStream(uint32_t first_block, TByteSpan data) const;
  TSecret<std::array<uint8_t, 32>> AuthenticatorKey() const;

  // The IV holds the nonce and, after it, the number of the next block of cmCTR.
  uint32_t Counter() const;
  void SetCounter(uint32_t block);

  TSecret<std::array<uint32_t, 8>> key_;
};

}  // namespace xelvantis
