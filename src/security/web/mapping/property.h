#pragma once

#include "security/web/mapping/property_types.h"

// Declares the properties of a class:
//
//   const TPropertyList& Properties() const override {
//     static const TPropertyList list(TBase::Properties(), {
//         Property("Id", &TOrder::Id),
//         AsDateTime(Property("Placed", &TOrder::Placed)),
//         AsEnumeration(Property("State", &TOrder::State), osShipped)});
//     return list;
//   }
namespace xelvantis {

// A field of one of these types; any other is refused when it is written or read.
//   - bool, an integer other than uint64_t, an enumeration, float, double, a string of either width
//   - a vector of those numbers or of bool; or of nullables, which is only read
//   - vector<string>, to which reading appends
//   - one of the six nullables, by value or by unique_ptr or shared_ptr
//   - by such a pointer: a TSerializedObject, a TSerializedList, or a TScCollection, which is only
//     read and whose items also derive from TSerializable
template <class Owner, class T>
requires(!std::is_function_v<T>) TProperty Property(std::string_view name, T Owner::*field) {
  return property_types::DescribeField(name, field);
}

// A plain value behind a getter alone. Reading passes over it.
template <class Owner, class Result>
TProperty Property(std::string_view name, Result (Owner::*getter)() const) {
  using T = std::remove_cvref_t<Result>;
  static_assert(property_types::kIsPlain<T>, "Arrays and objects are declared on their fields");
  TProperty property = property_types::Describe<T>(name);
  property.GetValue = [getter](const TSerializable& object) {
    return property_types::ToVariant<T>((static_cast<const Owner&>(object).*getter)());
  };
  property.SetValue = [](TSerializable&, const Variant&) {};
  return property;
}

// A plain value behind a getter and a setter.
template <class Owner, class Result, class Argument>
TProperty Property(std::string_view name, Result (Owner::*getter)() const,
                   void (Owner::*setter)(Argument)) {
  TProperty property = Property(name, getter);
  property.SetValue = [setter](TSerializable& object, const Variant& value) {
    (static_cast<Owner&>(object).*
     setter)(property_types::FromVariant<std::remove_cvref_t<Result>>(value));
  };
  return property;
}

// Marks a double, or the elements of a vector of them, as TDateTime.
inline TProperty AsDateTime(TProperty property) {
  TPropertyKind& kind = property.Kind == pkArray ? property.ElementKind : property.Kind;
  if (kind == pkFloat) kind = pkDateTime;
  return property;
}

// Gives an enumeration, or the elements of a vector of one, its range. Without it only 0 is read.
template <class Enum>
TProperty AsEnumeration(TProperty property, Enum last) {
  property.Max = static_cast<int64_t>(last);
  return property;
}

}  // namespace xelvantis
