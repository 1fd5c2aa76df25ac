#include "crypto/hash/sha.h"

#include <cstring>
#include <typeinfo>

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
using TInputRow = TSha512Inputs::value_type;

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

// Adds the round constants of `constants` to a pair of words of each block and stores them as the
// round inputs of `row`.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreRow(TWordPairs pair,
                                                                 const TInputRow& constants,
                                                                 TInputRow& row) {
  TWordPairs added;
  std::memcpy(&added, &constants, sizeof added);
  pair += added;
  std::memcpy(&row, &pair, sizeof pair);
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

// Computes the words of a round and the next of both blocks into w[j], j being the round / 2 % 8.
[[gnu::target("avx2"), gnu::always_inline]] inline void NextWords(size_t j, TWordPairs (&w)[8]) {
  // Words round-16 and -15 lie in w[j]; -15 and -14, -7 and -6, and -2 and -1 are added.
  w[j] += SmallSigma<0>(Straddle(w[(j + 1) % 8], w[j])) + Straddle(w[(j + 5) % 8], w[(j + 4) % 8]) +
          SmallSigma<1>(w[(j + 7) % 8]);
}

// The blocks of a message that lie in two places, a hash's waiting block and the caller's bytes
// after it, in their order.
class TBlockCursor {
 public:
  static constexpr size_t kBlockSize = 128;

  TBlockCursor(TByteView head, TByteView body) : pieces_{head, body} {}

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

// The blocks go by pairs, a last block alone paired with itself. The first block's rounds schedule
// the inputs of both as they go, each step sixteen rounds ahead of the inputs it makes, so that the
// vector units work beside the rounds; the second block's rounds read them. The rounds run sixteen
// at a time in a loop, with their words' names turned round by the unrolled sixteen, which keeps
// the code small enough for the processor's cache of decoded instructions.
[[gnu::target("avx2,bmi2"), gnu::noinline]] void CompressSha512WithCpu(
    std::array<uint64_t, 8>& state, TByteView head, TByteView body) {
  TBlockCursor blocks(head, body);
  const uint8_t* first = blocks.Next();
  if (first == nullptr) return;
  TWipedInputs inputs;
  for (; first != nullptr; first = blocks.Next()) {
    const uint8_t* second = blocks.Next();
    TWordPairs w[8];
#pragma GCC unroll 8
    for (size_t j = 0; j < 8; ++j) {
      w[j] = LoadPairs(first, second != nullptr ? second : first, 16 * j);
      StoreRow(w[j], kPairedConstants[j], inputs[j]);
    }
    // Lane 0 of a row holds the first block's inputs, lane 2 the second's.
    for (size_t lane = 0; lane < (second != nullptr ? 4 : 2); lane += 2) {
      std::array<uint64_t, 8> v = state;
      const TInputRow* rows = inputs.data();
      if (lane == 0) {
        TInputRow* next = inputs.data() + 8;
        const TInputRow* constants = kPairedConstants.data() + 8;
#pragma GCC unroll 1
        for (; next != inputs.data() + inputs.size(); rows += 8, next += 8, constants += 8) {
#pragma GCC unroll 16
          for (size_t k = 0; k < 16; ++k) {
            if (k % 2 == 0) {
              NextWords(k / 2, w);
              StoreRow(w[k / 2], constants[k / 2], next[k / 2]);
            }
            Round<TSha512, true>(v, rows[k / 2][k % 2]);
          }
        }
      }
#pragma GCC unroll 1
      for (; rows != inputs.data() + inputs.size(); rows += 8) {
#pragma GCC unroll 16
        for (size_t k = 0; k < 16; ++k) Round<TSha512, true>(v, rows[k / 2][lane + k % 2]);
      }
#pragma GCC unroll 8
      for (size_t i = 0; i < state.size(); ++i) state[i] += v[i];
    }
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
