/*
 * Cuts a message that arrives in pieces into whole blocks for the derived hash, holds the unfilled
 * tail in pending_, and pads it at the end. The total byte_count_ also gives the tail's size.
 */
#include "crypto/hash/block_hash.h"

#include <algorithm>

#include "crypto/byte_utils.h"

namespace xelvantis {

void TBlockHash::HashCore(TByteView data) {
  const size_t pending = PendingCount();
  // Counted before the split, so PendingCount() below already gives the tail that this input
  // leaves.
  byte_count_ += data.size();
  TByteView head;
  if (pending != 0) {
    const size_t taken = std::min(data.size(), block_size_ - pending);
    std::copy_n(data.begin(), taken, pending_.begin() + pending);
    if (pending + taken < block_size_) return;
    head = {pending_.data(), block_size_};
    data = data.subspan(taken);
  }
  // The waiting block goes with the data's blocks, in one run.
  const size_t whole = data.size() - PendingCount();
  TransformRun(head, data.first(whole));
  std::copy(data.begin() + whole, data.end(), pending_.begin());
}

void TBlockHash::Finish(std::endian length_order) {
  const TByteSpan block(pending_.data(), block_size_);
  const size_t length_offset = block_size_ - block_size_ / 8;
  size_t used = PendingCount();
  block[used++] = 0x80;
  std::fill(block.begin() + used, block.end(), 0);
  // With 64-byte blocks, 55 waiting bytes and the 0x80 end exactly at offset 56; with 56 waiting,
  // the length needs an extra block.
  if (used > length_offset) {
    Transform(block);
    std::fill(block.begin(), block.end(), 0);
  }
  uint8_t* length = block.last(sizeof(uint64_t)).data();
  if (length_order == std::endian::big) {
    StoreBE<uint64_t>(length, byte_count_ * 8);
  } else {
    StoreLE<uint64_t>(length, byte_count_ * 8);
  }
  Transform(block);
}

}  // namespace xelvantis
