#pragma once

#include <tuple>
#include <variant>

#include "security/web/json/tree/node_list.h"
#include "security/web/json/tree/strings.h"

namespace xelvantis {

// A member of an object. Its value has a path; the pair itself and its name have none.
class TCRJSONPair : public TJSONSourceRange {
 public:
  explicit TCRJSONPair(TCRJSONValue* parent = nullptr) : TJSONSourceRange(jtPair, parent) {}
  TCRJSONPair(TCRJSONValue* parent, std::string_view name, bool name_is_wide = false);
  // A narrow name of up to kLongestPlain bytes, placed beside the pair by its arena, whose node is
  // to have this `size`.
  TCRJSONPair(TCRJSONValue* parent, TJSONPlacedText name, int32_t size)
      : TJSONSourceRange(jtPair, parent) {
    Require(name.Data == reinterpret_cast<char*>(this) + sizeof(TCRJSONPair));
    block_shift_ = name.Shift;  // as the arena sets it, so that the name is held as in its block
    SetPlainInBlock(name.Data, nBeside, name.Size, size);
  }
  // A narrow name of up to kLongestPlain bytes that the arena block holding the pair shares, whose
  // node is to have this `size`.
  TCRJSONPair(TCRJSONValue* parent, TJSONSharedText name, int32_t size)
      : TJSONSourceRange(jtPair, parent) {
    block_shift_ = name.Shift;
    SetPlainInBlock(name.Data, nShared, name.Size, size);
  }
  ~TCRJSONPair() override;

  // The longest name that a pair holds as plain text; a longer one is a node.
  static constexpr size_t kLongestPlain = 127;

  // Few callers need a name as a node, so a narrow one stays plain text until Name is called.
  TCRJSONString* Name() const;
  void SetName(TCRJSONStringPtr name);
  // A narrow name whose node is to have this `size`.
  void SetNameText(std::string_view text, int32_t size);
  // Throws JSONException when there is no name.
  std::string NameText() const;
  // A narrow name that is still plain text, or nothing; lets a reader skip the copy of NameText.
  std::optional<std::string_view> PlainName() const {
    const uintptr_t name = InBlock() ? NameInBlock() : Links().Name;
    if ((name & kKindBits) < nHeap) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(name & ~kKindBits), spare_ & kLength);
  }
  bool HasName() const { return Kind() != nNone; }
  bool HasWideName() const { return Kind() == nNode && Node()->StringType() == jsWideString; }
  TCRJSONValue* Value() const { return InBlock() ? ValueInBlock() : Links().Value; }
  void SetValue(TCRJSONValuePtr value) {
    // Nearly always a parsed member's first value, which lies in its block.
    if (InBlock() && (link_ >> 32) == 0 && value) [[likely]] {
      if (const auto at = OffsetInBlock(reinterpret_cast<uintptr_t>(value.get()))) {
        std::ignore = Adopt(std::move(value)).release();
        link_ |= *at << 32;
        return;
      }
    }
    ReplaceValue(std::move(value));
  }

  bool IsEqual(const TCRJSONValue& other) const override;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
  std::optional<std::string> PathOf(const TCRJSONValue& child) const override;

 private:
  // What the name is, in the low bits of its address, which is a multiple of 8.
  enum TNameKind : uintptr_t {
    nNone,    // no name
    nNode,    // a node, owned
    nHeap,    // narrow text on the heap, owned
    nBeside,  // narrow text just after the pair, in its arena's block
    nShared,  // narrow text that other nodes of the arena block that holds the pair may hold too
  };
  static constexpr uintptr_t kKindBits = 7;
  // What the spare byte holds for a plain name: its length, and whether its node is to have the
  // size of the text and its terminator rather than of the text.
  static constexpr uint8_t kLength = 0x7F;
  static constexpr uint8_t kSizeWithTerminator = 0x80;
  static_assert(kLongestPlain <= kLength && TJSONNodeArena::kLargestSharedText <= kLongestPlain);

  TNameKind Kind() const { return static_cast<TNameKind>(Links().Name & kKindBits); }
  TCRJSONString* Node() const {
    return reinterpret_cast<TCRJSONString*>(Links().Name & ~kKindBits);
  }
  int32_t PlainSize() const {
    return static_cast<int32_t>((spare_ & kLength) + ((spare_ & kSizeWithTerminator) ? 1 : 0));
  }
  // Whether a plain name of `length` bytes can have a node of `size`.
  static bool FitsPlain(size_t length, int32_t size) {
    return length <= kLongestPlain &&
           (static_cast<int64_t>(size) == static_cast<int64_t>(length) ||
            static_cast<int64_t>(size) == static_cast<int64_t>(length) + 1);
  }
  void SetPlain(const char* text, TNameKind kind, size_t length, int32_t size) {
    Require(FitsPlain(length, size) && (reinterpret_cast<uintptr_t>(text) & kKindBits) == 0);
    PutName(reinterpret_cast<uintptr_t>(text) | kind);
    spare_ = static_cast<uint8_t>(length) |
             (static_cast<size_t>(size) == length ? 0 : kSizeWithTerminator);
  }
  // The same for a new pair whose arena block holds the text.
  void SetPlainInBlock(const char* text, TNameKind kind, size_t length, int32_t size) {
    const auto address = reinterpret_cast<uintptr_t>(text);
    const auto at = OffsetInBlock(address);
    Require(FitsPlain(length, size) && at && (address & kKindBits) == 0);
    link_ = kind == nBeside ? uint64_t{nBeside} : *at | kind;
    spare_ = static_cast<uint8_t>(length) |
             (static_cast<size_t>(size) == length ? 0 : kSizeWithTerminator);
  }
  void DropName() const;

  // The name, as its address and its kind, and the value, which the pair owns.
  struct TLinks {
    uintptr_t Name = 0;
    TCRJSONValue* Value = nullptr;
  };

  TLinks Links() const {
    if (block_shift_ == 0) return link_ == 0 ? TLinks{} : *reinterpret_cast<const TLinks*>(link_);
    if (link_ == kApart) [[unlikely]] {
      return LinksApart();
    }
    return {NameInBlock(), ValueInBlock()};
  }
  // Whether link_ holds offsets in the pair's arena block.
  bool InBlock() const { return block_shift_ != 0 && link_ != kApart; }
  uintptr_t Block() const {
    return reinterpret_cast<uintptr_t>(this) & ~((uintptr_t{1} << block_shift_) - 1);
  }
  // The offset of `at` in the pair's arena block, or nothing when it lies outside.
  std::optional<uint64_t> OffsetInBlock(uintptr_t at) const {
    if ((at >> block_shift_) != (reinterpret_cast<uintptr_t>(this) >> block_shift_)) return {};
    return at & ((uintptr_t{1} << block_shift_) - 1);
  }
  uintptr_t NameInBlock() const {
    const auto name = static_cast<uint32_t>(link_);
    if ((name & kKindBits) == nBeside) {
      return (reinterpret_cast<uintptr_t>(this) + sizeof(TCRJSONPair)) | nBeside;
    }
    return name == 0 ? 0 : Block() + name;
  }
  TCRJSONValue* ValueInBlock() const {
    const auto value = static_cast<uint32_t>(link_ >> 32);
    return value == 0 ? nullptr : reinterpret_cast<TCRJSONValue*>(Block() + value);
  }
  void ReplaceValue(TCRJSONValuePtr value);
  void SetLinks(const TLinks& links) const;
  void PutName(uintptr_t name) const {
    if (InBlock()) [[likely]] {
      constexpr uint64_t kValueHalf = ~uint64_t{0} << 32;
      const uintptr_t kind = name & kKindBits;
      const uintptr_t address = name & ~kKindBits;
      if (name == 0) {
        link_ &= kValueHalf;
        return;
      }
      if (kind == nBeside && address == reinterpret_cast<uintptr_t>(this) + sizeof(TCRJSONPair)) {
        link_ = (link_ & kValueHalf) | nBeside;
        return;
      }
      if (kind == nShared || kind == nNode) {
        if (const auto at = OffsetInBlock(address)) {
          link_ = (link_ & kValueHalf) | *at | kind;
          return;
        }
      }
    }
    TLinks links = Links();
    links.Name = name;
    SetLinks(links);
  }
  // What a pair that an arena placed holds in link_ for `links`, when its block holds them all.
  std::optional<uint64_t> LinkInBlock(const TLinks& links) const;
  TLinks LinksApart() const;
  void SetLinksApart(const TLinks& links) const;
  void DropLinksApart() const;

  // What link_ holds for a pair whose links are in the table apart.
  static constexpr uint64_t kApart = ~uint64_t{0};

  // For a pair on the heap: null, or the address of its TLinks, which it owns. For a pair that an
  // arena placed: kApart when the table apart holds its links, since its block does not hold all
  // that they point to; otherwise the name's offset in the block and its kind in the low half
  // (just the kind for a name beside it), and the value's offset, or 0 for none, in the high half.
  mutable uint64_t link_ = 0;
};

using TCRJSONPairs = TCRJSONNodeList<TCRJSONPair>;
using TCRJSONElements = TCRJSONNodeList<TCRJSONValue>;

// Pairs in the order in which they were added. Names may repeat, and searches ignore ASCII case.
class TCRJSONObject : public TJSONSourceRange {
 public:
  explicit TCRJSONObject(TCRJSONValue* parent = nullptr) : TJSONSourceRange(jtObject, parent) {}

  // A pair without a name or a value throws JSONException.
  TCRJSONPair& AddPair(std::unique_ptr<TCRJSONPair> pair);
  TCRJSONPair& AddPair(std::string_view name, TCRJSONValuePtr value);
  void DeletePair(const TCRJSONPair* pair) { Pairs.Remove(pair); }

  // The first pair of that name, or null.
  TCRJSONPair* FindPair(std::string_view name) const;

  // The first value, depth first, that has this full path or is a member of this name; or null.
  TCRJSONValue* FindValue(std::string_view path) const;

  bool IsEqual(const TCRJSONValue& other) const override;

  TCRJSONPairs Pairs;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
  TCRJSONValue* FindBelow(std::string& path, std::string_view wanted) const override;
};

class TCRJSONArray : public TJSONSourceRange {
 public:
  explicit TCRJSONArray(TCRJSONValue* parent = nullptr) : TJSONSourceRange(jtArray, parent) {}

  // Returns the element's index. Null throws JSONException.
  int AddElement(TCRJSONValuePtr value);
  void DeleteElement(const TCRJSONValue* value) { Elements.Remove(value); }

  bool IsEqual(const TCRJSONValue& other) const override;

  TCRJSONElements Elements;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
  std::optional<std::string> PathOf(const TCRJSONValue& child) const override;
  TCRJSONValue* FindBelow(std::string& path, std::string_view wanted) const override;
};

}  // namespace xelvantis
