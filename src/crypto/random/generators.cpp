/*
 * Serves system bytes until seeded, then the output of a register that is run through a cipher.
 * Seed and Random take the lock and call the virtual LoadRegister and Generate, so these must not
 * lock again.
 */
#include "crypto/random/generators.h"

#include "crypto/byte_utils.h"
#include "runtime/streams/stream.h"

namespace xelvantis {
namespace {

// Scrambles every seed of the shift register. Any value would do.
constexpr uint32_t kStartValue = 0x9e3779b9;

// The low terms of the feedback polynomial x^128 + x^7 + x^2 + x + 1.
constexpr uint16_t kFeedback = 0x87;

// The carry-less product of each byte with those terms.
constexpr auto kFeedbackTable = [] {
  std::array<uint16_t, 256> table{};
  // Builds each product from that of the byte shifted right: table[1] is 0x87, table[2] is 0x10e
  // and table[3] is 0x10e ^ 0x87 = 0x189.
  for (size_t byte = 1; byte < table.size(); ++byte)
    table[byte] = table[byte >> 1] << 1 ^ (byte & 1) * kFeedback;
  return table;
}();

}  // namespace

TScRandom::TScRandom() {
  cipher_.GenerateKey();
  cipher_.GenerateIV();
}

void TScRandom::Seed(TByteView data) {
  const std::lock_guard lock(mutex_.Get());
  seeded_ = !data.empty();
  LoadRegister(data);
}

void TScRandom::SeedFromStream(TStream& stream) {
  stream.SetPosition(0);
  Seed(stream.ReadToEnd());
}

void TScRandom::Random(TByteSpan buffer) {
  const std::lock_guard lock(mutex_.Get());
  if (!seeded_) return FillRandom(buffer);
  Generate(buffer);
  Whiten(buffer);
}

void TScRandom::LoadRegister(TByteView seed) {
  uint32_t sum = 0;
  // Adds the bytes in little-endian groups of four, modulo 2^32: 01 02 03 04 05 gives 0x04030201 +
  // 5 = 0x04030206.
  for (size_t i = 0; i < seed.size(); ++i) sum += uint32_t{seed[i]} << 8 * (i % sizeof(sum));
  PutIntLE(sum, register_.data());
  Whiten(register_);
}

void TScRandom::Generate(TByteSpan buffer) {
  // The generator XORs into the buffer, so old contents would otherwise alter the output.
  std::fill(buffer.begin(), buffer.end(), 0);
  PutIntLE(RndXorBuffer(GetIntLE(register_.data()), buffer), register_.data());
}

void TScRandomLFSR::LoadRegister(TByteView seed) {
  position_ = 0;
  shift_register_.Clear();
  for (size_t i = 0; i < seed.size(); ++i) shift_register_[i % shift_register_.size()] += seed[i];
  RndXorBuffer(kStartValue, shift_register_);
  Whiten(shift_register_);
}

void TScRandomLFSR::Generate(TByteSpan buffer) {
  const size_t size = shift_register_.size();
  for (auto output = buffer.rbegin(); output != buffer.rend(); ++output) {
    *output = shift_register_[position_];
    const uint16_t feedback = kFeedbackTable[*output];
    // Moving position_ replaces shifting all 16 bytes. An output of 0x03 has feedback 0x189: 0x89
    // takes its place and 0x01 goes into the byte before, which for position 0 is 15.
    shift_register_[position_] = feedback & 0xff;
    shift_register_[(position_ + size - 1) % size] ^= feedback >> 8;
    position_ = (position_ + 1) % size;
  }
}

}  // namespace xelvantis
