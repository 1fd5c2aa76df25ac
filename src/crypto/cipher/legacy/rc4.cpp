#include "crypto/cipher/legacy/rc4.h"

#include <numeric>
#include <utility>

#include "crypto/byte_utils.h"

namespace xelvantis {

void TCipher_RC4::InitKey(TByteView key) {
  auto& s = start_.Permutation;
  std::iota(s.begin(), s.end(), 0);
  uint8_t j = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    j = static_cast<uint8_t>(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  state_ = start_;
}

void TCipher_RC4::WipeKey() {
  start_.Clear();
  state_.Clear();
}

void TCipher_RC4::ResetIV() {
  TSymmetricAlgorithm::ResetIV();
  state_ = start_;
}

// The key stream is gathered eight bytes at a time and XORed into the data as one word, so that
// the data's loads and stores stay out of the permutation's chain.
void TCipher_RC4::EncryptBlocks(TByteSpan data) {
  uint32_t* const s = state_.Permutation.data();
  uint8_t i = state_.I, j = state_.J;
  const auto next = [&] {
    const uint32_t x = s[++i];
    j = static_cast<uint8_t>(j + x);
    const uint32_t y = s[j];
    s[i] = y;
    s[j] = x;
    return static_cast<uint8_t>(s[static_cast<uint8_t>(x + y)]);
  };
  for (; data.size() >= sizeof(uint64_t); data = data.subspan(sizeof(uint64_t))) {
    uint64_t stream = 0;
#pragma GCC unroll 8
    for (unsigned k = 0; k < 64; k += 8) stream |= uint64_t{next()} << k;
    StoreLE<uint64_t>(data.data(), LoadLE<uint64_t>(data.data()) ^ stream);
  }
  for (uint8_t& byte : data) byte ^= next();
  state_.I = i;
  state_.J = j;
}

}  // namespace xelvantis
