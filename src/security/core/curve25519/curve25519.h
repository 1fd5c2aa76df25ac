#pragma once

#include <array>
#include <cstdint>

#include "runtime/text/bytes.h"

// X25519 (RFC 7748) and pure Ed25519 (RFC 8032). Work on a scalar or a seed takes no branch and no
// memory index from it. Everything may be called from any thread.
namespace xelvantis {

using T32Bytes = std::array<uint8_t, 32>;

// The u-coordinate of scalar * P. The top bit of `u` is ignored. A point of small order gives all
// zeros, which a key agreement must refuse.
T32Bytes X25519(const T32Bytes& scalar, const T32Bytes& u);

T32Bytes Ed25519PublicKey(const T32Bytes& seed);

// The 64 bytes R and S. Raises seInvalidInputArgs unless the public key is the seed's own, because
// two signatures of one message under different keys would reveal the private scalar.
TBytes Ed25519Sign(TByteView message, const T32Bytes& seed, const T32Bytes& public_key);

// False also for a signature or a key that is not in its canonical form.
bool Ed25519Verify(TByteView message, TByteView signature, const T32Bytes& public_key);

}  // namespace xelvantis
