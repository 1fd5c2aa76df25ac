/*
 * Expands a key into 32 subkeys and runs a Feistel network of 12 or 16 rounds over 8-byte blocks.
 * InitKey must come first: it sets rounds_ and fills subkeys_, with the masks in entries 0 to 15
 * and the rotations in 16 to 31. Transform then calls Mix once a round, which takes one entry from
 * each half, and decrypts by going through the rounds backwards.
 */
#include "crypto/cipher/legacy/cast128.h"

#include <utility>

#include "crypto/byte_utils.h"
#include "crypto/cipher/legacy/tables/cast128_tables.h"
#include "crypto/cipher/legacy/word_pairs.h"

namespace xelvantis {
namespace {

constexpr size_t kMaxShortKeySize = 10;
constexpr size_t kShortKeyRounds = 12;

// The key schedule of RFC 2144, section 2.4, works on two strings of 16 bytes, x and z. Here they
// are one array: 0x0n is xn and 0x1n is zn.
using TKeyState = std::array<uint8_t, 32>;

// The bytes to look up in S5, S6, S7 and S8, and a fifth for the box that the line's place decides.
using TTaps = std::array<uint8_t, 5>;

// SourceWord is a byte offset into the state, not a word number. The first line makes z0 to z3
// from x0 to x3, XORed with S5[xd], S6[xf], S7[xc], S8[xe] and, as kStateFifthBox[0] is 2, S7[x8].
struct TStateLine {
  uint8_t SourceWord;
  TTaps Taps;
};

// Making the four words of z, and those of x.
constexpr TStateLine kStateLines[2][4] = {
    {{0x00, {0x0d, 0x0f, 0x0c, 0x0e, 0x08}},
     {0x08, {0x10, 0x12, 0x11, 0x13, 0x0a}},
     {0x0c, {0x17, 0x16, 0x15, 0x14, 0x09}},
     {0x04, {0x1a, 0x19, 0x1b, 0x18, 0x0b}}},
    {{0x18, {0x15, 0x17, 0x14, 0x16, 0x10}},
     {0x10, {0x00, 0x02, 0x01, 0x03, 0x12}},
     {0x14, {0x07, 0x06, 0x05, 0x04, 0x11}},
     {0x1c, {0x0a, 0x09, 0x0b, 0x08, 0x13}}},
};
constexpr size_t kStateFifthBox[4] = {2, 3, 0, 1};

// Making K1 to K16, and again K17 to K32.
constexpr TTaps kSubkeyTaps[16] = {
    {0x18, 0x19, 0x17, 0x16, 0x12}, {0x1a, 0x1b, 0x15, 0x14, 0x16}, {0x1c, 0x1d, 0x13, 0x12, 0x19},
    {0x1e, 0x1f, 0x11, 0x10, 0x1c}, {0x03, 0x02, 0x0c, 0x0d, 0x08}, {0x01, 0x00, 0x0e, 0x0f, 0x0d},
    {0x07, 0x06, 0x08, 0x09, 0x03}, {0x05, 0x04, 0x0a, 0x0b, 0x07}, {0x13, 0x12, 0x1c, 0x1d, 0x19},
    {0x11, 0x10, 0x1e, 0x1f, 0x1c}, {0x17, 0x16, 0x18, 0x19, 0x12}, {0x15, 0x14, 0x1a, 0x1b, 0x16},
    {0x08, 0x09, 0x07, 0x06, 0x03}, {0x0a, 0x0b, 0x05, 0x04, 0x07}, {0x0c, 0x0d, 0x03, 0x02, 0x08},
    {0x0e, 0x0f, 0x01, 0x00, 0x0d},
};

uint32_t LookUp(const TKeyState& state, const TTaps& taps, size_t fifth_box) {
  const auto* boxes = &kCast128Boxes[4];
  uint32_t result = boxes[fifth_box][state[taps[4]]];
  for (size_t box = 0; box < 4; ++box) result ^= boxes[box][state[taps[box]]];
  return result;
}

}  // namespace

TCipher_Cast128::TCipher_Cast128()
    : TSymmetricAlgorithm({"TCipher_Cast128", kWordPairSize, {40, 128, 8}}) {}

void TCipher_Cast128::InitKey(TByteView key) {
  rounds_ = key.size() <= kMaxShortKeySize ? kShortKeyRounds : kMaxRounds;
  TSecret<TKeyState> state;
  CopyToStart(key, state);
  // Turns 0, 8, 16 and 24 make z from x, the others x from z. The state carries over into turn 16,
  // so K17 to K32 differ from K1 to K16 although they use the same taps.
  for (size_t first = 0; first < subkeys_.size(); first += 4) {
    const size_t making_x = first / 4 % 2;
    uint8_t* target = &state[making_x ? 0x00 : 0x10];
    // The order matters: the second line for z looks up z0 to z3, which the first has just
    // written.
    for (size_t i = 0; i < 4; ++i) {
      const TStateLine& line = kStateLines[making_x][i];
      PutIntBE(GetIntBE(&state[line.SourceWord]) ^ LookUp(state, line.Taps, kStateFifthBox[i]),
               target + 4 * i);
    }
    for (size_t i = 0; i < 4; ++i)
      subkeys_[first + i] = LookUp(state, kSubkeyTaps[first % kMaxRounds + i], i);
  }
}

uint32_t TCipher_Cast128::Mix(size_t round, uint32_t half) const {
  const auto substitute = [&](uint32_t masked) {
    const uint32_t x = RotateLeft32(masked, subkeys_[kMaxRounds + round] % 32);
    return std::array{kCast128Boxes[0][x >> 24], kCast128Boxes[1][x >> 16 & 0xff],
                      kCast128Boxes[2][x >> 8 & 0xff], kCast128Boxes[3][x & 0xff]};
  };
  const uint32_t mask = subkeys_[round];
  // The sums and differences wrap modulo 2^32, and each of the three round types mixes them with
  // XOR in another order.
  if (round % 3 == 0) {
    const auto [a, b, c, d] = substitute(mask + half);
    return (a ^ b) - c + d;
  }
  if (round % 3 == 1) {
    const auto [a, b, c, d] = substitute(mask ^ half);
    return (a - b + c) ^ d;
  }
  const auto [a, b, c, d] = substitute(mask - half);
  return ((a + b) ^ c) - d;
}

void TCipher_Cast128::Transform(TByteSpan blocks, bool decrypt, TByteSpan chain) const {
  TransformWordPairs(
      blocks, std::endian::big,
      [&](uint32_t& left, uint32_t& right) {
        for (size_t i = 0; i < rounds_; ++i) {
          // The round type follows the subkey's number, not the position: with 12 rounds,
          // decryption starts at round 11, of type 11 % 3 = 2.
          left ^= Mix(decrypt ? rounds_ - 1 - i : i, right);
          std::swap(left, right);
        }
        // Undoes the last round's swap, without which the same loop could not decrypt.
        std::swap(left, right);
      },
      chain);
}

}  // namespace xelvantis
