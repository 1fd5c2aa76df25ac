#include "crypto/cipher/chacha/poly1305.h"

#include "crypto/byte_utils.h"

namespace xelvantis {
namespace {

using TWide = unsigned __int128;

constexpr size_t kBlockSize = 16;
using TBlock = std::array<uint8_t, kBlockSize>;

uint64_t Low(TWide value) { return static_cast<uint64_t>(value); }
uint64_t High(TWide value) { return static_cast<uint64_t>(value >> 64); }
TWide Join(uint64_t low, uint64_t high) { return TWide{high} << 64 | low; }

// Adds `value` to `sum` and returns the carry.
uint64_t Add(uint64_t& sum, uint64_t value) { return __builtin_add_overflow(sum, value, &sum); }

}  // namespace

TPoly1305::TPoly1305(const TKey& key)
    : r_(std::array{LoadLE<uint64_t>(&key[0]) & 0x0ffffffc0fffffff,
                    LoadLE<uint64_t>(&key[8]) & 0x0ffffffc0ffffffc}),
      s_(std::array{LoadLE<uint64_t>(&key[16]), LoadLE<uint64_t>(&key[24])}) {}

// sum = (sum + block) * r modulo 2^130 - 5, reduced only so far that the top limb stays tiny.
TByteView TPoly1305::Absorb(TByteView data, uint64_t top_bit) {
  const uint64_t r0 = r_[0], r1 = r_[1];
  // r1 is a multiple of 4 and 2^130 is 5, so r1 * 2^128 is r1 * 5 / 4.
  const uint64_t r1_wrapped = r1 + (r1 >> 2);
  uint64_t h0 = sum_[0], h1 = sum_[1], h2 = sum_[2];
  for (; data.size() >= kBlockSize; data = data.subspan(kBlockSize)) {
    const uint64_t carry = Add(h0, LoadLE<uint64_t>(&data[0]));
    h2 += top_bit + Add(h1, LoadLE<uint64_t>(&data[8]));
    h2 += Add(h1, carry);

    const TWide low = TWide{h0} * r0 + TWide{h1} * r1_wrapped;
    const TWide middle = TWide{h0} * r1 + TWide{h1} * r0;
    const uint64_t spill = h2 * r1_wrapped + High(low);
    h0 = Low(low);
    h1 = Low(middle);
    const uint64_t high = h2 * r0 + High(middle) + Add(h1, spill);

    h2 = (high & 3) + Add(h1, Add(h0, (high >> 2) * 5));
  }
  sum_ = std::array{h0, h1, h2};
  return data;
}

void TPoly1305::UpdatePadded(TByteView data) {
  const TByteView tail = Absorb(data, 1);
  if (tail.empty()) return;
  TBlock padded{};
  CopyToStart(tail, padded);
  Absorb(padded, 1);
}

TPoly1305::TTag TPoly1305::Finish(TByteView data) {
  const TByteView tail = Absorb(data, 1);
  if (!tail.empty()) {
    TBlock terminated{};
    CopyToStart(tail, terminated);
    terminated[tail.size()] = 1;
    Absorb(terminated, 0);
  }

  // The sum has reached the modulus exactly when adding 5 carries into bit 130.
  uint64_t h0 = sum_[0], h1 = sum_[1];
  const uint64_t reached = (sum_[2] + Add(h1, Add(h0, 5))) >> 2;
  TTag tag;
  Store(tag.data(), Join(sum_[0], sum_[1]) + 5 * reached + Join(s_[0], s_[1]));
  return tag;
}

}  // namespace xelvantis
