/*
 * Copies, byte-swaps, XORs, scrambles and compares ranges, checking lengths first where two ranges
 * or a count are involved. TakeBytes does the bounds check for the range functions, and
 * RequireRoom the one for pairs of ranges.
 */
#include "crypto/byte_utils.h"

#include <utility>

#include "crypto/error.h"

namespace xelvantis {
namespace {

template <class Source, class Dest>
void RequireRoom(Source source, Dest dest) {
  // The second range may be longer; callers leave its excess alone.
  if (dest.size() < source.size()) [[unlikely]] {
    throw Exception(ErrorMessage(seInvalidInputArgs));
  }
}

template <class Word>
void SwapWords(std::span<const Word> source, std::span<Word> dest) {
  RequireRoom(source, dest);
  std::transform(source.begin(), source.end(), dest.begin(), ByteSwap<Word>);
}

}  // namespace

void SwapWords32(std::span<const uint32_t> source, std::span<uint32_t> dest) {
  SwapWords(source, dest);
}

void SwapWords64(std::span<const uint64_t> source, std::span<uint64_t> dest) {
  SwapWords(source, dest);
}

TByteView RangeOf(TByteView data, size_t offset, size_t count) {
  // `data` is a local view, so the offset is cut off it first and the count is checked against
  // what remains. The two are not added, so a huge value cannot wrap around.
  TakeBytes(data, offset, seInvalidInputArgs);
  return TakeBytes(data, count, seInvalidInputArgs);
}

TByteSpan WritableRangeOf(TByteSpan data, size_t offset, size_t count) {
  RangeOf(data, offset, count);
  return data.subspan(offset, count);
}

TByteView TakeBytes(TByteView& rest, size_t count, TScErrorCode shortage) {
  if (count > rest.size()) throw EScError(shortage);
  // The old view is returned and cut to `count` while `rest` moves on. A shortage throws before
  // `rest` changes.
  return std::exchange(rest, rest.subspan(count)).first(count);
}

TByteSpan CopyToStart(TByteView source, TByteSpan dest) {
  RequireRoom(source, dest);
  if (source.data() != dest.data()) CopyBytes(source, dest.data());
  return dest.first(source.size());
}

void XorBuffers(TByteSpan dest, TByteView source) {
  RequireRoom(source, dest);
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= source.size(); i += sizeof(uint64_t)) {
    Store(&dest[i], Load<uint64_t>(&dest[i]) ^ Load<uint64_t>(&source[i]));
  }
  for (; i < source.size(); ++i) dest[i] ^= source[i];
}

uint32_t RndXorBuffer(uint32_t seed, TByteSpan buffer) {
  constexpr uint32_t kMultiplier = 134775813;
  for (uint8_t& byte : buffer) {
    // The original byte enters the sequence before it is overwritten, so later output depends on
    // the earlier input.
    seed = (seed ^ byte) * kMultiplier + 1;
    byte = seed >> 24;
  }
  return seed;
}

int MemCompare(TByteView a, TByteView b) {
  RequireRoom(a, b);
  const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin());
  // The end test must precede the dereference. If `a` is a prefix of a longer `b`, the result is
  // 0.
  return in_a == a.end() ? 0 : *in_b - *in_a;
}

int ConstantTimeCompare(TByteView a, TByteView b) {
  RequireRoom(a, b);
  return ConstantTimeDifference(a, b);
}

}  // namespace xelvantis
