#include "crypto/cipher/legacy/des.h"

#include <utility>

#include "crypto/byte_utils.h"
#include "crypto/cipher/legacy/word_pairs.h"

namespace xelvantis {
namespace {

// The tables of FIPS 46-3. A permutation lists its source bits, counting from 1 at the top.
// clang-format off
constexpr uint8_t kKeyChoice1[] = {
    57, 49, 41, 33, 25, 17,  9,  1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27, 19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,  7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29, 21, 13,  5, 28, 20, 12,  4};
constexpr uint8_t kKeyChoice2[] = {
    14, 17, 11, 24,  1,  5,  3, 28, 15,  6, 21, 10, 23, 19, 12,  4,
    26,  8, 16,  7, 27, 20, 13,  2, 41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kKeyRotations[] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kRoundPermutation[] = {
    16,  7, 20, 21, 29, 12, 28, 17,  1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9, 19, 13, 30,  6, 22, 11,  4, 25};

// Each S-box as four rows of sixteen hexadecimal digits.
constexpr uint64_t kSBoxRows[8][4] = {
    {0xe4d12fb83a6c5907, 0x0f74e2d1a6cb9538, 0x41e8d62bfc973a50, 0xfc8249175b3ea06d},
    {0xf18e6b34972dc05a, 0x3d47f28ec01a69b5, 0x0e7ba4d158c6932f, 0xd8a13f42b67c05e9},
    {0xa09e63f51dc7b428, 0xd709346a285ecbf1, 0xd6498f30b12c5ae7, 0x1ad069874fe3b52c},
    {0x7de3069a1285bc4f, 0xd8b56f03472c1ae9, 0xa690cb7df13e5284, 0x3f06a1d8945bc72e},
    {0x2c417ab6853fd0e9, 0xeb2c47d150fa3986, 0x421bad78f9c5630e, 0xb8c71e2d6f09a453},
    {0xc1af92680d34e75b, 0xaf427c9561de0b38, 0x9ef528c3704a1db6, 0x432c95fabe17608d},
    {0x4b2ef08d3c975a61, 0xd0b7491ae35c2f86, 0x14bdc37eaf680592, 0x6bd814a7950fe23c},
    {0xd2846fb1a93e50c7, 0x1fd8a374c56b0e92, 0x7b419ce206adf358, 0x21e74a8dfc90356b}};
// clang-format on

constexpr uint64_t Permute(uint64_t value, int width, std::span<const uint8_t> source_bits) {
  uint64_t result = 0;
  for (const uint8_t bit : source_bits) result = result << 1 | (value >> (width - bit) & 1);
  return result;
}

// The output of each S-box for each 6-bit input, already in its permuted place.
constexpr auto kRoundTables = [] {
  std::array<std::array<uint32_t, 64>, 8> tables{};
  for (int box = 0; box < 8; ++box) {
    for (int input = 0; input < 64; ++input) {
      const int row = (input >> 4 & 2) | (input & 1), column = input >> 1 & 15;
      const uint64_t output = kSBoxRows[box][row] >> (60 - 4 * column) & 15;
      tables[box][input] = Permute(output << (28 - 4 * box), 32, kRoundPermutation);
    }
  }
  return tables;
}();

// S-box `box` takes the low six bits of the half rotated left by 4 * box + 5. Those are a byte of
// the half rotated by 5 (the even boxes) or by 9 (the odd ones): box 2m reads the byte that
// ShiftOf(m) brings down.
constexpr int ShiftOf(int pair) { return pair == 0 ? 0 : 32 - 8 * pair; }

// The round key's six bits for each box, placed where Mix finds that box's bits of the half: the
// even boxes' in the low word, the odd boxes' in the high one.
uint64_t SpreadRoundKey(uint64_t round_key) {
  uint64_t spread = 0;
  for (int box = 0; box < 8; ++box) {
    const uint64_t bits = round_key >> (42 - 6 * box) & 63;
    spread |= bits << (ShiftOf(box / 2) + (box % 2 == 0 ? 0 : 32));
  }
  return spread;
}

uint32_t Mix(uint32_t half, uint64_t spread_key) {
  const uint32_t even = std::rotl(half, 5) ^ static_cast<uint32_t>(spread_key);
  const uint32_t odd = std::rotl(half, 9) ^ static_cast<uint32_t>(spread_key >> 32);
  uint32_t result = 0;
#pragma GCC unroll 4
  for (int pair = 0; pair < 4; ++pair) {
    result |= kRoundTables[2 * pair][even >> ShiftOf(pair) & 63] |
              kRoundTables[2 * pair + 1][odd >> ShiftOf(pair) & 63];
  }
  return result;
}

// The initial permutation is five exchanges of bits between the halves, each its own inverse.
void ExchangeBits(int step, uint32_t& left, uint32_t& right) {
  static constexpr struct {
    bool FromLeft;
    int Shift;
    uint32_t Mask;
  } kSteps[] = {{true, 4, 0x0f0f0f0f},
                {true, 16, 0x0000ffff},
                {false, 2, 0x33333333},
                {false, 8, 0x00ff00ff},
                {true, 1, 0x55555555}};
  const auto [from_left, shift, mask] = kSteps[step];
  uint32_t& upper = from_left ? left : right;
  uint32_t& lower = from_left ? right : left;
  const uint32_t difference = ((upper >> shift) ^ lower) & mask;
  lower ^= difference;
  upper ^= difference << shift;
}

}  // namespace

TCipher_1DES::TCipher_1DES(std::string_view class_name, const TKeySizes& key_sizes, size_t passes)
    : TSymmetricAlgorithm({class_name, kWordPairSize, key_sizes}), passes_(passes) {}

void TCipher_1DES::InitKey(TByteView key) {
  constexpr int kHalfWidth = 28;
  constexpr uint64_t kHalfMask = (1 << kHalfWidth) - 1;
  for (size_t pass = 0; pass < passes_; ++pass) {
    const uint64_t bits = Permute(GetInt64BE(&key[8 * pass % key.size()]), 64, kKeyChoice1);
    uint64_t halves[] = {bits >> kHalfWidth, bits & kHalfMask};
    for (size_t round = 0; round < kRounds; ++round) {
      const int rotation = kKeyRotations[round];
      for (uint64_t& half : halves)
        half = (half << rotation | half >> (kHalfWidth - rotation)) & kHalfMask;
      const size_t place = pass % 2 == 0 ? round : kRounds - 1 - round;
      round_keys_[pass * kRounds + place] =
          SpreadRoundKey(Permute(halves[0] << kHalfWidth | halves[1], 2 * kHalfWidth, kKeyChoice2));
    }
  }
}

void TCipher_1DES::Transform(TByteSpan blocks, bool decrypt, TByteSpan chain) const {
  const size_t rounds = passes_ * kRounds;
  // The keys in the order of this direction, so that the sixteen rounds of a pass unroll.
  const uint64_t* const first_key = decrypt ? &round_keys_[rounds - 1] : &round_keys_[0];
  const ptrdiff_t key_step = decrypt ? -1 : 1;
  TransformWordPairs(
      blocks, std::endian::big,
      [&](uint32_t& left, uint32_t& right) {
#pragma GCC unroll 5
        for (int step = 0; step < 5; ++step) ExchangeBits(step, left, right);
        const uint64_t* key = first_key;
        for (size_t pass = 0; pass < passes_; ++pass) {
#pragma GCC unroll 8
          for (size_t round = 0; round < kRounds; round += 2) {
            left ^= Mix(right, *key);
            key += key_step;
            right ^= Mix(left, *key);
            key += key_step;
          }
          std::swap(left, right);
        }
#pragma GCC unroll 5
        for (int step = 4; step >= 0; --step) ExchangeBits(step, left, right);
      },
      chain);
}

}  // namespace xelvantis
