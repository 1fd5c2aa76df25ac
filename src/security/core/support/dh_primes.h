#pragma once

#include "security/core/bigint/big_integer.h"

// The primes of the standard Diffie-Hellman groups, by their size. The generator is always 2. A
// size that has no group raises seInvalidInputArgs.
namespace xelvantis {

// 1024 bits (RFC 2409), or 1536, 2048, 3072, 4096, 6144 or 8192 bits (RFC 3526).
TBigInteger ModpPrime(int bits);

// 2048, 3072, 4096, 6144 or 8192 bits (RFC 7919). These are the groups of TLS.
TBigInteger FfdhePrime(int bits);

}  // namespace xelvantis
