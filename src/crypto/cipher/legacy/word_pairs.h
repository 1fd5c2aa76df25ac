#pragma once

#include <bit>

#include "runtime/text/bytes.h"

namespace xelvantis {

// The block size of the ciphers that work on two 32-bit halves.
inline constexpr size_t kWordPairSize = 2 * sizeof(uint32_t);

// Lets `transform(left, right)` change the halves of each block; with a `chain`, as CBC encryption,
// each block XORed with the one before, the first with the chain block, and the last left there.
template <class Transform>
void TransformWordPairs(TByteSpan blocks, std::endian word_order, Transform transform,
                        TByteSpan chain = {}) {
  const auto ordered = [&](uint32_t word) {
    return word_order == std::endian::native ? word : ByteSwap(word);
  };
  if (!chain.empty()) {
    uint32_t left = ordered(Load<uint32_t>(&chain[0]));
    uint32_t right = ordered(Load<uint32_t>(&chain[4]));
    for (; !blocks.empty(); blocks = blocks.subspan(kWordPairSize)) {
      left ^= ordered(Load<uint32_t>(&blocks[0]));
      right ^= ordered(Load<uint32_t>(&blocks[4]));
      transform(left, right);
      Store(&blocks[0], ordered(left));
      Store(&blocks[4], ordered(right));
    }
    Store(&chain[0], ordered(left));
    Store(&chain[4], ordered(right));
    return;
  }
  for (; !blocks.empty(); blocks = blocks.subspan(kWordPairSize)) {
    uint32_t left = ordered(Load<uint32_t>(&blocks[0]));
    uint32_t right = ordered(Load<uint32_t>(&blocks[4]));
    transform(left, right);
    Store(&blocks[0], ordered(left));
    Store(&blocks[4], ordered(right));
  }
}

}  // namespace xelvantis
