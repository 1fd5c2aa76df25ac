#pragma once

#include <limits>
#include <type_traits>

#include "security/core/utils/collection.h"
#include "security/web/mapping/nullable.h"

// How a C++ type becomes a kind of property and its operations. For "property.h" only.
namespace xelvantis::property_types {

template <class T, class... Types>
constexpr bool kIsOneOf = (std::is_same_v<T, Types> || ...);

template <class T>
constexpr bool kIsVector = false;
template <class T>
inline constexpr bool kIsVector<std::vector<T>> = true;

// A field holds its object itself or through a smart pointer.
template <class T>
struct THolder {
  using TObject = T;
  static constexpr bool kIsPointer = false;

  static const T* Find(const T& field) { return &field; }
  static T& Ensure(T& field) { return field; }
  static T& Renew(T& field) { return field = T(); }
};

template <class T, class Pointer>
struct TPointerHolder {
  using TObject = T;
  static constexpr bool kIsPointer = true;

  static const T* Find(const Pointer& field) { return field.get(); }
  static T& Ensure(Pointer& field) { return field ? *field : Renew(field); }
  static T& Renew(Pointer& field) { return *(field = std::make_unique<T>()); }
};

template <class T>
struct THolder<std::unique_ptr<T>> : TPointerHolder<T, std::unique_ptr<T>> {};
template <class T>
struct THolder<std::shared_ptr<T>> : TPointerHolder<T, std::shared_ptr<T>> {};

template <class T>
constexpr TPropertyKind KindOf() {
  using TObject = typename THolder<T>::TObject;
  if (std::is_enum_v<T> ||
      kIsOneOf<T, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t>) {
    return pkInteger;
  }
  if (std::is_same_v<T, bool>) return pkBoolean;
  if (kIsOneOf<T, float, double>) return pkFloat;
  if (kIsOneOf<T, std::string, std::u16string>) return pkString;
  if (std::is_same_v<T, std::vector<std::string>>) return pkStringList;
  if (kIsVector<T>) return pkArray;
  if (std::is_same_v<TObject, IntegerNullable>) return pkIntegerNullable;
  if (std::is_same_v<TObject, DoubleNullable>) return pkDoubleNullable;
  if (std::is_same_v<TObject, BooleanNullable>) return pkBooleanNullable;
  if (std::is_same_v<TObject, StringNullable>) return pkStringNullable;
  if (std::is_same_v<TObject, DateTimeNullable>) return pkDateTimeNullable;
  if (std::is_same_v<TObject, TIntArrNullable>) return pkIntArrNullable;
  if (!THolder<T>::kIsPointer) return pkUnsupported;
  if (std::is_base_of_v<TSerializedList, TObject>) return pkList;
  if (std::is_base_of_v<TScCollection, TObject>) return pkCollection;
  return pkObject;
}

template <class T>
constexpr bool kIsPlain = KindOf<T>() >= pkInteger&& KindOf<T>() <= pkString;
template <class T>
constexpr bool kIsNullable = KindOf<T>() >= pkIntegerNullable&& KindOf<T>() <= pkDateTimeNullable;

// A nullable must be present.
template <class T>
Variant ToVariant(const T& value) {
  if constexpr (kIsNullable<T>) {
    return THolder<T>::Find(value)->Value();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<int64_t>(value);
  } else {
    return value;
  }
}

template <class T>
T FromVariant(const Variant& value) {
  if constexpr (kIsNullable<T>) {
    T field{};
    THolder<T>::Ensure(field).SetValue(FromVariant<typename THolder<T>::TObject::TValue>(value));
    return field;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value.AsBoolean();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value.AsString();
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    return value.AsWideString();
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value.AsDouble());
  } else {
    return static_cast<T>(value.AsInt64());
  }
}

template <class T>
void DescribeRange(TProperty& property) {
  if constexpr (kIsNullable<T>) {
    DescribeRange<typename THolder<T>::TObject::TValue>(property);
  } else if constexpr (std::is_arithmetic_v<T>) {
    property.Min = std::numeric_limits<T>::lowest();
    property.Max = std::numeric_limits<T>::max();
  }
}

template <class T>
TProperty Describe(std::string_view name) {
  TProperty property;
  property.Name = name;
  property.Type = &typeid(T);
  property.Kind = KindOf<T>();
  DescribeRange<T>(property);
  return property;
}

// Leads from an object, const or not, to one of its fields.
template <class Owner, class T>
struct TField {
  T& operator()(TSerializable& object) const { return static_cast<Owner&>(object).*Member; }
  const T& operator()(const TSerializable& object) const {
    return static_cast<const Owner&>(object).*Member;
  }

  T Owner::*Member;
};

// Leads on from a field that holds a TIntArrNullable to its array.
template <class Owner, class T>
struct TIntArrField {
  TIntArr& operator()(TSerializable& object) const {
    return THolder<T>::Ensure(Field(object)).Value;
  }
  const TIntArr& operator()(const TSerializable& object) const {
    return THolder<T>::Find(Field(object))->Value;
  }

  TField<Owner, T> Field;
};

template <class T, class Field>
void DescribeValue(TProperty& property, Field field) {
  property.GetValue = [field](const TSerializable& object) { return ToVariant(field(object)); };
  property.SetValue = [field](TSerializable& object, const Variant& value) {
    if constexpr (kIsNullable<T>) {
      auto& nullable = THolder<T>::Ensure(field(object));
      nullable.SetValue(FromVariant<typename THolder<T>::TObject::TValue>(value));
    } else {
      field(object) = FromVariant<T>(value);
    }
  };
}

template <class Element, class Field>
void DescribeItems(TProperty& property, Field field) {
  property.ElementKind = KindOf<Element>();
  DescribeRange<Element>(property);
  property.Count = [field](const TSerializable& object) { return field(object).size(); };
  property.Clear = [field](TSerializable& object) { field(object).clear(); };
  if constexpr (kIsPlain<Element>) {
    property.GetItem = [field](const TSerializable& object, size_t index) {
      return ToVariant<Element>(field(object)[index]);
    };
  }
  if constexpr (kIsPlain<Element> || kIsNullable<Element>) {
    property.SetItem = [field](TSerializable& object, size_t index, const Variant& value) {
      field(object).resize(index);
      field(object).push_back(FromVariant<Element>(value));
    };
  }
}

template <class T, class Field>
void DescribeNull(TProperty& property, Field field) {
  using TObject = typename THolder<T>::TObject;
  constexpr bool kNullable = std::is_base_of_v<TNullable, TObject> && !std::is_abstract_v<TObject>;
  property.IsNull = [field](const TSerializable& object) {
    const TObject* held = THolder<T>::Find(field(object));
    if constexpr (KindOf<T>() < pkStringList) {
      return !held || held->GetIsNull();
    } else {
      return !held;
    }
  };
  property.SetNull = [field](TSerializable& object) {
    if constexpr (kNullable) {
      TObject& nullable = THolder<T>::Ensure(field(object));
      nullable.SetIsNull(true);
      if constexpr (std::is_base_of_v<TIntArrNullable, TObject>) nullable.Value.clear();
    } else {
      field(object).reset();
    }
  };
}

template <class T, class Field>
void DescribeObject(TProperty& property, Field field) {
  using TObject = typename THolder<T>::TObject;
  if constexpr (std::is_base_of_v<TSerializable, TObject>) {
    property.GetObject = [field](const TSerializable& object) -> const TSerializable* {
      return THolder<T>::Find(field(object));
    };
  }
  if constexpr (KindOf<T>() == pkList) {
    property.AddObject = [field](TSerializable& object) {
      return &field(object)->Add(CreateInstance(field(object)->ItemClass));
    };
  } else if constexpr (KindOf<T>() == pkCollection) {
    property.AddObject = [field](TSerializable& object) {
      return dynamic_cast<TSerializable*>(&static_cast<TScCollection&>(*field(object)).Add());
    };
  } else if constexpr (std::is_base_of_v<TSerializable, TObject> &&
                       std::is_default_constructible_v<TObject>) {
    property.CreateObject = [field](TSerializable& object) -> TSerializable& {
      return THolder<T>::Renew(field(object));
    };
  }
}

template <class Owner, class T>
TProperty DescribeField(std::string_view name, T Owner::*member) {
  const TField<Owner, T> field{member};
  TProperty property = Describe<T>(name);
  if constexpr (kIsPlain<T> || kIsNullable<T>) DescribeValue<T>(property, field);
  if constexpr (kIsVector<T>) {
    DescribeItems<typename T::value_type>(property, field);
    property.SetNull = property.Clear;
  } else if constexpr (KindOf<T>() > pkArray) {
    DescribeNull<T>(property, field);
    DescribeObject<T>(property, field);
  }
  if constexpr (KindOf<T>() == pkIntArrNullable) {
    DescribeItems<int32_t>(property, TIntArrField<Owner, T>{field});
  }
  return property;
}

}  // namespace xelvantis::property_types
