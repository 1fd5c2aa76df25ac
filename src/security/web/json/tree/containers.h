#pragma once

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
    SetPlain(name.Data, nBeside, name.Size, size);
  }
  // A narrow name of up to kLongestPlain bytes that the arena block holding the pair shares, whose
  // node is to have this `size`.
  TCRJSONPair(TCRJSONValue* parent, TJSONSharedText name, int32_t size)
      : TJSONSourceRange(jtPair, parent) {
    block_shift_ = name.Shift;
    SetPlain(name.Data, nShared, name.Size, size);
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
    const uintptr_t name = Links().Name;
    if ((name & kKindBits) < nHeap) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(name & ~kKindBits), spare_ & kLength);
  }
  bool HasName() const { return Kind() != nNone; }
  bool HasWideName() const { return Kind() == nNode && Node()->StringType() == jsWideString; }
  TCRJSONValue* Value() const { return Links().Value; }
  void SetValue(TCRJSONValuePtr value);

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
    const auto self = reinterpret_cast<uintptr_t>(this);
    const uintptr_t block = self & ~((uintptr_t{1} << block_shift_) - 1);
    const auto name = static_cast<uint32_t>(link_);
    const auto value = static_cast<uint32_t>(link_ >> 32);
    TLinks links;
    if ((name & kKindBits) == nBeside) {
      links.Name = (self + sizeof(TCRJSONPair)) | nBeside;
    } else if (name != 0) {
      links.Name = block + name;
    }
    if (value != 0) links.Value = reinterpret_cast<TCRJSONValue*>(block + value);
    return links;
  }
  void SetLinks(const TLinks& links) const;
  void PutName(uintptr_t name) const {
    TLinks links = Links();
    links.Name = name;
    SetLinks(links);
  }
  // What a pair that an arena placed holds in link_ for `links`, when its block holds them all.
  std::optional<uint64_t> InBlock(const TLinks& links) const;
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
