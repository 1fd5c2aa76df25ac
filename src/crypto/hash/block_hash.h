#pragma once

#include <bit>

#include "crypto/hash/hash_algorithm.h"

namespace xelvantis {

// Base of the hashes that compress a message in blocks of one size and pad the last.
class TBlockHash : public THashAlgorithm {
 public:
  size_t GetHashSize() const final { return hash_size_; }

 protected:
  TBlockHash(size_t hash_size, size_t block_size)
      : hash_size_(hash_size), block_size_(block_size) {}

  // Compresses a whole number of blocks.
  virtual void Transform(TByteView blocks) = 0;

  // Compresses the whole blocks of `head`, then those of `body`: a hash that takes its blocks in
  // pairs can pair the last of the one piece with the first of the other.
  virtual void TransformRun(TByteView head, TByteView body) {
    if (!head.empty()) Transform(head);
    if (!body.empty()) Transform(body);
  }

  void HashCore(TByteView data) final;

  void ResetCount() { byte_count_ = 0; }

  // Takes the count and the waiting bytes of `other`, a hash of the same class.
  void CopyPending(const TBlockHash& other) {
    byte_count_ = other.byte_count_;
    pending_ = other.pending_;
  }

  // How many bytes wait for their block to fill.
  size_t PendingCount() const { return byte_count_ & (block_size_ - 1); }

  // Pads the message with a one bit, zeros and, in the last eighth of a block, its length in bits.
  void Finish(std::endian length_order);

 private:
  static constexpr size_t kMaxBlockSize = 128;

  size_t hash_size_;
  size_t block_size_;
  uint64_t byte_count_ = 0;
  TSecret<std::array<uint8_t, kMaxBlockSize>> pending_;
};

}  // namespace xelvantis
