/*
 * Implements three digests that take whole blocks through Transform and give 16 bytes in
 * HashFinal. MD2 works on bytes with a substitution table and keeps a running checksum, which it
 * hashes as a last block. MD4 and MD5 share four 32-bit words and the loop in CompressBlocks, and
 * each passes it a step function with its own mixing, word order and rotations. Initialize has to
 * run before a hash is used again, since finishing changes the state.
 */
#include "crypto/hash/md.h"

#include <algorithm>
#include <typeinfo>

#include "crypto/byte_utils.h"

namespace xelvantis {
namespace {

// A permutation of the bytes, shuffled by the digits of pi (RFC 1319, section 3.2).
constexpr uint8_t kMd2Substitution[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20,
};

// The integer part of 2^32 * |sin(step + 1)|.
constexpr uint32_t kMd5Constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr size_t kMd4BlockSize = 64;

using TMd4State = std::array<uint32_t, 4>;

// Runs `Steps` steps over each block. `step` gives the new second word from the step's number, the
// block and the four working words, which then move along by one.
template <int Steps, class Step>
void CompressBlocks(TMd4State& state, TByteView blocks, Step step) {
  // The length must be a multiple of 64, because subspan past the end is undefined. An empty run
  // leaves the state as it was.
  for (; !blocks.empty(); blocks = blocks.subspan(kMd4BlockSize)) {
    TMd4State v = state;
#pragma GCC unroll 64
    for (int i = 0; i < Steps; ++i) {
      // The step reads the old words before v is replaced. Four steps renew all four words once,
      // and 48 and 64 are multiples of four, so v lines up with state for the addition below.
      v = {v[3], step(i, blocks.data(), v[0], v[1], v[2], v[3]), v[1], v[2]};
    }
    for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
  }
}

uint32_t Word(const uint8_t* block, int index) {
  // Callers may pass an index beyond 15, as it wraps here: MD5's 5 * i + 1 gives 81 at step 16,
  // which is word 1, and 86 at step 17, which is word 6.
  return LoadLE<uint32_t>(block + 4 * (index % 16));
}

}  // namespace

void THash_MD2::Initialize() {
  ResetCount();
  state_.Clear();
  checksum_.Clear();
}

void THash_MD2::Transform(TByteView blocks) {
  constexpr int kRounds = 18;
  for (; !blocks.empty(); blocks = blocks.subspan(kBlockSize)) {
    // Links the blocks: the last checksum byte of the block before goes into the first one of this
    // block.
    uint8_t last = checksum_.back();
    for (size_t i = 0; i < kBlockSize; ++i) {
      // Bytes 16 to 47 are overwritten for each block, so only the first 16 carry the result on.
      state_[kBlockSize + i] = blocks[i];
      state_[2 * kBlockSize + i] = blocks[i] ^ state_[i];
      last = checksum_[i] ^= kMd2Substitution[blocks[i] ^ last];
    }
    uint8_t carried = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (uint8_t& byte : state_) carried = byte ^= kMd2Substitution[carried];
      // The sum wraps at 256, being kept in a byte: 250 after round 10 becomes 4.
      carried += round;
    }
  }
}

size_t THash_MD2::HashFinal(TDigest& digest) {
  // Each padding byte holds the padding's length: 5 waiting bytes are followed by 11 bytes of
  // value 11, and with none waiting a whole block of 16s is added.
  const size_t padding_size = kBlockSize - PendingCount();
  std::array<uint8_t, kBlockSize> padding;
  padding.fill(padding_size);
  HashCore({padding.data(), padding_size});
  // Taken after the padding, which counts towards the checksum. Transform changes checksum_ while
  // it reads its input, so it gets a copy.
  const auto checksum = checksum_;
  Transform(checksum);
  std::copy_n(state_.begin(), HashSize, digest.begin());
  return HashSize;
}

THash_MD4::THash_MD4() : TBlockHash(HashSize, kMd4BlockSize) { Initialize(); }

void THash_MD4::Initialize() {
  ResetCount();
  state_ = TMd4State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
}

// MD5 adds no state of its own.
bool THash_MD4::CopyStateFrom(const THashAlgorithm& other) {
  // The exact type is compared because an MD5 object is also a THash_MD4, and its state would mean
  // nothing to MD4. On a mismatch nothing has been changed.
  if (typeid(other) != typeid(*this)) return false;
  const auto& same = static_cast<const THash_MD4&>(other);
  CopyPending(same);
  state_ = same.state_;
  return true;
}

size_t THash_MD4::HashFinal(TDigest& digest) {
  Finish(std::endian::little);
  for (size_t i = 0; i < state_.size(); ++i) StoreLE<uint32_t>(&digest[4 * i], state_[i]);
  return HashSize;
}

void THash_MD4::Transform(TByteView blocks) {
  static constexpr int kShifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
  CompressBlocks<48>(
      state_, blocks,
      [](int i, const uint8_t* block, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        if (i < 16) {
          // Each bit of b selects the bit of c where it is 1 and that of d where it is 0.
          a += (d ^ (b & (c ^ d))) + Word(block, i);
        } else if (i < 32) {
          // The majority of b, c and d, bit by bit. The words are read by columns of a 4 by 4
          // table: steps 16 to 20 take words 0, 4, 8, 12 and 1.
          a += ((b & c) | (d & (b | c))) + Word(block, i % 4 * 4 + i / 4 % 4) + 0x5a827999;
        } else {
          a += (b ^ c ^ d) + Word(block, ReverseNibble(i)) + 0x6ed9eba1;
        }
        return std::rotl(a, kShifts[i / 16][i % 4]);
      });
}

void THash_MD5::Transform(TByteView blocks) {
  static constexpr int kShifts[4][4] = {
      {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  CompressBlocks<64>(
      state_, blocks,
      [](int i, const uint8_t* block, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        a += kMd5Constants[i];
        if (i < 16) {
          a += Word(block, i) + (d ^ (b & (c ^ d)));
        } else if (i < 32) {
          // The same selection as in the first round, but with d choosing between b and c.
          a += Word(block, 5 * i + 1) + (c ^ (d & (b ^ c)));
        } else if (i < 48) {
          a += Word(block, 3 * i + 5) + (b ^ c ^ d);
        } else {
          a += Word(block, 7 * i) + (c ^ (b | ~d));
        }
        // Unlike MD4, b is added after the rotation. Step 21 rotates by row 1, column 1, which is
        // 9.
        return b + std::rotl(a, kShifts[i / 16][i % 4]);
      });
}

}  // namespace xelvantis
