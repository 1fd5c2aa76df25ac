#include "crypto/hash/blake2b.h"

#include <algorithm>
#include <bit>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "crypto/hash/sha_constants.h"

namespace xelvantis {
namespace {

constexpr int kRounds = 12;
constexpr size_t kMaxKeySize = 64;

// The parameter word of sequential hashing: fan-out 1, depth 1.
constexpr uint64_t kSequentialMode = 0x01010000;

// The order in which each round takes the message words (RFC 7693, section 2.7).
constexpr uint8_t kSchedule[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

inline void Mix(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d, uint64_t x, uint64_t y) {
  a += b + x;
  d = std::rotr(d ^ a, 32);
  c += d;
  b = std::rotr(b ^ c, 24);
  a += b + y;
  d = std::rotr(d ^ a, 16);
  c += d;
  b = std::rotr(b ^ c, 63);
}

}  // namespace

void THash_Blake2b::Initialize() {
  byte_count_ = 0;
  pending_count_ = 0;
  state_ = kSha512InitialState;
  state_[0] ^= kSequentialMode | digest_length_;
}

void THash_Blake2b::InitializeWithSize(size_t size) {
  if (size < 1 || size > HashSize) throw Exception(ErrorMessage(seInvalidInputArgs));
  digest_length_ = size;
  Initialize();
}

void THash_Blake2b::InitializeKey(TByteView key) {
  if (key.size() > kMaxKeySize) throw Exception(ErrorMessage(seInvalidInputArgs));
  if (key.empty()) return;
  state_[0] ^= key.size() << 8;
  pending_.Clear();
  CopyToStart(key, pending_);
  pending_count_ = kBlockSize;
}

// The last block is compressed differently, so a full block waits until more input arrives. The
// blocks that are followed by more are compressed where they lie.
void THash_Blake2b::HashCore(TByteView data) {
  while (!data.empty()) {
    if (pending_count_ == kBlockSize) CompressPending(/*last=*/false);
    if (pending_count_ == 0) {
      for (; data.size() > kBlockSize; data = data.subspan(kBlockSize)) {
        byte_count_ += kBlockSize;
        Compress(data.data(), /*last=*/false);
      }
    }
    const size_t taken = std::min(data.size(), kBlockSize - pending_count_);
    std::copy_n(data.begin(), taken, pending_.begin() + pending_count_);
    pending_count_ += taken;
    data = data.subspan(taken);
  }
}

size_t THash_Blake2b::HashFinal(TDigest& digest) {
  std::fill(pending_.begin() + pending_count_, pending_.end(), 0);
  CompressPending(/*last=*/true);
  for (size_t i = 0; i < state_.size(); ++i) StoreLE<uint64_t>(&digest[8 * i], state_[i]);
  return digest_length_;
}

void THash_Blake2b::CompressPending(bool last) {
  byte_count_ += pending_count_;
  pending_count_ = 0;
  Compress(pending_.data(), last);
}

void THash_Blake2b::Compress(const uint8_t* block, bool last) {
  TSecret<std::array<uint64_t, 16>> m;
  for (size_t i = 0; i < m.size(); ++i) m[i] = LoadLE<uint64_t>(block + 8 * i);
  // Zeroed first only so that every compiler sees it set: the copies below fill all of it.
  uint64_t v[16] = {};
  std::copy(state_.begin(), state_.end(), v);
  std::copy(kSha512InitialState.begin(), kSha512InitialState.end(), v + 8);
  v[12] ^= byte_count_;
  if (last) v[14] = ~v[14];

    // Unrolled, the schedule's places are constants and the message stays in registers.
#pragma GCC unroll 12
  for (int round = 0; round < kRounds; ++round) {
    const auto word = [&](int i) { return m[kSchedule[round % 10][i]]; };
    // The four columns of the 4 x 4 work matrix, then its four diagonals.
#pragma GCC unroll 8
    for (int step = 0; step < 8; ++step) {
      const int slant = step / 4;
      Mix(v[step % 4], v[4 + (step + slant) % 4], v[8 + (step + 2 * slant) % 4],
          v[12 + (step + 3 * slant) % 4], word(2 * step), word(2 * step + 1));
    }
  }
  for (size_t i = 0; i < state_.size(); ++i) state_[i] ^= v[i] ^ v[i + 8];
}

}  // namespace xelvantis
