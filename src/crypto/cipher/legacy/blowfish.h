#pragma once

#include <bit>

#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

struct TBlowfishTables {
  std::array<uint32_t, 18> P;
  std::array<std::array<uint32_t, 256>, 4> S;
};

// Blowfish, with keys of 4 to 56 bytes. The halves of a block are big-endian.
class TCipher_Blowfish : public TSymmetricAlgorithm {
 public:
  TCipher_Blowfish() : TCipher_Blowfish("TCipher_Blowfish", std::endian::big) {}

 protected:
  TCipher_Blowfish(std::string_view class_name, std::endian word_order);

  void LoadInitialTables();

  // Mixes `key` into P, then refills all tables by encrypting a running block, into which the salt,
  // if any, is mixed.
  void ExpandKey(TByteView key, TByteView salt);

  void EncryptBlocks(TByteSpan blocks) final;

 private:
  void InitKey(TByteView key) final;
  void WipeKey() final { tables_.Clear(); }
  void DecryptBlocks(TByteSpan blocks) final;
  void EncryptChain(TByteSpan blocks, TByteSpan chain) final;

  std::endian word_order_;
  TSecret<TBlowfishTables> tables_;
};

// Blowfish with little-endian halves, and the key-expansion steps from which bcrypt is built. Their
// keys may have any length but 0.
class TCipher_BlowfishLE final : public TCipher_Blowfish {
 public:
  TCipher_BlowfishLE() : TCipher_Blowfish("TCipher_BlowfishLE", std::endian::little) {}

  // Mixes `key` into the schedule that is in place.
  void Expand0State(TByteView key);

  // The same with a salt, a non-empty multiple of four bytes. Starts a schedule when there is none.
  void ExpandState(TByteView key, TByteView salt);
};

}  // namespace xelvantis
