#pragma once

#include <variant>

#include "foundation/base/lists/object_list.h"
#include "security/web/json/tree/strings.h"

namespace xelvantis {

// A member of an object. Its value has a path; the pair itself and its name have none.
class TCRJSONPair : public TCRJSONValue, public TJSONSourceRange {
 public:
  explicit TCRJSONPair(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtPair, parent) {}
  TCRJSONPair(TCRJSONValue* parent, std::string name, bool name_is_wide = false);

  // Few callers need a name as a node, so a narrow one stays plain text until Name is called.
  TCRJSONString* Name() const;
  void SetName(TCRJSONStringPtr name) { name_ = Adopt(std::move(name)); }
  // A narrow name whose node is to have this `size`.
  void SetNameText(std::string text, int32_t size) { name_ = TPlainName{std::move(text), size}; }
  // Throws JSONException when there is no name.
  std::string NameText() const;
  // A narrow name that is still plain text, or null; lets a reader skip the copy of NameText.
  const std::string* PlainName() const {
    const auto* plain = std::get_if<TPlainName>(&name_);
    return plain ? &plain->Text : nullptr;
  }
  bool HasName() const { return std::holds_alternative<TPlainName>(name_) || Name(); }
  bool HasWideName() const;
  TCRJSONValue* Value() const { return value_.get(); }
  void SetValue(TCRJSONValuePtr value) { value_ = Adopt(std::move(value)); }

  bool IsEqual(const TCRJSONValue& other) const override;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
  std::optional<std::string> PathOf(const TCRJSONValue& child) const override;

 private:
  struct TPlainName {
    std::string Text;
    int32_t Size;
  };

  mutable std::variant<TCRJSONStringPtr, TPlainName> name_;
  TCRJSONValuePtr value_;
};

using TCRJSONPairs = TCRObjectList<TCRJSONPair>;
using TCRJSONElements = TCRObjectList<TCRJSONValue>;

// Pairs in the order in which they were added. Names may repeat, and searches ignore ASCII case.
class TCRJSONObject : public TCRJSONValue, public TJSONSourceRange {
 public:
  explicit TCRJSONObject(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtObject, parent) {}

  // A pair without a name or a value throws JSONException.
  TCRJSONPair& AddPair(std::unique_ptr<TCRJSONPair> pair);
  TCRJSONPair& AddPair(std::string name, TCRJSONValuePtr value);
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

class TCRJSONArray : public TCRJSONValue, public TJSONSourceRange {
 public:
  explicit TCRJSONArray(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtArray, parent) {}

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
