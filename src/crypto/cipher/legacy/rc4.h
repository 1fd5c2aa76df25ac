#pragma once

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// RC4, with keys of 5 to 256 bytes. In cmECB it is the plain stream, of any length and continued
// across calls; the other modes treat it as a cipher with 32-byte blocks.
class TCipher_RC4 final : public TSymmetricAlgorithm {
 public:
  TCipher_RC4() : TSymmetricAlgorithm({"TCipher_RC4", 32, {40, 2048, 8}}) {}

  size_t GetIVSize() const override { return 1; }

  // Restarts the key stream too.
  void ResetIV() override;

 private:
  struct TState {
    // Bytes held in words, which the processor loads and stores without merging.
    std::array<uint32_t, 256> Permutation;
    uint8_t I, J;
  };

  void InitKey(TByteView key) override;
  void WipeKey() override;
  void EncryptBlocks(TByteSpan data) override;
  void DecryptBlocks(TByteSpan data) override { EncryptBlocks(data); }

  TSecret<TState> start_;
  TSecret<TState> state_;
};

}  // namespace xelvantis
