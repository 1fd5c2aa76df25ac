/*
 * Runs 64-bit blocks through sixteen Feistel rounds whose tables, P and S, are themselves made
 * from the key. Setting a key loads the initial tables, mixes the key into P, and then overwrites
 * P and S with the output of the same rounds. The block methods only read these tables, so a
 * schedule must be in place before they run.
 */
#include "crypto/cipher/legacy/blowfish.h"

#include "crypto/cipher/legacy/tables/blowfish_tables.h"
#include "crypto/cipher/legacy/word_pairs.h"
#include "crypto/error.h"

namespace xelvantis {
namespace {

constexpr int kRounds = 16;

// Reads big-endian words from bytes that repeat for ever; zeros from none.
class TCyclicWords {
 public:
  explicit TCyclicWords(TByteView bytes) : bytes_(bytes) {}

  uint32_t Next() {
    if (bytes_.empty()) return 0;
    uint32_t word = 0;
    for (size_t i = 0; i < sizeof(word); ++i) {
      // The position carries over between calls, so the bytes a, b, c give the words abca, bcab,
      // cabc.
      word = word << 8 | bytes_[position_];
      if (++position_ == bytes_.size()) position_ = 0;
    }
    return word;
  }

 private:
  TByteView bytes_;
  size_t position_ = 0;
};

// Decryption is encryption with P taken backwards.
template <bool Decrypt>
void RunRounds(const TBlowfishTables& tables, uint32_t& left, uint32_t& right) {
  const auto& s = tables.S;
  const auto p = [&](int i) { return tables.P[Decrypt ? kRounds + 1 - i : i]; };
  const auto mix = [&](uint32_t x) {
    return ((s[0][x >> 24] + s[1][x >> 16 & 0xff]) ^ s[2][x >> 8 & 0xff]) + s[3][x & 0xff];
  };
  uint32_t a = left ^ p(0), b = right;
  for (int round = 1; round <= kRounds; round += 2) {
    b ^= mix(a) ^ p(round);
    a ^= mix(b) ^ p(round + 1);
  }
  // Each pass does two rounds without swapping the halves, so they are stored crosswise here.
  left = b ^ p(kRounds + 1);
  right = a;
}

}  // namespace

TCipher_Blowfish::TCipher_Blowfish(std::string_view class_name, std::endian word_order)
    : TSymmetricAlgorithm({class_name, kWordPairSize, {32, 448, 8}}), word_order_(word_order) {}

void TCipher_Blowfish::LoadInitialTables() { tables_ = kBlowfishInitialTables; }

void TCipher_Blowfish::InitKey(TByteView key) {
  LoadInitialTables();
  ExpandKey(key, {});
}

void TCipher_Blowfish::ExpandKey(TByteView key, TByteView salt) {
  TCyclicWords key_words(key), salt_words(salt);
  // P takes 18 words, 72 bytes: a 56-byte key starts again for the last 16, and bytes beyond 72
  // have no effect.
  for (uint32_t& word : tables_.P) word ^= key_words.Next();

  uint32_t left = 0, right = 0;
  const auto refill = [&](std::span<uint32_t> table) {
    for (size_t i = 0; i < table.size(); i += 2) {
      left ^= salt_words.Next();
      right ^= salt_words.Next();
      // Each encryption uses the entries just written, so the order of the refills matters. The
      // running block and the salt's position carry on from P into S.
      RunRounds<false>(tables_, left, right);
      table[i] = left;
      table[i + 1] = right;
    }
  };
  refill(tables_.P);
  for (auto& box : tables_.S) refill(box);
}

void TCipher_Blowfish::EncryptBlocks(TByteSpan blocks) {
  TransformWordPairs(blocks, word_order_, [&](uint32_t& left, uint32_t& right) {
    RunRounds<false>(tables_, left, right);
  });
}

void TCipher_Blowfish::EncryptChain(TByteSpan blocks, TByteSpan chain) {
  TransformWordPairs(
      blocks, word_order_,
      [&](uint32_t& left, uint32_t& right) { RunRounds<false>(tables_, left, right); }, chain);
}

void TCipher_Blowfish::DecryptBlocks(TByteSpan blocks) {
  TransformWordPairs(blocks, word_order_, [&](uint32_t& left, uint32_t& right) {
    RunRounds<true>(tables_, left, right);
  });
}

void TCipher_BlowfishLE::Expand0State(TByteView key) {
  if (key.empty()) throw Exception(ErrorMessage(seInvalidInputArgs));
  RequireKey();
  ExpandKey(key, {});
}

void TCipher_BlowfishLE::ExpandState(TByteView key, TByteView salt) {
  if (key.empty()) throw Exception(ErrorMessage(seInvalidInputArgs));
  if (salt.empty() || salt.size() % sizeof(uint32_t) != 0) throw Exception(scconsts::sinvalidiv);
  if (KeyInitialized()) return ExpandKey(key, salt);
  LoadInitialTables();
  ExpandKey(key, salt);
  // Encrypts a block of the IV in place, which needs the finished tables.
  EncryptBlocks({iv_.data(), BlockSize()});
  FinishKeySetup();
}

}  // namespace xelvantis
