#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace xelvantis {

// 32 bytes in one vector register, as the 256-bit paths see a vector of words byte by byte.
using TByteLanes = uint8_t __attribute__((vector_size(32)));

namespace detail {
template <size_t WordSize, size_t Bytes, size_t... Index>
[[gnu::always_inline]] inline void RotateWordsLeft(TByteLanes& bytes,
                                                   std::index_sequence<Index...>) {
  bytes = __builtin_shufflevector(
      bytes, bytes, (Index / WordSize * WordSize + (Index + WordSize - Bytes) % WordSize)...);
}
}  // namespace detail

// Rotates each little-endian word of `WordSize` bytes in `words`, a vector of 32 bytes, left by
// `Bytes` whole bytes: one shuffle of the bytes, where shifts would take three steps.
template <size_t WordSize, size_t Bytes, class Words>
[[gnu::always_inline]] inline void RotateWordsLeftByBytes(Words& words) {
  static_assert(sizeof(Words) == sizeof(TByteLanes) && Bytes < WordSize);
  auto bytes = reinterpret_cast<TByteLanes>(words);
  detail::RotateWordsLeft<WordSize, Bytes>(bytes, std::make_index_sequence<sizeof(TByteLanes)>());
  words = reinterpret_cast<Words>(bytes);
}

}  // namespace xelvantis
