#include "crypto/hash/sha.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "crypto/byte_lanes.h"
#include "crypto/byte_utils.h"
#include "crypto/cpu.h"
#include "crypto/hash/sha_constants.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis {
namespace {

// The constants of SHA-256 and SHA-224 are halves of those of SHA-512 and SHA-384.
template <size_t Count, size_t Available>
constexpr std::array<uint32_t, Count> Halves(const std::array<uint64_t, Available>& words,
                                             int shift) {
  std::array<uint32_t, Count> halves{};
  for (size_t i = 0; i < Count; ++i) halves[i] = static_cast<uint32_t>(words[i] >> shift);
  return halves;
}

constexpr std::array<uint32_t, 8> kSha1InitialState = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                       0x10325476, 0xc3d2e1f0};
constexpr auto kSha256InitialState = Halves<8>(kSha512InitialState, 32);
constexpr auto kSha224InitialState = Halves<8>(kSha384InitialState, 0);

// How far the four mixing functions of FIPS 180-4, section 4.1, rotate or shift.
struct TSha256 {
  using TWord = uint32_t;
  static constexpr auto kRoundConstants = Halves<64>(kSha512RoundConstants, 32);
  static constexpr int kSum[2][3] = {{2, 13, 22}, {6, 11, 25}};
  static constexpr int kSigma[2][3] = {{7, 18, 3}, {17, 19, 10}};
};

struct TSha512 {
  using TWord = uint64_t;
  static constexpr auto kRoundConstants = kSha512RoundConstants;
  static constexpr int kSum[2][3] = {{28, 34, 39}, {14, 18, 41}};
  static constexpr int kSigma[2][3] = {{1, 8, 7}, {19, 61, 6}};
};

template <class Word>
Word Sum(Word x, const int (&by)[3]) {
  return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ std::rotr(x, by[2]);
}

template <class Word>
Word Sigma(Word x, const int (&by)[3]) {
  return std::rotr(x, by[0]) ^ std::rotr(x, by[1]) ^ (x >> by[2]);
}

// One round of FIPS 180-4, section 6.2.2 or 6.4.2, with `input` the round's constant plus its word.
// With `ShortChain`, the terms that wait for E are added last, so that the chain from E to the
// next E is a step shorter for an add more: that pays where rotations need no copies.
template <class Sha, bool ShortChain = false, class Word>
[[gnu::always_inline]] inline void Round(std::array<Word, 8>& v, Word input) {
  const auto [a, b, c, d, e, f, g, h] = v;
  if constexpr (ShortChain) {
    const Word next_e = d + h + input + (g ^ (e & (f ^ g))) + Sum(e, Sha::kSum[1]);
    const Word t2 = Sum(a, Sha::kSum[0]) + (b ^ ((a ^ b) & (b ^ c)));
    v = {next_e + (t2 - d), a, b, c, next_e, e, f, g};
  } else {
    const Word t1 = h + input + (g ^ (e & (f ^ g))) + Sum(e, Sha::kSum[1]);
    const Word t2 = Sum(a, Sha::kSum[0]) + (b ^ ((a ^ b) & (b ^ c)));
    v = {t1 + t2, a, b, c, d + t1, e, f, g};
  }
}

template <class Sha, class Word = typename Sha::TWord>
[[gnu::always_inline]] inline void CompressSha2(std::array<Word, 8>& state, TByteView blocks) {
  for (; !blocks.empty(); blocks = blocks.subspan(16 * sizeof(Word))) {
    Word w[16];
    std::array<Word, 8> v = state;
#pragma GCC unroll 80
    for (size_t i = 0; i < Sha::kRoundConstants.size(); ++i) {
      if (i < 16) {
        w[i] = LoadBE<Word>(blocks.data() + i * sizeof(Word));
      } else {
        w[i % 16] += Sigma(w[(i - 15) % 16], Sha::kSigma[0]) + w[(i - 7) % 16] +
                     Sigma(w[(i - 2) % 16], Sha::kSigma[1]);
      }
      Round<Sha>(v, Sha::kRoundConstants[i] + w[i % 16]);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
  }
}

#ifdef __x86_64__
// The instructions keep the working words A to H in two registers, as ABEF and CDGH.
[[gnu::target("sha,sse4.1")]] void CompressSha256WithCpu(std::array<uint32_t, 8>& state,
                                                         TByteView blocks) {
  const auto load = [](const void* from) {
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
  };
  const __m128i swap_word_bytes =
      _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  constexpr int kUpperHalf = 0x0e;
  __m128i abef = _mm_set_epi32(state[0], state[1], state[4], state[5]);
  __m128i cdgh = _mm_set_epi32(state[2], state[3], state[6], state[7]);
  for (; !blocks.empty(); blocks = blocks.subspan(64)) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 4
    for (size_t i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(load(blocks.data() + 16 * i), swap_word_bytes);
      // Unrolled any further, the constants would crowd the state out of the registers.
#pragma GCC unroll 1
    for (size_t round = 0; round < 64; round += 16) {
#pragma GCC unroll 4
      for (size_t i = 0; i < 4; ++i) {
        const __m128i input = _mm_add_epi32(w[i], load(&TSha256::kRoundConstants[round + 4 * i]));
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, input);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(input, kUpperHalf));
        if (round == 48) continue;
        w[i] = _mm_add_epi32(_mm_sha256msg1_epu32(w[i], w[(i + 1) % 4]),
                             _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
        w[i] = _mm_sha256msg2_epu32(w[i], w[(i + 3) % 4]);
      }
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  const auto [f, e, b, a] = std::bit_cast<std::array<uint32_t, 4>>(abef);
  const auto [h, g, d, c] = std::bit_cast<std::array<uint32_t, 4>>(cdgh);
  state = {a, b, c, d, e, f, g, h};
}
#endif

#ifdef __x86_64__
// The instructions keep A to D in one register, A in the top lane, and E beside them in another's
// top lane; each call of sha1rnds4 runs four rounds, and sha1nexte derives the next E from the A of
// four rounds before.
[[gnu::target("sha,sse4.1")]] void CompressSha1WithCpu(std::array<uint32_t, 8>& state,
                                                       TByteView blocks) {
  const __m128i swap_bytes = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  constexpr int kReverseWords = 0x1b;
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())),
                                   kReverseWords);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; !blocks.empty(); blocks = blocks.subspan(64)) {
    const __m128i abcd_before = abcd;
    const __m128i e_before = e;
    __m128i w[4];
#pragma GCC unroll 4
    for (size_t i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks.data() + 16 * i)), swap_bytes);
    }
    __m128i input = _mm_add_epi32(e, w[0]);
    __m128i previous = abcd;
#pragma GCC unroll 20
    for (size_t group = 0; group < 20; ++group) {
      if (group != 0) input = _mm_sha1nexte_epu32(previous, w[group % 4]);
      previous = abcd;
      switch (group / 5) {
        case 0: abcd = _mm_sha1rnds4_epu32(abcd, input, 0); break;
        case 1: abcd = _mm_sha1rnds4_epu32(abcd, input, 1); break;
        case 2: abcd = _mm_sha1rnds4_epu32(abcd, input, 2); break;
        default: abcd = _mm_sha1rnds4_epu32(abcd, input, 3); break;
      }
      // The words of group + 4, from those of groups 0 to 3 before it.
      if (group + 4 < 20) {
        w[group % 4] = _mm_sha1msg2_epu32(
            _mm_sha1msg1_epu32(w[group % 4], w[(group + 1) % 4]) ^ w[(group + 2) % 4],
            w[(group + 3) % 4]);
      }
    }
    e = _mm_sha1nexte_epu32(previous, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()),
                   _mm_shuffle_epi32(abcd, kReverseWords));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

// SHA-512 with its message schedule in vectors, for two blocks at once: each 128-bit half holds two
// consecutive words of one block, so that the rounds, on the general registers, find the
// schedule's words with the round constants added, a pair of rounds of both blocks together.
using TWordPairs = uint64_t __attribute__((vector_size(32)));
constexpr size_t kSha512Rounds = TSha512::kRoundConstants.size();
using TSha512Inputs = std::array<std::array<uint64_t, 4>, kSha512Rounds / 2>;

// Round inputs, scheduled from the message, so wiped when done; they start unset, since every
// input is written before it is read.
struct TWipedInputs : TSha512Inputs {
  TWipedInputs() = default;
  TWipedInputs(const TWipedInputs&) = delete;
  TWipedInputs& operator=(const TWipedInputs&) = delete;
  ~TWipedInputs() { Wipe(*this); }
};

constexpr TSha512Inputs kPairedConstants = [] {
  TSha512Inputs paired{};
  for (size_t i = 0; i < kSha512Rounds; ++i) {
    paired[i / 2][i % 2] = paired[i / 2][i % 2 + 2] = TSha512::kRoundConstants[i];
  }
  return paired;
}();

template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline TWordPairs RotateRight(TWordPairs x) {
  if constexpr (Bits % 8 == 0) {
    RotateWordsLeftByBytes<sizeof(uint64_t), sizeof(uint64_t) - Bits / 8>(x);
    return x;
  } else {
    return x >> Bits | x << (64 - Bits);
  }
}

template <int Index>
[[gnu::target("avx2"), gnu::always_inline]] inline TWordPairs SmallSigma(TWordPairs x) {
  constexpr auto& by = TSha512::kSigma[Index];
  return RotateRight<by[0]>(x) ^ RotateRight<by[1]>(x) ^ x >> by[2];
}

// Adds the round constants to a pair of words of each block and stores them as round inputs.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreInputs(TWordPairs pair, size_t round,
                                                                    TSha512Inputs& inputs) {
  TWordPairs constants;
  std::memcpy(&constants, &kPairedConstants[round / 2], sizeof constants);
  pair += constants;
  std::memcpy(&inputs[round / 2], &pair, sizeof pair);
}

// The two words at `offset` of each block, in the order of the vectors' halves.
[[gnu::target("avx2"), gnu::always_inline]] inline TWordPairs LoadPairs(const uint8_t* first,
                                                                        const uint8_t* second,
                                                                        size_t offset) {
  const __m256i swap_word_bytes =
      _mm256_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                      14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i words =
      _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second + offset)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + offset)));
  return reinterpret_cast<TWordPairs>(_mm256_shuffle_epi8(words, swap_word_bytes));
}

// The second word of pair `low` and the first of pair `high`.
[[gnu::target("avx2"), gnu::always_inline]] inline TWordPairs Straddle(TWordPairs high,
                                                                       TWordPairs low) {
  return reinterpret_cast<TWordPairs>(
      _mm256_alignr_epi8(reinterpret_cast<__m256i>(high), reinterpret_cast<__m256i>(low), 8));
}

// Loads words 2j and 2j+1 of each block, the first eight steps of scheduling them.
[[gnu::target("avx2"), gnu::always_inline]] inline void LoadStep(size_t j, const uint8_t* first,
                                                                 const uint8_t* second,
                                                                 TWordPairs (&w)[8],
                                                                 TSha512Inputs& inputs) {
  w[j] = LoadPairs(first, second, 16 * j);
  StoreInputs(w[j], 2 * j, inputs);
}

// Computes the words of `round` and the next of both blocks into w[j], j being round / 2 % 8.
[[gnu::target("avx2"), gnu::always_inline]] inline void ScheduleStep(size_t j, size_t round,
                                                                     TWordPairs (&w)[8],
                                                                     TSha512Inputs& inputs) {
  // Words round-16 and -15 lie in w[j]; -15 and -14, -7 and -6, and -2 and -1 are added.
  w[j] += SmallSigma<0>(Straddle(w[(j + 1) % 8], w[j])) + Straddle(w[(j + 5) % 8], w[(j + 4) % 8]) +
          SmallSigma<1>(w[(j + 7) % 8]);
  StoreInputs(w[j], round, inputs);
}

// The rounds of each block of the pair that `now` holds, which schedule the pair at `first` and
// `second` into `next` as they go, so that the vector units work beside the rounds: each block's
// rounds take half of the schedule's steps. Both blocks run one copy of the rounds, which keeps
// the code small enough for the processor's cache of decoded instructions.
[[gnu::target("avx2,bmi2"), gnu::noinline]] void RoundsSha512(std::array<uint64_t, 8>& state,
                                                              const TSha512Inputs& __restrict now,
                                                              size_t count, const uint8_t* first,
                                                              const uint8_t* second,
                                                              TSha512Inputs& __restrict next) {
  TWordPairs w[8];
#pragma GCC unroll 8
  for (size_t j = 0; j < 8; ++j) LoadStep(j, first, second, w, next);
#pragma GCC unroll 1
  for (size_t block = 0; block < count; ++block) {
    // Hidden from the compiler, which would otherwise give the first block a copy of its own.
    asm("" : "+r"(block));
    std::array<uint64_t, 8> v = state;
#pragma GCC unroll 80
    for (size_t i = 0; i < kSha512Rounds; ++i) {
      if (i % 5 == 0) ScheduleStep(i / 5 % 8, 16 + 32 * block + 2 * (i / 5), w, next);
      Round<TSha512, true>(v, now[i / 2][2 * block + i % 2]);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
  }
}

// Fills `inputs` with the 80 round inputs of `first` and of `second`.
[[gnu::target("avx2"), gnu::always_inline]] inline void ScheduleSha512(const uint8_t* first,
                                                                       const uint8_t* second,
                                                                       TSha512Inputs& inputs) {
  TWordPairs w[8];
#pragma GCC unroll 8
  for (size_t j = 0; j < 8; ++j) LoadStep(j, first, second, w, inputs);
#pragma GCC unroll 32
  for (size_t round = 16; round < kSha512Rounds; round += 2) {
    ScheduleStep(round / 2 % 8, round, w, inputs);
  }
}

// The blocks of a message that lie in two places, a hash's waiting block and the caller's bytes
// after it, in their order.
class TBlockCursor {
 public:
  static constexpr size_t kBlockSize = 128;

  TBlockCursor(TByteView head, TByteView body) : pieces_{head, body} {}

  size_t Count() const { return (pieces_[0].size() + pieces_[1].size()) / kBlockSize; }

  // The next block, or null after the last.
  const uint8_t* Next() {
    while (piece_ < pieces_.size() && offset_ == pieces_[piece_].size()) {
      ++piece_;
      offset_ = 0;
    }
    if (piece_ == pieces_.size()) return nullptr;
    const uint8_t* block = pieces_[piece_].data() + offset_;
    offset_ += kBlockSize;
    return block;
  }

 private:
  std::array<TByteView, 2> pieces_;
  size_t piece_ = 0;
  size_t offset_ = 0;
};

// Three blocks or more: each pair's rounds schedule the next pair. Kept out of line, so that the
// short messages' path below stays as small and quick as it was.
[[gnu::target("avx2,bmi2"), gnu::noinline]] void CompressSha512Blocks(
    std::array<uint64_t, 8>& state, TBlockCursor blocks) {
  // The blocks go by pairs; a last block alone is scheduled twice over, and the last pair
  // schedules itself again for want of a next.
  const uint8_t* first = blocks.Next();
  const uint8_t* second = blocks.Next();
  // The two schedules take turns, so that none is copied.
  TWipedInputs first_inputs, second_inputs;
  TSha512Inputs *now = &first_inputs, *next = &second_inputs;
  ScheduleSha512(first, second, *now);
  while (first != nullptr) {
    const uint8_t* next_first = blocks.Next();
    const uint8_t* next_second = next_first != nullptr ? blocks.Next() : nullptr;
    const bool last = next_first == nullptr;
    const uint8_t* scheduled_first = last ? first : next_first;
    const uint8_t* scheduled_second = last ? second : next_second;
    RoundsSha512(state, *now, second == first ? 1 : 2, scheduled_first,
                 scheduled_second != nullptr ? scheduled_second : scheduled_first, *next);
    first = next_first;
    second = next_second != nullptr ? next_second : next_first;
    std::swap(now, next);
  }
}

// A block alone, as a short message or a MAC's outer hash has: its rounds schedule their own inputs
// as they go, each step sixteen rounds ahead of the inputs it makes, so that the schedule runs
// beside the rounds.
[[gnu::target("avx2,bmi2"), gnu::noinline]] void CompressSha512Block(std::array<uint64_t, 8>& state,
                                                                     const uint8_t* block) {
  TWipedInputs inputs;
  TWordPairs w[8];
#pragma GCC unroll 8
  for (size_t j = 0; j < 8; ++j) LoadStep(j, block, block, w, inputs);
  std::array<uint64_t, 8> v = state;
#pragma GCC unroll 80
  for (size_t i = 0; i < kSha512Rounds; ++i) {
    if (i % 2 == 0 && i + 16 < kSha512Rounds) ScheduleStep(i / 2 % 8, i + 16, w, inputs);
    Round<TSha512, true>(v, inputs[i / 2][i % 2]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
}

// Two blocks, scheduled before their rounds: that costs them less than a schedule of a next pair
// that there is not.
[[gnu::target("avx2,bmi2")]] void CompressSha512WithCpu(std::array<uint64_t, 8>& state,
                                                        TByteView head, TByteView body) {
  TBlockCursor blocks(head, body);
  const size_t count = blocks.Count();
  if (count > 2) return CompressSha512Blocks(state, blocks);
  if (count == 0) return;
  const uint8_t* first = blocks.Next();
  if (count == 1) return CompressSha512Block(state, first);
  const uint8_t* second = blocks.Next();
  TWipedInputs inputs;
  ScheduleSha512(first, second, inputs);
  for (size_t block = 0; block < count; ++block) {
    std::array<uint64_t, 8> v = state;
#pragma GCC unroll 80
    for (size_t i = 0; i < kSha512Rounds; ++i) {
      Round<TSha512, true>(v, inputs[i / 2][2 * block + i % 2]);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
  }
}
#endif

uint32_t Sha1Mix(size_t round, uint32_t b, uint32_t c, uint32_t d) {
  if (round < 20) return (d ^ (b & (c ^ d))) + 0x5a827999;
  if (round < 40) return (b ^ c ^ d) + 0x6ed9eba1;
  if (round < 60) return ((b & c) | (d & (b | c))) + 0x8f1bbcdc;
  return (b ^ c ^ d) + 0xca62c1d6;
}

}  // namespace

template <class Word>
void THash_SHA<Word>::Initialize() {
  ResetCount();
  state_ = *initial_state_;
}

// The derived classes add no state of their own.
template <class Word>
bool THash_SHA<Word>::CopyStateFrom(const THashAlgorithm& other) {
  if (typeid(other) != typeid(*this)) return false;
  const auto& same = static_cast<const THash_SHA&>(other);
  CopyPending(same);
  state_ = same.state_;
  return true;
}

template <class Word>
size_t THash_SHA<Word>::HashFinal(TDigest& digest) {
  Finish(std::endian::big);
  for (size_t i = 0; i < state_.size(); ++i) StoreBE<Word>(&digest[i * sizeof(Word)], state_[i]);
  return GetHashSize();
}

template class THash_SHA<uint32_t>;
template class THash_SHA<uint64_t>;

THash_SHA1::THash_SHA1() : THash_SHA(HashSize, kSha1InitialState) {}
THash_SHA2_256::THash_SHA2_256() : THash_SHA(HashSize, kSha256InitialState) {}
THash_SHA2_224::THash_SHA2_224() : THash_SHA2_256(HashSize, kSha224InitialState) {}
THash_SHA2_512::THash_SHA2_512() : THash_SHA(HashSize, kSha512InitialState) {}
THash_SHA2_384::THash_SHA2_384() : THash_SHA2_512(HashSize, kSha384InitialState) {}
THash_SHA2_512_256::THash_SHA2_512_256() : THash_SHA2_512(HashSize, kSha512_256InitialState) {}

void THash_SHA1::Transform(TByteView blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfSha)) return CompressSha1WithCpu(state_, blocks);
#endif
  for (; !blocks.empty(); blocks = blocks.subspan(kBlockSize)) {
    uint32_t w[16];
    std::array<uint32_t, 5> v = {state_[0], state_[1], state_[2], state_[3], state_[4]};
#pragma GCC unroll 80
    for (size_t i = 0; i < 80; ++i) {
      w[i % 16] =
          i < 16 ? LoadBE<uint32_t>(blocks.data() + 4 * i)
                 : std::rotl(w[(i - 3) % 16] ^ w[(i - 8) % 16] ^ w[(i - 14) % 16] ^ w[i % 16], 1);
      const auto [a, b, c, d, e] = v;
      v = {std::rotl(a, 5) + Sha1Mix(i, b, c, d) + e + w[i % 16], a, std::rotl(b, 30), c, d};
    }
    for (size_t i = 0; i < v.size(); ++i) state_[i] += v[i];
  }
}

void THash_SHA2_256::Transform(TByteView blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfSha)) return CompressSha256WithCpu(state_, blocks);
#endif
  CompressSha2<TSha256>(state_, blocks);
}

void THash_SHA2_512::Transform(TByteView blocks) { TransformRun({}, blocks); }

void THash_SHA2_512::TransformRun(TByteView head, TByteView body) {
#ifdef __x86_64__
  if (UseCpuFeature(cfVector)) return CompressSha512WithCpu(state_, head, body);
#endif
  CompressSha2<TSha512>(state_, head);
  CompressSha2<TSha512>(state_, body);
}

}  // namespace xelvantis
