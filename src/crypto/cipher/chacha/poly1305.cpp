#include "crypto/cipher/chacha/poly1305.h"

#include "crypto/byte_utils.h"
#include "crypto/cpu.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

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

#ifdef __x86_64__
// The vector path works on four blocks at once in 26-bit limbs, which products of 32 bits fit.
// Lane j of the sum takes every fourth block and is multiplied by r^4 for each, except after its
// last block, where it takes the power of r that brings that block to its place in the message.
constexpr size_t kLimbCount = 5;
constexpr uint64_t kLimbMask = (uint64_t{1} << 26) - 1;
constexpr size_t kGroupSize = 4 * kBlockSize;
// Below this, making the powers of r costs more than the vectors save.
constexpr size_t kVectorMinimum = 16 * kBlockSize;
// From this many groups on, two sums side by side pay for the powers r^5 to r^8.
constexpr size_t kPairedMinimum = 64;

using TQuad = uint64_t __attribute__((vector_size(4 * sizeof(uint64_t))));
template <class Limb>
using TLimbs = std::array<Limb, kLimbCount>;

// Powers of r, wiped when done; they start unset, since each is written before it is read.
template <size_t Count>
struct TPowers : std::array<TLimbs<uint64_t>, Count> {
  TPowers() = default;
  TPowers(const TPowers&) = delete;
  TPowers& operator=(const TPowers&) = delete;
  ~TPowers() { Wipe(*this); }
};

// The product of the low 32 bits of `a` and `b`, in each lane.
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t MultiplyLow(uint64_t a, uint64_t b) {
  return (a & 0xffffffff) * (b & 0xffffffff);
}
[[gnu::target("avx2"), gnu::always_inline]] inline TQuad MultiplyLow(TQuad a, TQuad b) {
  return reinterpret_cast<TQuad>(
      _mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

// Moves what lies above bit 26 of each limb into the next, and above 2^130 back into the lowest
// as 5 times as much, in two interleaved chains. Limbs below 2^58 come out below 2^26 but for the
// second and the last, which may exceed it by a little.
template <class Limb>
[[gnu::target("avx2"), gnu::always_inline]] inline void Carry(TLimbs<Limb>& d) {
  const auto move = [&](size_t from, size_t to, int times) {
    const Limb carry = d[from] >> 26;
    d[from] &= kLimbMask;
    d[to] += times == 1 ? carry : carry + (carry << 2);
  };
  move(0, 1, 1);
  move(3, 4, 1);
  move(1, 2, 1);
  move(4, 0, 5);
  move(2, 3, 1);
  move(0, 1, 1);
  move(3, 4, 1);
}

// h * r modulo 2^130 - 5, where `r5` is 5 * r limb by limb; limbs below 2^27 and r's below 2^26
// keep every sum of products below 2^58.
template <class Limb>
[[gnu::target("avx2"), gnu::always_inline]] inline TLimbs<Limb> Multiply(const TLimbs<Limb>& h,
                                                                         const TLimbs<Limb>& r,
                                                                         const TLimbs<Limb>& r5) {
  TLimbs<Limb> d;
#pragma GCC unroll 5
  for (size_t i = 0; i < kLimbCount; ++i) {
    d[i] = MultiplyLow(h[0], r[i]);
#pragma GCC unroll 4
    for (size_t j = 1; j < kLimbCount; ++j) {
      d[i] += MultiplyLow(h[j], j <= i ? r[i - j] : r5[i - j + kLimbCount]);
    }
  }
  Carry(d);
  return d;
}

template <class Limb>
[[gnu::target("avx2"), gnu::always_inline]] inline TLimbs<Limb> TimesFive(const TLimbs<Limb>& r) {
  TLimbs<Limb> r5;
  for (size_t i = 0; i < kLimbCount; ++i) r5[i] = r[i] + (r[i] << 2);
  return r5;
}

TLimbs<uint64_t> ToLimbs(uint64_t low, uint64_t high, uint64_t top) {
  return {low & kLimbMask, low >> 26 & kLimbMask, (low >> 52 | high << 12) & kLimbMask,
          high >> 14 & kLimbMask, high >> 40 | top << 24};
}

// Adds the blocks' limbs, each with bit 128 set, to lanes of blocks 0, 2, 1 and 3.
[[gnu::target("avx2"), gnu::always_inline]] inline void AddGroup(TLimbs<TQuad>& h,
                                                                 const uint8_t* blocks) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + 32));
  const auto low = reinterpret_cast<TQuad>(_mm256_unpacklo_epi64(first, second));
  const auto high = reinterpret_cast<TQuad>(_mm256_unpackhi_epi64(first, second));
  h[0] += low & kLimbMask;
  h[1] += low >> 26 & kLimbMask;
  h[2] += (low >> 52 | high << 12) & kLimbMask;
  h[3] += high >> 14 & kLimbMask;
  h[4] += high >> 40 | uint64_t{1} << 24;
}

// `power` below 2^130 - 5 in 26-bit limbs: folded above 2^130 once more, and less the modulus where
// it reaches it, chosen by a mask.
[[gnu::always_inline]] inline TLimbs<uint64_t> ReducedLimbs(const TPoly1305Blocks& power) {
  uint64_t h0 = power.H0, h1 = power.H1;
  uint64_t h2 = power.H2 & 3;
  h2 += Add(h1, Add(h0, (power.H2 >> 2) * 5));
  uint64_t g0 = h0, g1 = h1;
  const uint64_t g2 = h2 + Add(g1, Add(g0, 5));
  const uint64_t reached = 0 - (g2 >> 2);
  h0 ^= (h0 ^ g0) & reached;
  h1 ^= (h1 ^ g1) & reached;
  h2 ^= (h2 ^ (g2 & 3)) & reached;
  return ToLimbs(h0, h1, h2);
}

// r to r^Count in limbs: r^2 to r^4 each r times the last in 64-bit limbs, as a zero block without
// bit 128 is absorbed, which costs a short message less than products of limbs, and then each
// times r^4.
template <size_t Count>
[[gnu::target("avx2"), gnu::always_inline]] inline void MakePowers(const std::array<uint64_t, 2>& r,
                                                                   TPowers<Count>& powers) {
  powers[0] = ToLimbs(r[0], r[1], 0);
  TPoly1305Blocks power{.H0 = r[0], .H1 = r[1], .H2 = 0, .R0 = r[0], .R1 = r[1]};
  constexpr TBlock kZeros{};
#pragma GCC unroll 3
  for (size_t i = 1; i < 4; ++i) {
    power.Absorb(kZeros.data(), 0);
    powers[i] = ReducedLimbs(power);
  }
  Wipe(&power, sizeof power);
  if constexpr (Count > 4) {
    const TLimbs<uint64_t> r4_5 = TimesFive(powers[3]);
    for (size_t i = 4; i < Count; ++i) powers[i] = Multiply(powers[i - 4], powers[3], r4_5);
  }
}

// The multipliers of a group's lanes, of blocks 0, 2, 1 and 3, that `after` blocks follow.
template <size_t Count>
[[gnu::target("avx2"), gnu::always_inline]] inline TLimbs<TQuad> LanePowers(
    const std::array<TLimbs<uint64_t>, Count>& powers, size_t after) {
  TLimbs<TQuad> lanes;
  for (size_t i = 0; i < kLimbCount; ++i) {
    lanes[i] =
        TQuad{powers[after + 3][i], powers[after + 1][i], powers[after + 2][i], powers[after][i]};
  }
  return lanes;
}

template <size_t Count>
[[gnu::target("avx2"), gnu::always_inline]] inline TLimbs<TQuad> Broadcast(
    const std::array<TLimbs<uint64_t>, Count>& powers, size_t power) {
  TLimbs<TQuad> limbs;
  for (size_t i = 0; i < kLimbCount; ++i) limbs[i] = TQuad{} + powers[power - 1][i];
  return limbs;
}

[[gnu::target("avx2"), gnu::always_inline]] inline TLimbs<TQuad> StartLanes(
    const std::array<uint64_t, 3>& sum) {
  const TLimbs<uint64_t> start = ToLimbs(sum[0], sum[1], sum[2]);
  TLimbs<TQuad> h;
  for (size_t i = 0; i < kLimbCount; ++i) h[i] = TQuad{start[i], 0, 0, 0};
  return h;
}

// Adds up the lanes into `sum`.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreSum(const TLimbs<TQuad>& h,
                                                                 std::array<uint64_t, 3>& sum) {
  TLimbs<uint64_t> total;
  for (size_t i = 0; i < kLimbCount; ++i) total[i] = h[i][0] + h[i][1] + h[i][2] + h[i][3];
  Carry(total);
  // Below 2^130 and a little more now, the sum goes back to 64-bit limbs. The low 24 bits of the
  // top limb fall into the high word alone, and its carry is taken as a bit of a wider sum: a
  // comparison such as `joined < low` may be compiled to a branch on the secret carry.
  const TWide low =
      TWide{total[0]} + (TWide{total[1]} << 26) + (TWide{total[2]} << 52) + (TWide{total[3]} << 78);
  const TWide high = TWide{High(low)} + ((total[4] & ((1 << 24) - 1)) << 40);
  sum = {Low(low), Low(high), (total[4] >> 24) + High(high)};
}

// Long messages: a second sum takes every other group, so that two chains of products run side
// by side, each multiplied by r^8 for its group; the first sum's last group takes the powers that
// bring it before the second's. An odd group goes first, into the first sum alone. Kept out of
// line, so that the shorter messages' path stays as quick as it was.
[[gnu::target("avx2"), gnu::noinline]] void AbsorbPairedWithCpu(std::array<uint64_t, 3>& sum,
                                                                const std::array<uint64_t, 2>& r,
                                                                TByteView data) {
  TPowers<8> powers;  // r to r^8
  MakePowers(r, powers);
  const TLimbs<TQuad> step = Broadcast(powers, 4), step5 = TimesFive(step);
  const TLimbs<TQuad> pair_step = Broadcast(powers, 8), pair_step5 = TimesFive(pair_step);
  const TLimbs<TQuad> last = LanePowers(powers, 0), last5 = TimesFive(last);
  const TLimbs<TQuad> pair_last = LanePowers(powers, 4), pair_last5 = TimesFive(pair_last);

  const size_t groups = data.size() / kGroupSize;
  const uint8_t* group = data.data();
  const uint8_t* const final_pair = group + (groups - 2) * kGroupSize;
  TLimbs<TQuad> h = StartLanes(sum), g{};
  if (groups % 2 != 0) {
    AddGroup(h, group);
    h = Multiply(h, step, step5);
    group += kGroupSize;
  }
  for (; group != final_pair; group += 2 * kGroupSize) {
    AddGroup(h, group);
    AddGroup(g, group + kGroupSize);
    h = Multiply(h, pair_step, pair_step5);
    g = Multiply(g, pair_step, pair_step5);
  }
  AddGroup(h, final_pair);
  AddGroup(g, final_pair + kGroupSize);
  h = Multiply(h, pair_last, pair_last5);
  g = Multiply(g, last, last5);
  for (size_t i = 0; i < kLimbCount; ++i) h[i] += g[i];
  StoreSum(h, sum);
}

// Absorbs whole groups of four blocks, each with bit 128 set, and returns the rest.
[[gnu::target("avx2")]] TByteView AbsorbWithCpu(std::array<uint64_t, 3>& sum,
                                                const std::array<uint64_t, 2>& r, TByteView data) {
  if (data.size() < kVectorMinimum) return data;
  if (data.size() >= kPairedMinimum * kGroupSize) {
    const size_t whole = data.size() / kGroupSize * kGroupSize;
    AbsorbPairedWithCpu(sum, r, data.first(whole));
    return data.subspan(whole);
  }
  TPowers<4> powers;  // r to r^4
  MakePowers(r, powers);

  TLimbs<TQuad> step, last, h;
  const TLimbs<uint64_t> start = ToLimbs(sum[0], sum[1], sum[2]);
  for (size_t i = 0; i < kLimbCount; ++i) {
    step[i] = TQuad{} + powers[3][i];
    last[i] = TQuad{powers[3][i], powers[1][i], powers[2][i], powers[0][i]};
    h[i] = TQuad{start[i], 0, 0, 0};
  }
  const TLimbs<TQuad> step5 = TimesFive(step), last5 = TimesFive(last);

  const size_t whole = data.size() / kGroupSize * kGroupSize;
  const uint8_t* const final_group = data.data() + whole - kGroupSize;
  for (const uint8_t* group = data.data(); group != final_group; group += kGroupSize) {
    AddGroup(h, group);
    h = Multiply(h, step, step5);
  }
  AddGroup(h, final_group);
  h = Multiply(h, last, last5);

  StoreSum(h, sum);
  return data.subspan(whole);
}
#endif

}  // namespace

TPoly1305::TPoly1305(const TKey& key)
    : r_(std::array{LoadLE<uint64_t>(&key[0]) & 0x0ffffffc0fffffff,
                    LoadLE<uint64_t>(&key[8]) & 0x0ffffffc0ffffffc}),
      s_(std::array{LoadLE<uint64_t>(&key[16]), LoadLE<uint64_t>(&key[24])}) {}

TByteView TPoly1305::Absorb(TByteView data, uint64_t top_bit) {
#ifdef __x86_64__
  if (top_bit && UseCpuFeature(cfVector)) {
    // The vector path takes whole groups of four blocks; this one the blocks that remain.
    data = AbsorbWithCpu(sum_, r_, data);
  }
#endif
  TPoly1305Blocks blocks = Blocks();
  for (; data.size() >= kBlockSize; data = data.subspan(kBlockSize)) {
    blocks.Absorb(data.data(), top_bit);
  }
  SetBlocks(blocks);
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
