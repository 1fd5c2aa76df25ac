/*
 * Drives the derived class's HashCore and HashFinal and keeps the digest in hash_value_, which the
 * returned views point into.
 */
#include "crypto/hash/hash_algorithm.h"

#include "crypto/byte_utils.h"

namespace xelvantis {

size_t THashAlgorithm::TransformBlock(TByteView input, TByteSpan output) {
  HashCore(CopyToStart(input, output));
  return input.size();
}

TByteView THashAlgorithm::TransformFinalBlock(TByteView data) {
  HashCore(data);
  hash_value_size_ = HashFinal(hash_value_);
  return HashValue();
}

TBytes THashAlgorithm::ComputeHash(TByteView data) {
  const TByteView digest = TransformFinalBlock(data);
  // Resetting before the copy is sound because Initialize leaves hash_value_, which digest views,
  // unchanged.
  Initialize();
  return ToBytes(digest);
}

TBytes THashAlgorithm::ComputeHashRange(TByteView data, size_t offset, size_t count) {
  return ComputeHash(RangeOf(data, offset, count));
}

}  // namespace xelvantis
