#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "security/web/json/tree/value.h"

namespace xelvantis {

// Places the nodes of one tree side by side in blocks that grow from 1 KB to 2 MB, so that a large
// document takes few allocations, and its 2 MB blocks few page faults. A block is freed once the
// arena has left it and the last node placed in it is destroyed, so a node that outlives its tree
// keeps its block. The nodes are owned and destroyed as any other node is; an arena serves one
// thread, but its nodes may be destroyed on any.
class TJSONNodeArena {
 public:
  TJSONNodeArena() = default;
  TJSONNodeArena(const TJSONNodeArena&) = delete;
  TJSONNodeArena& operator=(const TJSONNodeArena&) = delete;
  ~TJSONNodeArena() { Leave(); }

  template <class Node, class... Arguments>
  std::unique_ptr<Node> New(Arguments&&... arguments) {
    static_assert(alignof(Node) <= kAlignment);
    void* place = Allocate((sizeof(Node) + kAlignment - 1) & ~(kAlignment - 1));
    // A constructor that throws leaves its place unused in the block.
    Node* node = new (place) Node(std::forward<Arguments>(arguments)...);
    static_cast<TCRJSONValue*>(node)->block_shift_ = shift_;
    ++placed_;
    return std::unique_ptr<Node>(node);
  }

  // Takes back the place of a destroyed node that came from a block of 2^block_shift bytes.
  static void Release(void* place, uint8_t block_shift);

 private:
  struct TBlock;

  static constexpr size_t kAlignment = 8;

  void* Allocate(size_t size) {
    if (static_cast<size_t>(end_ - next_) < size) [[unlikely]] {
      Open(size);
    }
    void* place = next_;
    next_ += size;
    return place;
  }
  void Open(size_t size);
  void Leave();

  TBlock* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  int64_t placed_ = 0;  // in the open block
  uint8_t shift_ = 0;   // of the open block
};

}  // namespace xelvantis
