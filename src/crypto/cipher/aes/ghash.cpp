#include "crypto/cipher/aes/ghash.h"

#include "crypto/byte_utils.h"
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

constexpr TElement TimesX(TElement value) { return (value >> 1) ^ (-(value & 1) & kWrapAround); }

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
  for (int nibble = 0; nibble < 32; ++nibble, value >>= 4) {
    product = (product >> 4) ^ kNibbleWrapAround[product & 15] ^ key.NibbleMultiples[value & 15];
  }
  return product;
}

#ifdef __x86_64__
// Absorbs `count` blocks with one reduction, as (sum + B1) * H^count + ... + Bcount * H. The
// product of two bit-reversed numbers comes out multiplied by x, which the stored powers cancel.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline __m128i AbsorbGroup(
    const TGHashKey& key, __m128i sum, const uint8_t* blocks, size_t count) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i low = _mm_setzero_si128(), middle = low, high = low;
#pragma GCC unroll 8
  for (size_t i = count; i-- > 0;) {
    __m128i block = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + i * kBlockSize)), reverse);
    if (i == 0) block ^= sum;
    const __m128i power = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(&key.Powers[key.Powers.size() - count + i]));
    low ^= _mm_clmulepi64_si128(block, power, 0x00);
    middle ^= _mm_clmulepi64_si128(block, power, 0x01) ^ _mm_clmulepi64_si128(block, power, 0x10);
    high ^= _mm_clmulepi64_si128(block, power, 0x11);
  }
  // Folds the lowest 64 bits of the 256-bit product into those above them, twice.
  constexpr int kSwapHalves = 0x4e;
  const __m128i fold = _mm_cvtsi64_si128(static_cast<int64_t>(kWrapAround >> 63));
  middle ^= _mm_shuffle_epi32(low, kSwapHalves) ^ _mm_clmulepi64_si128(low, fold, 0x00);
  return high ^ _mm_shuffle_epi32(middle, kSwapHalves) ^ _mm_clmulepi64_si128(middle, fold, 0x00);
}

[[gnu::target("pclmul,sse4.1")]] TElement AbsorbWithCpu(const TGHashKey& key, TElement start,
                                                        TByteView blocks) {
  constexpr size_t kGroupSize = sizeof(key.Powers);
  auto sum = reinterpret_cast<__m128i>(start);
  for (; blocks.size() >= kGroupSize; blocks = blocks.subspan(kGroupSize)) {
    sum = AbsorbGroup(key, sum, blocks.data(), kGroupSize / kBlockSize);
  }
  if (!blocks.empty()) sum = AbsorbGroup(key, sum, blocks.data(), blocks.size() / kBlockSize);
  return reinterpret_cast<TElement>(sum);
}
#endif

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
      if (i & bit) key.NibbleMultiples[i] ^= multiple;
    }
  }

  // Absorbing a block of zeros multiplies by H, which needs only the last power.
  for (size_t i = key.Powers.size(); i-- > 0;) {
    key.Powers[i] = DividedByX(power);
    power = AbsorbBlocks(key, power, TGHashBlock{});
  }
}

TGHashBlock GHash(const TGHashKey& key, TByteView aad, TByteView data) {
  TElement sum = AbsorbPadded(key, AbsorbPadded(key, 0, aad), data);
  sum = AbsorbBlocks(key, sum, MakeBlock(aad.size() * 8, data.size() * 8));
  return MakeBlock(sum >> 64, sum);
}

}  // namespace xelvantis
