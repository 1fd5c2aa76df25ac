#pragma once

#include <array>

#include "crypto/secret.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// The Poly1305 authenticator (RFC 8439, section 2.5). A key, and an object, serves one message.
class TPoly1305 {
 public:
  using TKey = std::array<uint8_t, 32>;
  using TTag = std::array<uint8_t, 16>;

  explicit TPoly1305(const TKey& key);

  // Feeds `data` and then zeros up to a multiple of 16 bytes.
  void UpdatePadded(TByteView data);

  // Feeds the rest of the message, unpadded, and returns the tag.
  TTag Finish(TByteView data);

 private:
  // Feeds the whole blocks, each with `top_bit` as its bit 128, and returns the rest.
  TByteView Absorb(TByteView data, uint64_t top_bit);

  // Numbers in 64-bit limbs, the lowest first.
  TSecret<std::array<uint64_t, 2>> r_;
  TSecret<std::array<uint64_t, 2>> s_;
  TSecret<std::array<uint64_t, 3>> sum_;
};

}  // namespace xelvantis
