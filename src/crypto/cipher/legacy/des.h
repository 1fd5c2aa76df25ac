#pragma once

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// DES (FIPS 46-3). The parity bits of its 8-byte key are ignored.
class TCipher_1DES : public TSymmetricAlgorithm {
 public:
  TCipher_1DES() : TCipher_1DES("TCipher_1DES", {64, 64, 0}, 1) {}

 protected:
  // Encrypts, decrypts and encrypts in turn, `passes` times, each with the key's next eight bytes.
  TCipher_1DES(std::string_view class_name, const TKeySizes& key_sizes, size_t passes);

 private:
  static constexpr size_t kRounds = 16;
  static constexpr size_t kMaxPasses = 3;

  void InitKey(TByteView key) final;
  void WipeKey() final { round_keys_.Clear(); }
  void EncryptBlocks(TByteSpan blocks) final { Transform(blocks, /*decrypt=*/false); }
  void DecryptBlocks(TByteSpan blocks) final { Transform(blocks, /*decrypt=*/true); }
  void EncryptChain(TByteSpan blocks, TByteSpan chain) final {
    Transform(blocks, /*decrypt=*/false, chain);
  }
  // With a `chain`, CBC encryption.
  void Transform(TByteSpan blocks, bool decrypt, TByteSpan chain = {}) const;

  size_t passes_;
  TSecret<std::array<uint64_t, kMaxPasses * kRounds>> round_keys_;  // In the order of encryption.
};

// Triple DES (NIST SP 800-67) with a key of K1 K2 K3, or of K1 K2 with K1 again as K3.
class TCipher_3DES final : public TCipher_1DES {
 public:
  TCipher_3DES() : TCipher_1DES("TCipher_3DES", {128, 192, 64}, 3) {}
};

}  // namespace xelvantis
