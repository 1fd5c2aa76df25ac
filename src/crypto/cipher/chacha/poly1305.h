#pragma once

#include <array>

#include "crypto/byte_utils.h"
#include "crypto/secret.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// The running sum and r in 64-bit limbs, the lowest first, for a loop that absorbs whole blocks
// one at a time: inlined, so that another computation can run between them.
struct TPoly1305Blocks {
  uint64_t H0, H1, H2;
  uint64_t R0, R1;

  // sum = (sum + block) * r modulo 2^130 - 5, reduced only so far that the top limb stays tiny.
  [[gnu::always_inline]] void Absorb(const uint8_t* block, uint64_t top_bit) {
    using TWide = unsigned __int128;
    const auto add = [](uint64_t& sum, uint64_t value) -> uint64_t {
      return __builtin_add_overflow(sum, value, &sum);
    };
    // r1 is a multiple of 4 and 2^130 is 5, so r1 * 2^128 is r1 * 5 / 4.
    const uint64_t r1_wrapped = R1 + (R1 >> 2);
    const uint64_t carry = add(H0, LoadLE<uint64_t>(block));
    H2 += top_bit + add(H1, LoadLE<uint64_t>(block + 8));
    H2 += add(H1, carry);

    const TWide low = TWide{H0} * R0 + TWide{H1} * r1_wrapped;
    const TWide middle = TWide{H0} * R1 + TWide{H1} * R0;
    const uint64_t spill = H2 * r1_wrapped + static_cast<uint64_t>(low >> 64);
    H0 = static_cast<uint64_t>(low);
    H1 = static_cast<uint64_t>(middle);
    const uint64_t high = H2 * R0 + static_cast<uint64_t>(middle >> 64) + add(H1, spill);

    H2 = (high & 3) + add(H1, add(H0, (high >> 2) * 5));
  }
};

// The Poly1305 authenticator (RFC 8439, section 2.5). A key, and an object, serves one message.
class TPoly1305 {
 public:
  using TKey = std::array<uint8_t, 32>;
  using TTag = std::array<uint8_t, 16>;

  explicit TPoly1305(const TKey& key);

  // Feeds `data` and then zeros up to a multiple of 16 bytes.
  void UpdatePadded(TByteView data);

  // Feeds the rest of the message, unpadded, and returns the tag.
  TTag Finish(TByteView data);

  // The state for such a loop, and back from it, once it has absorbed whole blocks with bit 128.
  TPoly1305Blocks Blocks() const { return {sum_[0], sum_[1], sum_[2], r_[0], r_[1]}; }
  void SetBlocks(const TPoly1305Blocks& blocks) {
    sum_ = std::array{blocks.H0, blocks.H1, blocks.H2};
  }

 private:
  // Feeds the whole blocks, each with `top_bit` as its bit 128, and returns the rest.
  TByteView Absorb(TByteView data, uint64_t top_bit);

  // Numbers in 64-bit limbs, the lowest first.
  TSecret<std::array<uint64_t, 2>> r_;
  TSecret<std::array<uint64_t, 2>> s_;
  TSecret<std::array<uint64_t, 3>> sum_;
};

}  // namespace xelvantis
