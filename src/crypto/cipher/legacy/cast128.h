#pragma once

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// CAST-128 (RFC 2144), with keys of 5 to 16 bytes.
class TCipher_Cast128 final : public TSymmetricAlgorithm {
 public:
  TCipher_Cast128();

 private:
  static constexpr size_t kMaxRounds = 16;

  void InitKey(TByteView key) override;
  void WipeKey() override { subkeys_.Clear(); }
  void EncryptBlocks(TByteSpan blocks) override { Transform(blocks, /*decrypt=*/false); }
  void DecryptBlocks(TByteSpan blocks) override { Transform(blocks, /*decrypt=*/true); }
  void EncryptChain(TByteSpan blocks, TByteSpan chain) override {
    Transform(blocks, /*decrypt=*/false, chain);
  }
  // With a `chain`, CBC encryption.
  void Transform(TByteSpan blocks, bool decrypt, TByteSpan chain = {}) const;
  uint32_t Mix(size_t round, uint32_t half) const;

  size_t rounds_ = kMaxRounds;
  TSecret<std::array<uint32_t, 2 * kMaxRounds>> subkeys_;  // The masks, then the rotations.
};

}  // namespace xelvantis
