/*
 * Computes GHASH over additional data and a message, with a 128-bit running sum as the only state
 * carried between steps. GHashExpandKey must fill the key first, since both ways of multiplying
 * read their tables from it. Input is then cut into whole blocks, a short tail is padded, and one
 * dispatcher picks carry-less multiplication or tables; finishing absorbs the lengths.
 */
#include "crypto/cipher/aes/ghash.h"

#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/ghash_groups.h"
#include "crypto/cpu.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis {
namespace {

using TElement = TGHashKey::TElement;

constexpr size_t kBlockSize = sizeof(TGHashBlock);

// What x^128 equals in the field: 1 + x + x^2 + x^7.
constexpr TElement kWrapAround = TElement{0xe1} << 120;

// The lowest bit is the coefficient of x^127, so a right shift multiplies by x. The bit shifted
// out becomes a mask of all ones or zeros that adds the wrap-around without a branch.
constexpr TElement TimesX(TElement value) { return (value >> 1) ^ (-(value & 1) & kWrapAround); }

// Inverts TimesX: the top bit is set only if that wrapped, so the wrap-around is taken off and the
// lost low bit restored.
constexpr TElement DividedByX(TElement value) {
  return (value << 1) ^ (-(value >> 127) & (kWrapAround << 1 | 1));
}

// What the four bits that fall out of a multiplication by x^4 wrap around to.
constexpr auto kNibbleWrapAround = [] {
  std::array<TElement, 16> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = TimesX(TimesX(TimesX(TimesX(i))));
  return table;
}();

TElement LoadElement(const uint8_t* block) {
  return TElement{GetInt64BE(block)} << 64 | GetInt64BE(block + 8);
}

TElement MultiplyWithTables(const TGHashKey& key, TElement value) {
  TElement product = 0;
  // Horner's rule from the lowest nibble, which holds the highest powers of x: the product moves
  // up by x^4 before each next multiple is added.
  for (int nibble = 0; nibble < 32; ++nibble, value >>= 4) {
    product = (product >> 4) ^ kNibbleWrapAround[product & 15] ^ key.NibbleMultiples[value & 15];
  }
  return product;
}

#ifdef __x86_64__
[[gnu::target("pclmul,sse4.1")]] TElement AbsorbWithCpu(const TGHashKey& key, TElement start,
                                                        TByteView blocks) {
  constexpr size_t kGroupSize = sizeof(key.Powers);
  auto sum = reinterpret_cast<__m128i>(start);
  for (; blocks.size() >= kGroupSize; blocks = blocks.subspan(kGroupSize)) {
    sum = GHashAbsorbGroup(key, sum, blocks.data(), kGroupSize / kBlockSize);
  }
  if (!blocks.empty()) {
    sum = GHashAbsorbGroup(key, sum, blocks.data(), blocks.size() / kBlockSize);
  }
  return reinterpret_cast<TElement>(sum);
}
#endif

// Takes whole blocks only; both branches yield the same sum.
TElement AbsorbBlocks(const TGHashKey& key, TElement sum, TByteView blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) return AbsorbWithCpu(key, sum, blocks);
#endif
  for (; !blocks.empty(); blocks = blocks.subspan(kBlockSize)) {
    sum = MultiplyWithTables(key, sum ^ LoadElement(blocks.data()));
  }
  return sum;
}

TElement AbsorbPadded(const TGHashKey& key, TElement sum, TByteView data) {
  const TByteView tail = data.last(data.size() % kBlockSize);
  sum = AbsorbBlocks(key, sum, data.first(data.size() - tail.size()));
  // Absorbing a block of zeros here would multiply the sum by H once more and change the hash.
  if (tail.empty()) return sum;
  TGHashBlock padded{};
  CopyToStart(tail, padded);
  return AbsorbBlocks(key, sum, padded);
}

TGHashBlock MakeBlock(uint64_t high, uint64_t low) {
  TGHashBlock block;
  PutInt64BE(high, &block[0]);
  PutInt64BE(low, &block[8]);
  return block;
}

}  // namespace

void GHashExpandKey(const TGHashBlock& subkey, TGHashKey& key) {
  TElement power = LoadElement(subkey.data());

  key.NibbleMultiples = {};
  TElement multiple = power;
  for (size_t bit = 8; bit != 0; bit >>= 1, multiple = TimesX(multiple)) {
    for (size_t i = 0; i < key.NibbleMultiples.size(); ++i) {
      // Bit 8 stands for x^0, so entry 10 (8 + 2) becomes H ^ x^2 * H.
      if (i & bit) key.NibbleMultiples[i] ^= multiple;
    }
  }

  // Absorbing a block of zeros multiplies by H, which needs only the last power.
  for (size_t i = key.Powers.size(); i-- > 0;) {
    // Index 7 gets H, index 6 H^2, down to H^8 at 0. Both forms must be stored before the call
    // below, which may read them to make the next power.
    key.Powers[i] = DividedByX(power);
    key.FoldedPowers[i] = static_cast<uint64_t>(key.Powers[i] ^ key.Powers[i] >> 64);
    power = AbsorbBlocks(key, power, TGHashBlock{});
  }
}

TGHashBlock GHash(const TGHashKey& key, TByteView aad, TByteView data) {
  return GHashFinish(key, AbsorbPadded(key, AbsorbPadded(key, 0, aad), data), aad.size(),
                     data.size());
}

TGHashSum GHashAbsorb(const TGHashKey& key, TGHashSum sum, TByteView data) {
  return AbsorbPadded(key, sum, data);
}

TGHashBlock GHashFinish(const TGHashKey& key, TGHashSum sum, size_t aad_size, size_t data_size) {
  // Lengths are hashed in bits: 20 bytes count as 160.
  sum = AbsorbBlocks(key, sum, MakeBlock(aad_size * 8, data_size * 8));
  return MakeBlock(sum >> 64, sum);
}

}  // namespace xelvantis
