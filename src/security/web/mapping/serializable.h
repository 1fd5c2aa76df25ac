#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "runtime/variant/variant.h"

namespace xelvantis {

class TSerializable;

enum TPropertyKind : uint8_t {
  pkUnsupported,
  pkInteger,  // of any width, or an enumeration
  pkBoolean,
  pkFloat,
  pkDateTime,
  pkString,  // UTF-8 or UTF-16
  pkArray,
  // The rest are objects.
  pkIntegerNullable,
  pkDoubleNullable,
  pkBooleanNullable,
  pkStringNullable,
  pkDateTimeNullable,
  pkIntArrNullable,
  pkStringList,
  pkObject,
  pkList,
  pkCollection,
};

// One property of a class and the way to it, as the functions of "property.h" make it. Only the
// operations that suit its kind are set.
struct TProperty {
  std::string Name;
  const std::type_info* Type = nullptr;
  TPropertyKind Kind = pkUnsupported;
  TPropertyKind ElementKind = pkUnsupported;

  // The numbers that the property, or an element of it, can hold.
  long double Min = 0;
  long double Max = 0;

  // Scalars and their nullables. Setting a nullable that is absent creates it.
  std::function<Variant(const TSerializable&)> GetValue;
  std::function<void(TSerializable&, const Variant&)> SetValue;

  // Arrays, string lists and TIntArrNullable. SetItem makes the item the last one.
  std::function<size_t(const TSerializable&)> Count;
  std::function<Variant(const TSerializable&, size_t index)> GetItem;
  std::function<void(TSerializable&, size_t index, const Variant&)> SetItem;
  std::function<void(TSerializable&)> Clear;

  // Objects. A string list has neither of the first two, as it is never absent.
  std::function<bool(const TSerializable&)> IsNull;
  std::function<void(TSerializable&)> SetNull;
  std::function<const TSerializable*(const TSerializable&)> GetObject;
  // Replaces the object with a new one; unset when its class cannot be created.
  std::function<TSerializable&(TSerializable&)> CreateObject;
  // Appends to a list or collection that is present. Null when the item has no properties to fill.
  std::function<TSerializable*(TSerializable&)> AddObject;
};

// The properties of a class in the order in which they are written, its base class's first.
class TPropertyList {
 public:
  TPropertyList(std::initializer_list<TProperty> properties = {}) : properties_(properties) {}
  TPropertyList(const TPropertyList& base, std::initializer_list<TProperty> more);

  auto begin() const { return properties_.begin(); }
  auto end() const { return properties_.end(); }

  // Ignores ASCII case. Null for an unknown name.
  const TProperty* Find(std::string_view name) const;

 private:
  std::vector<TProperty> properties_;
};

// Anything that JSON can fill. To be written as a nested object, derive from TSerializedObject.
class TSerializable {
 public:
  virtual ~TSerializable() = default;

  virtual const TPropertyList& Properties() const;
  std::string ClassName() const;
};

// The base of an application's classes. Each overrides Properties; see "property.h".
class TSerializedObject : public TSerializable {};

// Stands for a class: `ObjectClassOf<TOrder>()`.
struct TObjectClass {
  const std::type_info& Type;
  std::unique_ptr<TSerializable> (*Create)();  // null when the mapping cannot create the class
};

template <class T>
const TObjectClass* ObjectClassOf() {
  static constexpr TObjectClass object_class = []() -> TObjectClass {
    if constexpr (std::is_base_of_v<TSerializable, T> && std::is_default_constructible_v<T>) {
      return {typeid(T), []() -> std::unique_ptr<TSerializable> { return std::make_unique<T>(); }};
    } else {
      return {typeid(T), nullptr};
    }
  }();
  return &object_class;
}

// A new object. Null throws ArgumentException, and a class that cannot be created JSONException.
std::unique_ptr<TSerializable> CreateInstance(const TObjectClass* object_class);

// Objects of one class, which JSON carries as an array. A bad index throws EListError.
class TSerializedList : public TSerializable {
 public:
  explicit TSerializedList(const TObjectClass* item_class) : ItemClass(item_class) {}
  TSerializedList(const TSerializedList&) = delete;
  TSerializedList& operator=(const TSerializedList&) = delete;
  ~TSerializedList() override { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  TSerializable& operator[](int index) const;

  TSerializable& Add(std::unique_ptr<TSerializable> item);
  // Only for a list that does not own its objects.
  void AddBorrowed(TSerializable& item);
  void Delete(int index);
  void Clear();

  const TObjectClass* const ItemClass;
  // Whether an item that leaves the list is destroyed.
  bool OwnsObjects = true;

 private:
  std::vector<std::unique_ptr<TSerializable>> items_;
};

// The type code of a variant that holds an object of the mapping.
inline constexpr auto varObjectReference = static_cast<TVarType>(0x4000);

// The variant and its copies share the object.
Variant ObjectToVariant(std::shared_ptr<TSerializable> object);
// Throws EVariantError for a variant of another type.
std::shared_ptr<TSerializable> VariantToObject(const Variant& value);

}  // namespace xelvantis
