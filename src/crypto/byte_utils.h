#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "crypto/error_codes.h"
#include "runtime/text/bytes.h"

// Routines on words and byte ranges. Those that take ranges throw when one is too short; those that
// take an address trust it.
namespace xelvantis {

constexpr uint32_t RotateLeft32(uint32_t value, int shift) { return std::rotl(value, shift); }

// The low four bits in reverse order.
constexpr uint8_t ReverseNibble(unsigned value) {
  return (value & 1) << 3 | (value & 2) << 1 | (value & 4) >> 1 | (value & 8) >> 3;
}

constexpr uint32_t SwapBytes32(uint32_t value) { return ByteSwap(value); }
constexpr uint64_t SwapBytes64(uint64_t value) { return ByteSwap(value); }

// Byte-swaps each word into `dest`, which may be `source` itself.
void SwapWords32(std::span<const uint32_t> source, std::span<uint32_t> dest);
void SwapWords64(std::span<const uint64_t> source, std::span<uint64_t> dest);

// The `count` bytes from `offset`. Throws EScError seInvalidInputArgs unless all are there.
TByteView RangeOf(TByteView data, size_t offset, size_t count);
TByteSpan WritableRangeOf(TByteSpan data, size_t offset, size_t count);

// Removes the first `count` bytes from `rest` and returns them. Throws EScError with `shortage`
// when there are fewer.
TByteView TakeBytes(TByteView& rest, size_t count, TScErrorCode shortage);

// Copies `source` to the start of `dest`, which it may overlap, and returns the copy.
TByteSpan CopyToStart(TByteView source, TByteSpan dest);

// XORs `source` into the start of `dest`.
void XorBuffers(TByteSpan dest, TByteView source);
inline void XorBytes(TByteSpan dest, TByteView source) { XorBuffers(dest, source); }

// Mixes each byte into a linear congruential sequence that starts at `seed`, replaces it with the
// sequence's top byte, and returns the sequence's last value.
uint32_t RndXorBuffer(uint32_t seed, TByteSpan buffer);
inline uint32_t Scramble(uint32_t seed, TByteSpan buffer) { return RndXorBuffer(seed, buffer); }

// b[i] - a[i] at the first byte of `a` that differs, or 0: the opposite sign to memcmp.
int MemCompare(TByteView a, TByteView b);
inline int CompareBuffers(TByteView a, TByteView b) { return MemCompare(a, b); }

// The OR of the differences of all bytes of `a` from those of `b`, so 0 only when they are equal.
// The time taken does not depend on where they differ.
int ConstantTimeCompare(TByteView a, TByteView b);

inline void ReverseBytes(TByteSpan buffer) { std::reverse(buffer.begin(), buffer.end()); }

inline uint32_t GetIntLE(const void* address) { return LoadLE<uint32_t>(address); }
inline uint32_t GetIntBE(const void* address) { return LoadBE<uint32_t>(address); }
inline uint64_t GetInt64BE(const void* address) { return LoadBE<uint64_t>(address); }
inline void PutIntLE(uint32_t value, void* address) { StoreLE<uint32_t>(address, value); }
inline void PutIntBE(uint32_t value, void* address) { StoreBE<uint32_t>(address, value); }
inline void PutInt64BE(uint64_t value, void* address) { StoreBE<uint64_t>(address, value); }

}  // namespace xelvantis
