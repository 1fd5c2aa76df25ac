#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "security/web/json/tree/strings.h"

namespace xelvantis {

// Places the nodes of one tree side by side in blocks that grow from 1 KB to 2 MB, so that a large
// document takes few allocations, and its 2 MB blocks few page faults. A block is freed once the
// arena has left it and the last node placed in it is destroyed, so a node that outlives its tree
// keeps its block. The nodes are owned and destroyed as any other node is; an arena serves one
// thread, but its nodes may be destroyed on any. Each block holds the stream that the nodes placed
// in it were read from.
class TJSONNodeArena {
 public:
  explicit TJSONNodeArena(TStream* source = nullptr) : source_(source) {}
  TJSONNodeArena(const TJSONNodeArena&) = delete;
  TJSONNodeArena& operator=(const TJSONNodeArena&) = delete;
  ~TJSONNodeArena() { Leave(); }

  template <class Node, class... Arguments>
  std::unique_ptr<Node> New(Arguments&&... arguments) {
    static_assert(alignof(Node) <= kAlignment);
    void* place = Allocate(Rounded(sizeof(Node)));
    // A constructor that throws leaves its place unused in the block.
    Node* node = new (place) Node(std::forward<Arguments>(arguments)...);
    static_cast<TCRJSONValue*>(node)->block_shift_ = shift_;
    ++placed_;
    return std::unique_ptr<Node>(node);
  }

  // Texts up to this size may be placed beside their nodes.
  static constexpr size_t kLargestPlacedText = size_t{1} << 16;

  // A node of a string kind whose text, a copy of `text` with a terminator, lies beside it in the
  // same block (an 8-bit string's, in the place of its pointer); its constructor takes the parent,
  // the TJSONPlacedText, and then `arguments`.
  template <class Node, class... Arguments>
  std::unique_ptr<Node> NewWithText(TCRJSONValue* parent, std::string_view text,
                                    Arguments&&... arguments) {
    static_assert(alignof(Node) <= kAlignment);
    Require(text.size() <= kLargestPlacedText);
    constexpr size_t at = TextAt<Node>();
    const size_t size = std::max(Rounded(sizeof(Node)), at + Rounded(text.size() + 1));
    auto* place = static_cast<char*>(Allocate(size));
    char* data = place + at;
    Node* node = new (place) Node(parent, TJSONPlacedText{data, text.size(), shift_},
                                  std::forward<Arguments>(arguments)...);
    // The text may take the place of a field that the constructor set.
    Copy(data, text);
    data[text.size()] = '\0';
    static_cast<TCRJSONValue*>(node)->block_shift_ = shift_;
    ++placed_;
    return std::unique_ptr<Node>(node);
  }

  // A place of `size` bytes for what a node holds apart, such as its list, to be given back with
  // Release; `shift` becomes that of its block.
  void* Place(size_t size, uint8_t& shift) {
    void* place = Allocate(Rounded(size));
    ++placed_;
    shift = shift_;
    return place;
  }

  // Texts up to this size are shared.
  static constexpr size_t kLargestSharedText = 64;

  // A copy of `text` with a terminator, which the nodes of a tree may share, as the many members of
  // a document share a few names. Each node that takes it gives it back with Release (its Data and
  // Shift) when it is destroyed. A text is placed once in each block, so that a block never holds a
  // text of another that it may outlive.
  TJSONSharedText Share(std::string_view text) {
    Require(text.size() <= kLargestSharedText);
    const TEnds ends = EndsOf(text);
    TSharedText& shared = shared_[SharedSlot(text.size(), ends)];
    if (shared.Size != text.size() || !InOpenBlock(shared.Data) ||
        !SameText(shared.Data, text, ends)) {
      char* data = static_cast<char*>(Allocate(Rounded(text.size() + 1)));
      Copy(data, text);
      data[text.size()] = '\0';
      shared = {data, text.size()};
    }
    ++placed_;
    return {shared.Data, text.size(), shift_};
  }

  // A node whose text, a copy of `text` that Share gives, lies in the same block; its constructor
  // takes the parent, the TJSONSharedText, and then `arguments`.
  template <class Node, class... Arguments>
  std::unique_ptr<Node> NewSharing(TCRJSONValue* parent, std::string_view text,
                                   Arguments&&... arguments) {
    const size_t room = Rounded(sizeof(Node)) + Rounded(kLargestSharedText + 1);
    if (static_cast<size_t>(end_ - next_) < room) Open(room);
    const TJSONSharedText shared = Share(text);
    return New<Node>(parent, shared, std::forward<Arguments>(arguments)...);
  }

  // Takes back the place of a destroyed node that came from a block of 2^block_shift bytes.
  static void Release(void* place, uint8_t block_shift);
  // The stream of the arena that placed a node in such a block.
  static TStream* SourceOf(const void* place, uint8_t block_shift);

 private:
  struct TBlock;

  static constexpr size_t kAlignment = 8;

  struct TSharedText {
    const char* Data = nullptr;  // in a block left since unless InOpenBlock
    size_t Size = 0;
  };

  bool InOpenBlock(const char* data) const {
    const auto at = reinterpret_cast<uintptr_t>(data);
    return at >= reinterpret_cast<uintptr_t>(block_start_) &&
           at < reinterpret_cast<uintptr_t>(end_);
  }
  static constexpr int kSharedSlotBits = 8;

  // The first and the last eight bytes of a text, or its bytes and zeros when it is shorter.
  struct TEnds {
    uint64_t First = 0;
    uint64_t Last = 0;
  };
  static TEnds EndsOf(std::string_view text) {
    TEnds ends;
    if (text.size() >= 8) {
      std::memcpy(&ends.First, text.data(), 8);
      std::memcpy(&ends.Last, text.data() + text.size() - 8, 8);
    } else {
      for (size_t i = 0; i < text.size(); ++i) {
        ends.First |= uint64_t{static_cast<uint8_t>(text[i])} << (8 * i);
      }
    }
    return ends;
  }
  // Of the ends and the size, which tell the names of a document apart.
  static size_t SharedSlot(size_t size, TEnds ends) {
    const uint64_t mixed = (ends.First ^ std::rotl(ends.Last, 29) ^ size) * 0x9E3779B97F4A7C15;
    return static_cast<size_t>(mixed >> (64 - kSharedSlotBits));
  }
  // Whether a shared text of the same size as `text` holds it. A shared text takes 8 bytes at
  // least, which may be read whatever its size.
  static bool SameText(const char* shared, std::string_view text, TEnds ends) {
    uint64_t first = 0;
    std::memcpy(&first, shared, 8);
    if (text.size() < 8) {
      const uint64_t mask = (uint64_t{1} << (8 * text.size())) - 1;
      return ((first ^ ends.First) & mask) == 0;
    }
    uint64_t last = 0;
    std::memcpy(&last, shared + text.size() - 8, 8);
    if (first != ends.First || last != ends.Last) return false;
    return text.size() <= 16 || std::memcmp(shared + 8, text.data() + 8, text.size() - 16) == 0;
  }

  // Most texts of a tree are names and numbers of a few bytes, which a call would cost more than.
  static void Copy(char* to, std::string_view text) {
    const char* from = text.data();
    const size_t size = text.size();
    if (size > 16) {
      std::memcpy(to, from, size);
    } else if (size >= 8) {
      // Two moves that overlap cover it.
      uint64_t first = 0;
      uint64_t last = 0;
      std::memcpy(&first, from, 8);
      std::memcpy(&last, from + size - 8, 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + size - 8, &last, 8);
    } else {
      for (size_t i = 0; i < size; ++i) to[i] = from[i];
    }
  }

  static constexpr size_t Rounded(size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
  }

  // Where a node's placed text starts: just after the node, unless its class says otherwise.
  template <class Node>
  static constexpr size_t TextAt() {
    if constexpr (std::is_base_of_v<TCRJSONAnsiString, Node>) {
      static_assert(sizeof(Node) == sizeof(TCRJSONAnsiString), "no field may follow the text");
      return TCRJSONAnsiString::kPlacedTextAt;
    } else {
      return Rounded(sizeof(Node));
    }
  }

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

  TStream* source_;
  TBlock* block_ = nullptr;
  const char* block_start_ = nullptr;  // of the open block, or of none yet
  char* next_ = nullptr;
  char* end_ = nullptr;
  int64_t placed_ = 0;  // in the open block
  uint8_t shift_ = 0;   // of the open block
  TSharedText shared_[size_t{1} << kSharedSlotBits];
};

}  // namespace xelvantis
