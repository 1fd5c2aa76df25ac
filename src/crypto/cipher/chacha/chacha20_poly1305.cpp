#include "crypto/cipher/chacha/chacha20_poly1305.h"

#include "crypto/byte_utils.h"
#include "crypto/cipher/chacha/poly1305.h"
#include "crypto/cpu.h"
#include "crypto/error.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis {
namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kNonceSize = 12;
constexpr std::string_view kConstant = "expand 32-byte k";

// The block function's input: the constant, the key, the block's number and the nonce.
using TInput = std::array<uint32_t, 16>;
constexpr size_t kKeyWord = 4;
constexpr size_t kCounterWord = 12;
constexpr size_t kNonceWord = 13;

template <int Bits>
[[gnu::always_inline]] inline void AddXorRotate(uint32_t& a, uint32_t b, uint32_t& c) {
  a += b;
  c ^= a;
  c = c << Bits | c >> (32 - Bits);
}

constexpr int kDoubleRounds = 10;

// Twenty rounds, alternately on the columns and the diagonals of the 4 x 4 matrix.
[[gnu::always_inline]] inline void RunRounds(uint32_t (&x)[16]) {
  for (int double_round = 0; double_round < kDoubleRounds; ++double_round) {
#pragma GCC unroll 8
    for (int step = 0; step < 8; ++step) {
      const int slant = step / 4;
      uint32_t& a = x[step % 4];
      uint32_t& b = x[4 + (step + slant) % 4];
      uint32_t& c = x[8 + (step + 2 * slant) % 4];
      uint32_t& d = x[12 + (step + 3 * slant) % 4];
      AddXorRotate<16>(a, b, d);
      AddXorRotate<12>(c, d, b);
      AddXorRotate<8>(a, b, d);
      AddXorRotate<7>(c, d, b);
    }
  }
}

void ApplyBlocks(TInput& input, TByteSpan data) {
  uint32_t x[16];
  for (; !data.empty(); ++input[kCounterWord]) {
    std::copy(input.begin(), input.end(), x);
    RunRounds(x);
    for (size_t i = 0; i < input.size(); ++i) x[i] += input[i];
    const size_t count = std::min(data.size(), kBlockSize);
    XorBuffers(data, {reinterpret_cast<const uint8_t*>(x), count});
    data = data.subspan(count);
  }
  Wipe(x);
}

#ifdef __x86_64__
constexpr size_t kLanes = 8;
using TLanes = uint32_t __attribute__((vector_size(kLanes * sizeof(uint32_t))));

// XORs eight consecutive words into each of eight blocks; `words[i]` holds word i of every block.
[[gnu::target("avx2"), gnu::always_inline]] inline void XorTransposed(const TLanes* words,
                                                                      uint8_t* blocks) {
  __m256i pairs[8], quads[8];
#pragma GCC unroll 4
  for (size_t i = 0; i < 8; i += 2) {
    const auto even = reinterpret_cast<__m256i>(words[i]),
               odd = reinterpret_cast<__m256i>(words[i + 1]);
    pairs[i] = _mm256_unpacklo_epi32(even, odd);
    pairs[i + 1] = _mm256_unpackhi_epi32(even, odd);
  }
#pragma GCC unroll 4
  for (size_t i = 0; i < 8; i += 2) {
    const size_t first = i / 4 * 4 + i / 2 % 2;
    quads[i] = _mm256_unpacklo_epi64(pairs[first], pairs[first + 2]);
    quads[i + 1] = _mm256_unpackhi_epi64(pairs[first], pairs[first + 2]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < 8; ++i) {
    const __m256i stream = i < 4 ? _mm256_permute2x128_si256(quads[i % 4], quads[i % 4 + 4], 0x20)
                                 : _mm256_permute2x128_si256(quads[i % 4], quads[i % 4 + 4], 0x31);
    auto* target = reinterpret_cast<__m256i*>(blocks + i * kBlockSize);
    _mm256_storeu_si256(target, _mm256_loadu_si256(target) ^ stream);
  }
}

// clang-format off
// The first half of each step of a quarter round, on two columns or diagonals at once: x += y,
// z ^= x.
#define XELVANTIS_ADD_XOR(x0, y0, z0, x1, y1, z1) \
  "vpaddd %[" y0 "], %[" x0 "], %[" x0 "]\n\t" \
  "vpaddd %[" y1 "], %[" x1 "], %[" x1 "]\n\t" \
  "vpxor %[" x0 "], %[" z0 "], %[" z0 "]\n\t" \
  "vpxor %[" x1 "], %[" z1 "], %[" z1 "]\n\t"
// a += b, d ^= a, d <<<= 16 or 8 by a shuffle of its bytes, whose mask stays in memory.
#define XELVANTIS_BYTE_STEP(a0, b0, d0, a1, b1, d1, mask) \
  XELVANTIS_ADD_XOR(a0, b0, d0, a1, b1, d1) \
  "vpshufb %[" mask "], %[" d0 "], %[" d0 "]\n\t" \
  "vpshufb %[" mask "], %[" d1 "], %[" d1 "]\n\t"
// c += d, b ^= c, b <<<= 12 or 7 by two shifts and an OR through a temporary.
#define XELVANTIS_SHIFT_STEP(c0, d0, b0, t0, c1, d1, b1, t1, left, right) \
  XELVANTIS_ADD_XOR(c0, d0, b0, c1, d1, b1) \
  "vpslld $" left ", %[" b0 "], %[" t0 "]\n\t" \
  "vpslld $" left ", %[" b1 "], %[" t1 "]\n\t" \
  "vpsrld $" right ", %[" b0 "], %[" b0 "]\n\t" \
  "vpsrld $" right ", %[" b1 "], %[" b1 "]\n\t" \
  "vpor %[" t0 "], %[" b0 "], %[" b0 "]\n\t" \
  "vpor %[" t1 "], %[" b1 "], %[" b1 "]\n\t"
#define XELVANTIS_QUARTER_PAIR(a0, b0, c0, d0, a1, b1, c1, d1, t0, t1) \
  XELVANTIS_BYTE_STEP(a0, b0, d0, a1, b1, d1, "rotate16") \
  XELVANTIS_SHIFT_STEP(c0, d0, b0, t0, c1, d1, b1, t1, "12", "20") \
  XELVANTIS_BYTE_STEP(a0, b0, d0, a1, b1, d1, "rotate8") \
  XELVANTIS_SHIFT_STEP(c0, d0, b0, t0, c1, d1, b1, t1, "7", "25")
// clang-format on

// The masks of a byte shuffle that rotates each 32-bit word left by `Bytes` bytes.
template <size_t Bytes>
alignas(32) constexpr std::array<uint8_t, 32> kRotateBytes = [] {
  std::array<uint8_t, 32> mask{};
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = i / 4 * 4 + (i + 4 - Bytes) % 4;
  return mask;
}();

// Two quarter rounds at once, which fill the vector units while each waits on its own chain.
[[gnu::target("avx2"), gnu::always_inline]] inline void RunQuarterPair(TLanes& a0, TLanes& b0,
                                                                       TLanes& c0, TLanes& d0,
                                                                       TLanes& a1, TLanes& b1,
                                                                       TLanes& c1, TLanes& d1) {
  TLanes t0, t1;
  asm(XELVANTIS_QUARTER_PAIR("a0", "b0", "c0", "d0", "a1", "b1", "c1", "d1", "t0", "t1")
      : [a0] "+x"(a0), [b0] "+x"(b0), [c0] "+x"(c0), [d0] "+x"(d0), [a1] "+x"(a1), [b1] "+x"(b1),
        [c1] "+x"(c1), [d1] "+x"(d1), [t0] "=&x"(t0), [t1] "=&x"(t1)
      : [rotate16] "m"(kRotateBytes<2>), [rotate8] "m"(kRotateBytes<1>));
}

// Moves the vectors of two words into `slots` and the two that were there into registers.
[[gnu::target("avx2"), gnu::always_inline]] inline void SwapThroughMemory(const TLanes& out0,
                                                                          const TLanes& out1,
                                                                          TLanes& in0, TLanes& in1,
                                                                          TLanes (&slots)[2]) {
  asm("vmovdqa %[slot0], %[in0]\n\t"
      "vmovdqa %[slot1], %[in1]\n\t"
      "vmovdqa %[out0], %[slot0]\n\t"
      "vmovdqa %[out1], %[slot1]\n\t"
      : [in0] "=&x"(in0), [in1] "=&x"(in1), [slot0] "+m"(slots[0]), [slot1] "+m"(slots[1])
      : [out0] "x"(out0), [out1] "x"(out1));
}

// The rounds on eight blocks at once, `x[i]` holding word i of each. Sixteen words and two
// temporaries would need 18 of the 16 vector registers, so two words of the matrix's third row
// wait in memory: 10 and 11 during the quarter rounds that use 8 and 9, then 8 and 9. That costs
// two loads and two stores per half round, where the compiler's own choice spills more, and in
// the middle of the chains. `between(i)` runs before double round i: work of other units of the
// processor, which overlaps the rounds.
template <class Between>
[[gnu::target("avx2"), gnu::always_inline]] inline void RunWideRounds(TLanes (&x)[16],
                                                                      Between between) {
  TLanes slots[2] = {x[10], x[11]};
  for (int double_round = 0; double_round < kDoubleRounds; ++double_round) {
    between(double_round);
    RunQuarterPair(x[0], x[4], x[8], x[12], x[1], x[5], x[9], x[13]);
    SwapThroughMemory(x[8], x[9], x[10], x[11], slots);
    RunQuarterPair(x[2], x[6], x[10], x[14], x[3], x[7], x[11], x[15]);
    RunQuarterPair(x[0], x[5], x[10], x[15], x[1], x[6], x[11], x[12]);
    SwapThroughMemory(x[10], x[11], x[8], x[9], slots);
    RunQuarterPair(x[2], x[7], x[8], x[13], x[3], x[4], x[9], x[14]);
  }
  x[10] = slots[0];
  x[11] = slots[1];
}

// The block function's input with each word in every lane, the block numbers of a group in the
// lanes of its counter.
using TWideInput = TLanes[16];

[[gnu::target("avx2"), gnu::always_inline]] inline void Broadcast(const TInput& input,
                                                                  TWideInput& wide) {
  constexpr TLanes kLaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7};
#pragma GCC unroll 16
  for (size_t i = 0; i < input.size(); ++i) wide[i] = TLanes{} + input[i];
  wide[kCounterWord] += kLaneNumbers;
}

// Makes one group of eight blocks of the key stream and XORs it into `group`, running
// `between` alongside the rounds, and moves `wide` on to the next group.
template <class Between>
[[gnu::target("avx2,bmi2"), gnu::always_inline]] inline void ApplyGroup(TWideInput& wide,
                                                                        uint8_t* group,
                                                                        Between between) {
  TLanes x[16];
#pragma GCC unroll 16
  for (size_t i = 0; i < 16; ++i) x[i] = wide[i];
  RunWideRounds(x, between);
#pragma GCC unroll 16
  for (size_t i = 0; i < 16; ++i) x[i] += wide[i];
  XorTransposed(x, group);
  XorTransposed(x + 8, group + kBlockSize / 2);
  wide[kCounterWord] += kLanes;
}

constexpr size_t kGroupSize = kLanes * kBlockSize;

// Handles the whole groups of eight blocks and returns the rest.
[[gnu::target("avx2,bmi2")]] TByteSpan ApplyBlocksWithCpu(TInput& input, TByteSpan data) {
  if (data.size() < kGroupSize) return data;
  TWideInput wide;
  Broadcast(input, wide);
  for (; data.size() >= kGroupSize; data = data.subspan(kGroupSize)) {
    ApplyGroup(wide, data.data(), [](int) {});
    input[kCounterWord] += kLanes;
  }
  Wipe(wide);
  return data;
}

// Encrypts the whole groups and has `mac` absorb each but the last while the next is encrypted:
// the vector units run ChaCha20 and the multipliers Poly1305, on bytes still in the cache.
// Returns the count of bytes authenticated.
[[gnu::target("avx2,bmi2")]] size_t SealGroupsWithCpu(TInput& input, TByteSpan data,
                                                      TPoly1305Blocks& mac) {
  // Each double round takes as many blocks of the group before as the others, or one more.
  constexpr size_t kMacBlock = 16, kMacBlocks = kGroupSize / kMacBlock;
  constexpr size_t kEvenShare = kMacBlocks / kDoubleRounds, kRemainder = kMacBlocks % kDoubleRounds;
  const size_t groups = data.size() / kGroupSize;
  if (groups == 0) return 0;
  uint8_t* group = data.data();
  TWideInput wide;
  Broadcast(input, wide);
  input[kCounterWord] += groups * kLanes;
  ApplyGroup(wide, group, [](int) {});
  TPoly1305Blocks sum = mac;
  for (size_t i = 1; i < groups; ++i, group += kGroupSize) {
    ApplyGroup(wide, group + kGroupSize, [&, sealed = group](int double_round) {
      const size_t round = double_round;
      const uint8_t* blocks =
          sealed + (round * kEvenShare + std::min(round, kRemainder)) * kMacBlock;
#pragma GCC unroll 4
      for (size_t block = 0; block < kEvenShare; ++block) sum.Absorb(blocks + block * kMacBlock, 1);
      if (round < kRemainder) sum.Absorb(blocks + kEvenShare * kMacBlock, 1);
    });
  }
  mac = sum;
  Wipe(wide);
  return (groups - 1) * kGroupSize;
}
#endif

// XORs the key stream from `input`'s block on into `data`.
void ApplyInput(TInput& input, TByteSpan data) {
#ifdef __x86_64__
  if (UseCpuFeature(cfVector)) {
    data = ApplyBlocksWithCpu(input, data);
    // A rest of a few blocks is still quicker as a whole group.
    if (data.size() >= 2 * kBlockSize) {
      TSecret<std::array<uint8_t, kLanes * kBlockSize>> group;
      CopyToStart(data, group);
      ApplyBlocksWithCpu(input, group);
      CopyToStart(TByteView(group).first(data.size()), data);
      return;
    }
  }
#endif
  ApplyBlocks(input, data);
}

TSymmetricAlgorithm::TTag FinishTag(TPoly1305& authenticator, size_t aad_size,
                                    size_t ciphertext_size) {
  std::array<uint8_t, 2 * sizeof(uint64_t)> lengths;
  StoreLE<uint64_t>(&lengths[0], aad_size);
  StoreLE<uint64_t>(&lengths[sizeof(uint64_t)], ciphertext_size);
  return authenticator.Finish(lengths);
}

}  // namespace

TCipher_Chacha20Poly1305::TCipher_Chacha20Poly1305()
    : TSymmetricAlgorithm({"TCipher_Chacha20Poly1305", kBlockSize, {256, 256, 0}}) {}

void TCipher_Chacha20Poly1305::InitKey(TByteView key) { CopyBytes(key, key_.data()); }

void TCipher_Chacha20Poly1305::SetIVRange(TByteView iv) {
  if (iv.size() < kNonceSize) throw Exception(scconsts::sinvalidiv);
  CopyToStart(iv.first(kNonceSize), iv_);
  SetCounter(0);
}

uint32_t TCipher_Chacha20Poly1305::Counter() const { return GetIntLE(&iv_[kNonceSize]); }

void TCipher_Chacha20Poly1305::SetCounter(uint32_t block) { PutIntLE(block, &iv_[kNonceSize]); }

void TCipher_Chacha20Poly1305::IncrementCounter() { SetCounter(Counter() + 1); }

void TCipher_Chacha20Poly1305::EncryptBlocks(TByteSpan) {
  throw Exception(scconsts::sgcmmodemustbeused);
}

void TCipher_Chacha20Poly1305::ApplyCounterStream(TByteSpan data) {
  ApplyStream(Counter(), data);
  SetCounter(Counter() + (data.size() + kBlockSize - 1) / kBlockSize);
}

TSecret<TInput> TCipher_Chacha20Poly1305::StreamInput(uint32_t first_block) const {
  TSecret<TInput> input;
  CopyBytes(AsBytes(kConstant), input.data());
  std::copy(key_.begin(), key_.end(), &input[kKeyWord]);
  input[kCounterWord] = first_block;
  CopyBytes({iv_.data(), kNonceSize}, &input[kNonceWord]);
  return input;
}

void TCipher_Chacha20Poly1305::ApplyStream(uint32_t first_block, TByteSpan data) const {
  TSecret<TInput> input = StreamInput(first_block);
  ApplyInput(input, data);
}

TSecret<TPoly1305::TKey> TCipher_Chacha20Poly1305::AuthenticatorKey() const {
  TSecret<TPoly1305::TKey> key;
  ApplyStream(0, key);
  return key;
}

TSymmetricAlgorithm::TTag TCipher_Chacha20Poly1305::AuthenticateMessage(TByteView aad,
                                                                        TByteView ciphertext) {
  TPoly1305 authenticator(AuthenticatorKey());
  authenticator.UpdatePadded(aad);
  authenticator.UpdatePadded(ciphertext);
  return FinishTag(authenticator, aad.size(), ciphertext.size());
}

TSymmetricAlgorithm::TTag TCipher_Chacha20Poly1305::ComputeTag(TByteView data) {
  if (GetMode() == cmGCM) return TSymmetricAlgorithm::ComputeTag(data);
  RequireKey();
  SetCounter(1);
  return TPoly1305(AuthenticatorKey()).Finish(data);
}

// On long messages each group of blocks is authenticated while the next is encrypted.
TSymmetricAlgorithm::TTag TCipher_Chacha20Poly1305::SealMessage(TByteView aad, TByteSpan data) {
  TPoly1305 authenticator(AuthenticatorKey());
  authenticator.UpdatePadded(aad);
  TSecret<TInput> input = StreamInput(1);
  size_t authenticated = 0, encrypted = 0;
#ifdef __x86_64__
  if (data.size() >= 2 * kGroupSize && UseCpuFeature(cfVector)) {
    TSecret<TPoly1305Blocks> mac(authenticator.Blocks());
    authenticated = SealGroupsWithCpu(input, data, mac);
    authenticator.SetBlocks(mac);
    encrypted = data.size() / kGroupSize * kGroupSize;
  }
#endif
  ApplyInput(input, data.subspan(encrypted));
  authenticator.UpdatePadded(data.subspan(authenticated));
  return FinishTag(authenticator, aad.size(), data.size());
}

}  // namespace xelvantis
