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
  // A narrow name, placed beside the pair by its arena, whose node is to have this `size`.
  TCRJSONPair(TCRJSONValue* parent, TJSONPlacedText name, int32_t size)
      : TJSONSourceRange(jtPair, parent),
        plain_(name.Data),
        length_(Placed(name.Size)),
        size_(size) {}
  // A narrow name that its arena shares, whose node is to have this `size`.
  TCRJSONPair(TCRJSONValue* parent, TJSONSharedText name, int32_t size)
      : TJSONSourceRange(jtPair, parent),
        plain_(const_cast<char*>(name.Data)),
        length_(Shared(name)),
        size_(size) {}
  ~TCRJSONPair() override { DropName(); }

  // Few callers need a name as a node, so a narrow one stays plain text until Name is called.
  TCRJSONString* Name() const;
  void SetName(TCRJSONStringPtr name);
  // A narrow name whose node is to have this `size`.
  void SetNameText(std::string_view text, int32_t size);
  // Throws JSONException when there is no name.
  std::string NameText() const;
  // A narrow name that is still plain text, or nothing; lets a reader skip the copy of NameText.
  std::optional<std::string_view> PlainName() const {
    if (HasNode() || !plain_) return std::nullopt;
    return std::string_view(plain_,
                            length_ & ((length_ & kSharedBit) ? kSharedLengthBits : kLengthBits));
  }
  bool HasName() const { return HasNode() || plain_; }
  bool HasWideName() const { return HasNode() && node_->StringType() == jsWideString; }
  TCRJSONValue* Value() const { return value_.get(); }
  void SetValue(TCRJSONValuePtr value) { value_ = Adopt(std::move(value)); }

  bool IsEqual(const TCRJSONValue& other) const override;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
  std::optional<std::string> PathOf(const TCRJSONValue& child) const override;

 private:
  // What length_ holds beside the length of a plain name.
  static constexpr uint32_t kPlacedBit = uint32_t{1} << 31;  // the pair does not own the text
  static constexpr uint32_t kNodeBit = uint32_t{1} << 30;    // the name is a node
  static constexpr uint32_t kLengthBits = kNodeBit - 1;
  // With kPlacedBit: the arena shares the text, whose block's shift is in the bits above its
  // length.
  static constexpr uint32_t kSharedBit = uint32_t{1} << 29;
  static constexpr int kSharedShiftAt = 24;
  static constexpr uint32_t kSharedLengthBits = (uint32_t{1} << kSharedShiftAt) - 1;

  static uint32_t Shared(const TJSONSharedText& name) {
    static_assert(TJSONNodeArena::kLargestSharedText <= kSharedLengthBits);
    return static_cast<uint32_t>(name.Size) | (uint32_t{name.Shift} << kSharedShiftAt) |
           kSharedBit | kPlacedBit;
  }

  static uint32_t Placed(size_t length) {
    Require(length <= kLengthBits);
    return static_cast<uint32_t>(length) | kPlacedBit;
  }
  bool HasNode() const { return (length_ & kNodeBit) != 0; }
  void DropName() const;

  // The name: a node, owned, under kNodeBit; otherwise narrow text that no node holds yet, with a
  // terminator, on the heap unless kPlacedBit is set, or null for no name. And the size that its
  // node is to have.
  union {
    mutable TCRJSONString* node_;
    mutable char* plain_ = nullptr;
  };
  mutable uint32_t length_ = 0;
  int32_t size_ = 0;
  TCRJSONValuePtr value_;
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
