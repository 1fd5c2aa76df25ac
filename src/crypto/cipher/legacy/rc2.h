#pragma once

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// RC2 (RFC 2268), with keys of 1 to 128 bytes.
class TCipher_RC2 final : public TSymmetricAlgorithm {
 public:
  TCipher_RC2();

  // The strength to which the next SetKey limits its key: up to 1024, or 0 for that key's length.
  size_t EffectiveKeyBits = 0;

 private:
  void InitKey(TByteView key) override;
  void WipeKey() override { expanded_key_.Clear(); }
  void EncryptBlocks(TByteSpan blocks) override;
  void DecryptBlocks(TByteSpan blocks) override;

  // One of the expanded key's 64 words; only the low six bits of `index` count.
  uint16_t KeyWord(unsigned index) const {
    return LoadLE<uint16_t>(&expanded_key_[index % 64 * 2]);
  }

  TSecret<std::array<uint8_t, 128>> expanded_key_;
};

}  // namespace xelvantis
