#include "crypto/cipher/aes/aes_rounds.h"

#include <bit>

#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/ghash_groups.h"
#include "crypto/cpu.h"
#include "crypto/secret.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis {
namespace {

enum TDirection { kEncrypt, kDecrypt };

using TColumns = std::array<uint32_t, 4>;

// The product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a = (a << 1) ^ (a >> 7) * 0x1b;
  }
  return product;
}

struct TRoundTables {
  std::array<uint8_t, 256> Substitute;
  std::array<uint32_t, 256> SubstituteAndMix;  // The column that a byte in the first row becomes.
};

constexpr std::array<TRoundTables, 2> MakeTables() {
  std::array<TRoundTables, 2> tables{};
  const auto column = [](uint8_t byte, std::array<uint8_t, 4> factors) {
    uint32_t result = 0;
    for (int row = 0; row < 4; ++row) result |= uint32_t{Multiply(byte, factors[row])} << 8 * row;
    return result;
  };
  const auto add = [&](uint8_t byte, uint8_t inverse) {
    uint8_t image = 0x63;
    for (int shift = 0; shift <= 4; ++shift) image ^= std::rotl(inverse, shift);
    tables[kEncrypt].Substitute[byte] = image;
    tables[kEncrypt].SubstituteAndMix[byte] = column(image, {2, 1, 1, 3});
    tables[kDecrypt].Substitute[image] = byte;
    tables[kDecrypt].SubstituteAndMix[image] = column(byte, {14, 9, 13, 11});
  };
  // The powers of 3 are all the bytes but 0, and those of 0xf6 are their inverses.
  add(0, 0);
  uint8_t byte = 1, inverse = 1;
  do {
    add(byte, inverse);
    byte = Multiply(byte, 3);
    inverse = Multiply(inverse, 0xf6);
  } while (byte != 1);
  return tables;
}

constexpr auto kTables = MakeTables();

uint8_t Row(uint32_t column, int row) { return column >> 8 * row; }

uint32_t SubstituteWord(uint32_t word) {
  uint32_t result = 0;
  for (int row = 0; row < 4; ++row) {
    result |= uint32_t{kTables[kEncrypt].Substitute[Row(word, row)]} << 8 * row;
  }
  return result;
}

uint32_t UnmixColumn(uint32_t column) {
  const uint32_t substituted = SubstituteWord(column);
  uint32_t result = 0;
  for (int row = 0; row < 4; ++row) {
    result ^= std::rotl(kTables[kDecrypt].SubstituteAndMix[Row(substituted, row)], 8 * row);
  }
  return result;
}

template <TDirection Direction>
const TAesSchedule::TRoundKeys& RoundKeys(const TAesSchedule& schedule) {
  return Direction == kEncrypt ? schedule.Encryption : schedule.Decryption;
}

template <TDirection Direction, bool Last>
TColumns Round(const TColumns& state, TColumns key) {
  constexpr int kRowShift = Direction == kEncrypt ? 1 : 3;
  const TRoundTables& tables = kTables[Direction];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    const int column = i / 4, row = i % 4;
    const uint8_t byte = Row(state[(column + row * kRowShift) % 4], row);
    key[column] ^= std::rotl<uint32_t>(
        Last ? tables.Substitute[byte] : tables.SubstituteAndMix[byte], 8 * row);
  }
  return key;
}

template <TDirection Direction>
void TransformWithTables(const TAesSchedule& schedule, TByteSpan blocks) {
  const auto& keys = RoundKeys<Direction>(schedule);
  for (; !blocks.empty(); blocks = blocks.subspan(kAesBlockSize)) {
    auto state = Load<TColumns>(blocks.data());
    for (int column = 0; column < 4; ++column) state[column] ^= keys[0][column];
    for (int round = 1; round < schedule.Rounds; ++round)
      state = Round<Direction, false>(state, keys[round]);
    Store(blocks.data(), Round<Direction, true>(state, keys[schedule.Rounds]));
  }
}

#ifdef __x86_64__
// A round takes several cycles but a new one can start in each, so blocks go through in groups.
constexpr size_t kLanes = 8;
constexpr size_t kGroupSize = kLanes * kAesBlockSize;

__m128i LoadBlock(const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); }
void StoreBlock(void* to, __m128i block) { _mm_storeu_si128(static_cast<__m128i*>(to), block); }

// `between(round)` runs after each round but the last: work for other units of the processor.
template <TDirection Direction, size_t Lanes, class Between>
[[gnu::target("aes,sse4.1"), gnu::always_inline]] inline void RunRounds(
    const TAesSchedule& schedule, __m128i (&blocks)[Lanes], Between between) {
  const auto& keys = RoundKeys<Direction>(schedule);
#pragma GCC unroll 8
  for (__m128i& block : blocks) block ^= LoadBlock(&keys[0]);
  for (int round = 1; round < schedule.Rounds; ++round) {
    const __m128i key = LoadBlock(&keys[round]);
#pragma GCC unroll 8
    for (__m128i& block : blocks) {
      block = Direction == kEncrypt ? _mm_aesenc_si128(block, key) : _mm_aesdec_si128(block, key);
    }
    between(round);
  }
  const __m128i key = LoadBlock(&keys[schedule.Rounds]);
#pragma GCC unroll 8
  for (__m128i& block : blocks) {
    block =
        Direction == kEncrypt ? _mm_aesenclast_si128(block, key) : _mm_aesdeclast_si128(block, key);
  }
}

template <TDirection Direction, size_t Lanes>
[[gnu::target("aes,sse4.1"), gnu::always_inline]] inline void RunRounds(
    const TAesSchedule& schedule, __m128i (&blocks)[Lanes]) {
  RunRounds<Direction>(schedule, blocks, [](int) {});
}

// Transforms as many groups of `Lanes` blocks as there are and returns the rest.
template <TDirection Direction, size_t Lanes>
[[gnu::target("aes,sse4.1")]] TByteSpan TransformWithCpu(const TAesSchedule& schedule,
                                                         TByteSpan data) {
  for (; data.size() >= Lanes * kAesBlockSize; data = data.subspan(Lanes * kAesBlockSize)) {
    __m128i blocks[Lanes];
#pragma GCC unroll 8
    for (size_t i = 0; i < Lanes; ++i) blocks[i] = LoadBlock(&data[i * kAesBlockSize]);
    RunRounds<Direction>(schedule, blocks);
#pragma GCC unroll 8
    for (size_t i = 0; i < Lanes; ++i) StoreBlock(&data[i * kAesBlockSize], blocks[i]);
  }
  return data;
}

constexpr size_t kCacheLine = 64;
constexpr size_t kPrefetchDistance = 8 * kGroupSize;

// The counter blocks of AES-GCM's groups, kept with their bytes in the reverse order so that the
// last four count up as a 32-bit number.
struct TCounterBlocks {
  __m128i Next;

  [[gnu::target("sse4.1"), gnu::always_inline]] static __m128i Swap(__m128i block) {
    return _mm_shuffle_epi8(block,
                            _mm_set_epi8(12, 13, 14, 15, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  }

  [[gnu::target("sse4.1"), gnu::always_inline]] void Take(__m128i (&blocks)[kLanes]) {
    const __m128i one = _mm_set_epi32(1, 0, 0, 0);
#pragma GCC unroll 8
    for (__m128i& block : blocks) {
      block = Swap(Next);
      Next = _mm_add_epi32(Next, one);
    }
  }
};

// Encrypts the next group of counter blocks and XORs it into the group at `data`. `between(round)`
// runs after each round but the last, with the round as a constant.
template <int Rounds, class Between>
[[gnu::target("aes,sse4.1"), gnu::always_inline]] inline void EncryptCounterGroup(
    const TAesSchedule::TRoundKeys& keys, TCounterBlocks& counters, uint8_t* data,
    Between between) {
  __m128i stream[kLanes];
  counters.Take(stream);
  // The bytes eight groups on are asked for now, which a long message gains by. A prefetch past
  // the end of the data is harmless.
#pragma GCC unroll 2
  for (size_t line = 0; line < kGroupSize; line += kCacheLine) {
    _mm_prefetch(reinterpret_cast<const char*>(data) + kPrefetchDistance + line, _MM_HINT_T0);
  }
  const __m128i first_key = LoadBlock(&keys[0]);
#pragma GCC unroll 8
  for (__m128i& block : stream) block ^= first_key;
#pragma GCC unroll 16
  for (int round = 1; round < Rounds; ++round) {
    const __m128i key = LoadBlock(&keys[round]);
#pragma GCC unroll 8
    for (__m128i& block : stream) block = _mm_aesenc_si128(block, key);
    between(round);
  }
  const __m128i last_key = LoadBlock(&keys[Rounds]);
#pragma GCC unroll 8
  for (size_t i = 0; i < kLanes; ++i) {
    uint8_t* block = data + i * kAesBlockSize;
    // The last round adds its key, so the plaintext added to the key costs the block nothing.
    StoreBlock(block, _mm_aesenclast_si128(stream[i], last_key ^ LoadBlock(block)));
  }
}

// Handles the whole groups, advances `counter` past them and returns the rest. Where `Hashed`,
// `sum` absorbs each group while the next is encrypted, its blocks spread evenly over the rounds,
// so that the multiplications share the AES units' time in even parts.
template <int Rounds, bool Hashed>
[[gnu::target("aes,pclmul,sse4.1"), gnu::always_inline]] inline TByteSpan ApplyCounterGroupsOf(
    const TAesSchedule& schedule, TAesBlock& counter, TByteSpan data, const TGHashKey* key,
    TGHashSum* sum) {
  static_assert(kGroupSize == sizeof(TGHashKey::Powers));
  static_assert(Rounds - 1 > static_cast<int>(kLanes));
  const auto& keys = schedule.Encryption;
  TCounterBlocks counters{TCounterBlocks::Swap(LoadBlock(&counter))};
  const auto no_work = [](int) {};
  if constexpr (!Hashed) {
    for (; data.size() >= kGroupSize; data = data.subspan(kGroupSize)) {
      EncryptCounterGroup<Rounds>(keys, counters, data.data(), no_work);
    }
  } else if (data.size() >= kGroupSize) {
    __m128i hash = reinterpret_cast<__m128i>(*sum);
    EncryptCounterGroup<Rounds>(keys, counters, data.data(), no_work);
    // The group made last, which is still to be hashed.
    const uint8_t* made = data.data();
    for (data = data.subspan(kGroupSize); data.size() >= kGroupSize;
         data = data.subspan(kGroupSize)) {
      __m128i low = _mm_setzero_si128(), middle = low, high = low;
      EncryptCounterGroup<Rounds>(
          keys, counters, data.data(), [&](int round) __attribute__((target("pclmul,sse4.1"))) {
#pragma GCC unroll 8
            for (size_t j = 0; j < kLanes; ++j) {
              if (1 + j * (Rounds - 1) / kLanes != static_cast<size_t>(round)) continue;
              // The first block, which waits for the last group's sum, goes last.
              const size_t i = (j + 1) % kLanes;
              __m128i element = GHashElement(LoadBlock(made + i * kAesBlockSize));
              if (i == 0) element ^= hash;
              GHashMultiplyInto(*key, i, element, low, middle, high);
            }
          });
      hash = GHashReduce(low, middle, high);
      made = data.data();
    }
    *sum = reinterpret_cast<TGHashSum>(GHashAbsorbGroup(*key, hash, made, kLanes));
  }
  StoreBlock(&counter, TCounterBlocks::Swap(counters.Next));
  return data;
}

// The code of the schedule's key size.
template <bool Hashed>
[[gnu::target("aes,pclmul,sse4.1"), gnu::always_inline]] inline TByteSpan ApplyCounterByRounds(
    const TAesSchedule& schedule, TAesBlock& counter, TByteSpan data, const TGHashKey* key,
    TGHashSum* sum) {
  switch (schedule.Rounds) {
    case 10: return ApplyCounterGroupsOf<10, Hashed>(schedule, counter, data, key, sum);
    case 12: return ApplyCounterGroupsOf<12, Hashed>(schedule, counter, data, key, sum);
    default: return ApplyCounterGroupsOf<14, Hashed>(schedule, counter, data, key, sum);
  }
}

template <bool Hashed>
[[gnu::target("aes,pclmul,sse4.1")]] TByteSpan ApplyCounterWithCpu(const TAesSchedule& schedule,
                                                                   TAesBlock& counter,
                                                                   TByteSpan data,
                                                                   const TGHashKey* key,
                                                                   TGHashSum* sum) {
  return ApplyCounterByRounds<Hashed>(schedule, counter, data, key, sum);
}

// The same in AVX's encoding, whose instructions leave their operands as they are and take any
// from memory: a group takes fewer of them, which the decoder is short of.
template <bool Hashed>
[[gnu::target("avx2,aes,pclmul,sse4.1")]] TByteSpan ApplyCounterWithAvx(
    const TAesSchedule& schedule, TAesBlock& counter, TByteSpan data, const TGHashKey* key,
    TGHashSum* sum) {
  return ApplyCounterByRounds<Hashed>(schedule, counter, data, key, sum);
}

// The same on 256-bit vectors of two blocks each, in groups of sixteen blocks, where VAES runs
// both blocks' rounds in one instruction.
constexpr size_t kPairLanes = 8;

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BroadcastBlock(const void* from) {
  return _mm256_broadcastsi128_si256(LoadBlock(from));
}
constexpr size_t kPairGroupSize = 2 * kPairLanes * kAesBlockSize;

[[gnu::target("vaes,vpclmulqdq,avx2,aes,pclmul,sse4.1")]] TByteSpan ApplyCounterWithVectorAes(
    const TAesSchedule& schedule, TAesBlock& counter, TByteSpan data, const TGHashKey* key,
    TGHashSum* sum) {
  const auto& keys = schedule.Encryption;
  __m128i hash = key != nullptr ? reinterpret_cast<__m128i>(*sum) : _mm_setzero_si128();
  const __m128i swap_counter = _mm_set_epi8(12, 13, 14, 15, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i swap_counters = _mm256_broadcastsi128_si256(swap_counter);
  const __m256i two = _mm256_set_epi32(2, 0, 0, 0, 2, 0, 0, 0);
  // The counters of the next two blocks, the first in the low half.
  __m256i next = _mm256_add_epi32(
      _mm256_broadcastsi128_si256(_mm_shuffle_epi8(LoadBlock(&counter), swap_counter)),
      _mm256_set_epi32(1, 0, 0, 0, 0, 0, 0, 0));
  for (; data.size() >= kPairGroupSize; data = data.subspan(kPairGroupSize)) {
    __m256i pairs[kPairLanes];
    const __m256i first_key = BroadcastBlock(&keys[0]);
#pragma GCC unroll 8
    for (__m256i& pair : pairs) {
      pair = _mm256_shuffle_epi8(next, swap_counters) ^ first_key;
      next = _mm256_add_epi32(next, two);
    }
    for (int round = 1; round < schedule.Rounds; ++round) {
      const __m256i key = BroadcastBlock(&keys[round]);
#pragma GCC unroll 8
      for (__m256i& pair : pairs) pair = _mm256_aesenc_epi128(pair, key);
    }
    const __m256i last_key = BroadcastBlock(&keys[schedule.Rounds]);
#pragma GCC unroll 8
    for (size_t i = 0; i < kPairLanes; ++i) {
      auto* pair = reinterpret_cast<__m256i*>(&data[2 * i * kAesBlockSize]);
      pairs[i] = _mm256_aesenclast_epi128(pairs[i], last_key) ^ _mm256_loadu_si256(pair);
      _mm256_storeu_si256(pair, pairs[i]);
    }
    if (key != nullptr) {
      hash = GHashAbsorbPairs(*key, hash, reinterpret_cast<const __m256i(&)[4]>(pairs[0]));
      hash = GHashAbsorbPairs(*key, hash, reinterpret_cast<const __m256i(&)[4]>(pairs[4]));
    }
  }
  if (key != nullptr) *sum = reinterpret_cast<TGHashSum>(hash);
  StoreBlock(&counter, _mm_shuffle_epi8(_mm256_castsi256_si128(next), swap_counter));
  return data;
}

// ECB and CBC decryption two blocks to a vector, in groups of as many pairs as CTR's.
template <TDirection Direction>
[[gnu::target("vaes,avx2,aes,sse4.1"), gnu::always_inline]] inline void RunPairRounds(
    const TAesSchedule& schedule, __m256i (&pairs)[kPairLanes]) {
  const auto& keys = RoundKeys<Direction>(schedule);
  const __m256i first_key = BroadcastBlock(&keys[0]);
#pragma GCC unroll 8
  for (__m256i& pair : pairs) pair ^= first_key;
  for (int round = 1; round < schedule.Rounds; ++round) {
    const __m256i key = BroadcastBlock(&keys[round]);
#pragma GCC unroll 8
    for (__m256i& pair : pairs) {
      pair =
          Direction == kEncrypt ? _mm256_aesenc_epi128(pair, key) : _mm256_aesdec_epi128(pair, key);
    }
  }
  const __m256i last_key = BroadcastBlock(&keys[schedule.Rounds]);
#pragma GCC unroll 8
  for (__m256i& pair : pairs) {
    pair = Direction == kEncrypt ? _mm256_aesenclast_epi128(pair, last_key)
                                 : _mm256_aesdeclast_epi128(pair, last_key);
  }
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadPair(const uint8_t* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void StorePair(uint8_t* to, __m256i pair) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), pair);
}

template <TDirection Direction>
[[gnu::target("vaes,avx2,aes,sse4.1")]] TByteSpan TransformWithVectorAes(
    const TAesSchedule& schedule, TByteSpan data) {
  for (; data.size() >= kPairGroupSize; data = data.subspan(kPairGroupSize)) {
    __m256i pairs[kPairLanes];
#pragma GCC unroll 8
    for (size_t i = 0; i < kPairLanes; ++i) pairs[i] = LoadPair(&data[2 * i * kAesBlockSize]);
    RunPairRounds<Direction>(schedule, pairs);
#pragma GCC unroll 8
    for (size_t i = 0; i < kPairLanes; ++i) StorePair(&data[2 * i * kAesBlockSize], pairs[i]);
  }
  return data;
}

// Each pair is XORed with the two ciphertext blocks before it, the last pair first, so that what
// it needs is still in place.
[[gnu::target("vaes,avx2,aes,sse4.1")]] TByteSpan DecryptChainWithVectorAes(
    const TAesSchedule& schedule, TAesBlock& chain, TByteSpan data) {
  __m128i previous = LoadBlock(&chain);
  for (; data.size() >= kPairGroupSize; data = data.subspan(kPairGroupSize)) {
    __m256i pairs[kPairLanes];
#pragma GCC unroll 8
    for (size_t i = 0; i < kPairLanes; ++i) pairs[i] = LoadPair(&data[2 * i * kAesBlockSize]);
    const __m128i last = LoadBlock(&data[kPairGroupSize - kAesBlockSize]);
    RunPairRounds<kDecrypt>(schedule, pairs);
#pragma GCC unroll 8
    for (size_t i = kPairLanes; i-- > 1;) {
      StorePair(&data[2 * i * kAesBlockSize],
                pairs[i] ^ LoadPair(&data[(2 * i - 1) * kAesBlockSize]));
    }
    StorePair(&data[0], pairs[0] ^ _mm256_set_m128i(LoadBlock(&data[0]), previous));
    previous = last;
  }
  StoreBlock(&chain, previous);
  return data;
}

// The widest path that the processor has, for the whole groups; returns the rest.
TByteSpan ApplyCounterGroups(const TAesSchedule& schedule, TAesBlock& counter, TByteSpan data,
                             const TGHashKey* key = nullptr, TGHashSum* sum = nullptr) {
  if (data.size() >= kPairGroupSize && UseCpuFeature(cfVectorAes)) {
    data = ApplyCounterWithVectorAes(schedule, counter, data, key, sum);
  }
  if (UseCpuFeature(cfVector)) {
    return key != nullptr ? ApplyCounterWithAvx<true>(schedule, counter, data, key, sum)
                          : ApplyCounterWithAvx<false>(schedule, counter, data, key, sum);
  }
  return key != nullptr ? ApplyCounterWithCpu<true>(schedule, counter, data, key, sum)
                        : ApplyCounterWithCpu<false>(schedule, counter, data, key, sum);
}
#endif

#ifdef __x86_64__
// A CBC chain is serial: each block waits for the one before it, so the round keys stay in
// registers and nothing else stands between two blocks.
template <int Rounds>
[[gnu::target("aes,sse4.1")]] void EncryptChainWithCpu(const TAesSchedule& schedule,
                                                       TAesBlock& chain, TByteSpan blocks) {
  __m128i keys[Rounds + 1];
#pragma GCC unroll 15
  for (int round = 0; round <= Rounds; ++round)
    keys[round] = LoadBlock(&schedule.Encryption[round]);
  __m128i block = LoadBlock(&chain);
  for (; !blocks.empty(); blocks = blocks.subspan(kAesBlockSize)) {
    block ^= LoadBlock(blocks.data()) ^ keys[0];
#pragma GCC unroll 14
    for (int round = 1; round < Rounds; ++round) block = _mm_aesenc_si128(block, keys[round]);
    block = _mm_aesenclast_si128(block, keys[Rounds]);
    StoreBlock(blocks.data(), block);
  }
  StoreBlock(&chain, block);
}

// Decryption is parallel: each group is decrypted at once, then XORed with the ciphertext before
// it, which stays in registers, as the rounds take their keys from memory.
[[gnu::target("aes,sse4.1")]] TByteSpan DecryptChainWithCpu(const TAesSchedule& schedule,
                                                            TAesBlock& chain, TByteSpan data) {
  __m128i previous = LoadBlock(&chain);
  for (; data.size() >= kGroupSize; data = data.subspan(kGroupSize)) {
    __m128i blocks[kLanes], ciphertext[kLanes];
#pragma GCC unroll 8
    for (size_t i = 0; i < kLanes; ++i) {
      blocks[i] = ciphertext[i] = LoadBlock(&data[i * kAesBlockSize]);
    }
    RunRounds<kDecrypt>(schedule, blocks);
    StoreBlock(&data[0], blocks[0] ^ previous);
#pragma GCC unroll 8
    for (size_t i = 1; i < kLanes; ++i) {
      StoreBlock(&data[i * kAesBlockSize], blocks[i] ^ ciphertext[i - 1]);
    }
    previous = ciphertext[kLanes - 1];
  }
  StoreBlock(&chain, previous);
  return data;
}
#endif

template <TDirection Direction>
void Transform(const TAesSchedule& schedule, TByteSpan blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) {
    if (blocks.size() >= kPairGroupSize && UseCpuFeature(cfVectorAes)) {
      blocks = TransformWithVectorAes<Direction>(schedule, blocks);
    }
    TransformWithCpu<Direction, 1>(schedule, TransformWithCpu<Direction, kLanes>(schedule, blocks));
    return;
  }
#endif
  TransformWithTables<Direction>(schedule, blocks);
}

#ifdef __x86_64__
// With the four columns equal, the last round's ShiftRows moves nothing, leaving SubBytes.
[[gnu::target("aes,sse4.1")]] uint32_t SubstituteWordWithCpu(uint32_t word) {
  const __m128i columns = _mm_set1_epi32(static_cast<int>(word));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_aesenclast_si128(columns, __m128i{})));
}

[[gnu::target("aes,sse4.1")]] void UnmixColumnsWithCpu(TColumns& columns) {
  StoreBlock(&columns, _mm_aesimc_si128(LoadBlock(&columns)));
}
#endif

// The key schedule's steps, by the processor where it can, since the tables' indices are secret.
uint32_t SubstituteKeyWord(uint32_t word) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) return SubstituteWordWithCpu(word);
#endif
  return SubstituteWord(word);
}

void UnmixColumns(TColumns& columns) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) return UnmixColumnsWithCpu(columns);
#endif
  for (uint32_t& column : columns) column = UnmixColumn(column);
}

}  // namespace

void AesExpandKey(TByteView key, TAesSchedule& schedule) {
  const int key_words = static_cast<int>(key.size() / 4);
  const int rounds = schedule.Rounds = key_words + 6;
  const auto word = [&](int i) -> uint32_t& { return schedule.Encryption[i / 4][i % 4]; };

  for (int i = 0; i < key_words; ++i) word(i) = GetIntLE(&key[4 * i]);
  uint8_t round_constant = 1;
  for (int i = key_words; i < 4 * (rounds + 1); ++i) {
    uint32_t previous = word(i - 1);
    if (i % key_words == 0) {
      previous = SubstituteKeyWord(std::rotr(previous, 8)) ^ round_constant;
      round_constant = Multiply(round_constant, 2);
    } else if (key_words > 6 && i % key_words == 4) {
      previous = SubstituteKeyWord(previous);
    }
    word(i) = word(i - key_words) ^ previous;
  }

  // The equivalent inverse cipher of FIPS 197, section 5.3.5.
  for (int round = 0; round <= rounds; ++round) {
    TColumns& columns = schedule.Decryption[round] = schedule.Encryption[rounds - round];
    if (round == 0 || round == rounds) continue;
    UnmixColumns(columns);
  }
}

void AesEncrypt(const TAesSchedule& schedule, TByteSpan blocks) {
  Transform<kEncrypt>(schedule, blocks);
}

void AesDecrypt(const TAesSchedule& schedule, TByteSpan blocks) {
  Transform<kDecrypt>(schedule, blocks);
}

void AesEncryptChain(const TAesSchedule& schedule, TAesBlock& chain, TByteSpan blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) {
    switch (schedule.Rounds) {
      case 10: return EncryptChainWithCpu<10>(schedule, chain, blocks);
      case 12: return EncryptChainWithCpu<12>(schedule, chain, blocks);
      default: return EncryptChainWithCpu<14>(schedule, chain, blocks);
    }
  }
#endif
  for (; !blocks.empty(); blocks = blocks.subspan(kAesBlockSize)) {
    const TByteSpan block = blocks.first(kAesBlockSize);
    XorBuffers(block, chain);
    TransformWithTables<kEncrypt>(schedule, block);
    CopyBytes(block, chain.data());
  }
}

void AesDecryptChain(const TAesSchedule& schedule, TAesBlock& chain, TByteSpan blocks) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) {
    if (blocks.size() >= kPairGroupSize && UseCpuFeature(cfVectorAes)) {
      blocks = DecryptChainWithVectorAes(schedule, chain, blocks);
    }
    blocks = DecryptChainWithCpu(schedule, chain, blocks);
  }
#endif
  if (blocks.empty()) return;
  // From the last block back, each XORed with the ciphertext before it, still in place.
  const TAesBlock last = Load<TAesBlock>(blocks.last(kAesBlockSize).data());
  for (size_t offset = blocks.size(); offset != 0;) {
    offset -= kAesBlockSize;
    const TByteSpan block = blocks.subspan(offset, kAesBlockSize);
    AesDecrypt(schedule, block);
    XorBuffers(block, offset == 0 ? TByteView(chain)
                                  : blocks.subspan(offset - kAesBlockSize, kAesBlockSize));
  }
  chain = last;
}

void AesSealCounter(const TAesSchedule& schedule, TAesBlock counter, TByteSpan data,
                    const TGHashKey& key, TGHashSum& sum) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) data = ApplyCounterGroups(schedule, counter, data, &key, &sum);
#endif
  AesApplyCounter(schedule, counter, data);
  sum = GHashAbsorb(key, sum, data);
}

void AesApplyCounter(const TAesSchedule& schedule, TAesBlock counter, TByteSpan data) {
#ifdef __x86_64__
  if (UseCpuFeature(cfAes)) data = ApplyCounterGroups(schedule, counter, data);
#endif
  TSecret<TAesBlock> stream;
  while (!data.empty()) {
    const size_t count = std::min(data.size(), kAesBlockSize);
    CopyBytes(counter, stream.data());
    AesEncrypt(schedule, stream);
    XorBuffers(data, {stream.data(), count});
    PutIntBE(GetIntBE(&counter[kAesCounterOffset]) + 1, &counter[kAesCounterOffset]);
    data = data.subspan(count);
  }
}

}  // namespace xelvantis
