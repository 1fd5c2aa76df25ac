#include "crypto/cipher/legacy/rc4.h"

#include <numeric>
#include <utility>

namespace xelvantis {

void TCipher_RC4::InitKey(TByteView key) {
  auto& s = start_.Permutation;
  std::iota(s.begin(), s.end(), 0);
  uint8_t j = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    j += s[i] + key[i % key.size()];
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

void TCipher_RC4::EncryptBlocks(TByteSpan data) {
  auto& s = state_.Permutation;
  uint8_t i = state_.I, j = state_.J;
  for (uint8_t& byte : data) {
    j += s[++i];
    std::swap(s[i], s[j]);
    byte ^= s[static_cast<uint8_t>(s[i] + s[j])];
  }
  state_.I = i;
  state_.J = j;
}

}  // namespace xelvantis
