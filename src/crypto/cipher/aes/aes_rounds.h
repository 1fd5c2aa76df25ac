#pragma once

#include <array>
#include <cstddef>

#include "crypto/cipher/aes/ghash.h"
#include "runtime/text/bytes.h"

// The AES block function, by the processor's instructions or by tables.
namespace xelvantis {

inline constexpr size_t kAesBlockSize = 16;

// Where the 32-bit counter lies in a counter block, after the nonce.
inline constexpr size_t kAesCounterOffset = 12;

using TAesBlock = std::array<uint8_t, kAesBlockSize>;

// The round keys of both directions, each as four columns with the first row in the low byte.
struct TAesSchedule {
  static constexpr int kMaxRounds = 14;
  using TRoundKeys = std::array<std::array<uint32_t, 4>, kMaxRounds + 1>;

  alignas(16) TRoundKeys Encryption;
  alignas(16) TRoundKeys Decryption;
  int Rounds;
};

// `key` has 16, 24 or 32 bytes.
void AesExpandKey(TByteView key, TAesSchedule& schedule);

void AesEncrypt(const TAesSchedule& schedule, TByteSpan blocks);
void AesDecrypt(const TAesSchedule& schedule, TByteSpan blocks);

// CBC over whole blocks, in place, from the chain block in `chain` and leaving the last there.
void AesEncryptChain(const TAesSchedule& schedule, TAesBlock& chain, TByteSpan blocks);
void AesDecryptChain(const TAesSchedule& schedule, TAesBlock& chain, TByteSpan blocks);

// XORs `data` with the encryptions of `counter` and its successors, in which only the last four
// bytes count up, big-endian.
void AesApplyCounter(const TAesSchedule& schedule, TAesBlock counter, TByteSpan data);

// The same, with GHASH's running sum absorbing the result, the ciphertext, padded with zeros to
// whole blocks: each group of blocks is hashed as soon as it is made.
void AesSealCounter(const TAesSchedule& schedule, TAesBlock counter, TByteSpan data,
                    const TGHashKey& key, TGHashSum& sum);

}  // namespace xelvantis
