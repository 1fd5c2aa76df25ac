#include "security/web/mapping/nullable.h"

#include "runtime/threads/first_use.h"
#include "security/web/mapping/property.h"

namespace xelvantis {
namespace {

constexpr char kValue[] = "Value";

template <class Nullable>
TProperty ValueProperty() {
  return Property(kValue, &Nullable::Value, &Nullable::SetValue);
}

const TPropertyList& NullableProperties() {
  static constinit TFirstUse<TPropertyList> list([] {
    return TPropertyList{Property("IsNull", &TNullable::GetIsNull, &TNullable::SetIsNull)};
  });
  return list.Get();
}

}  // namespace

const TPropertyList& TNullable::Properties() const { return NullableProperties(); }

const TPropertyList& IntegerNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list(
      [] { return TPropertyList(NullableProperties(), {ValueProperty<IntegerNullable>()}); });
  return list.Get();
}

const TPropertyList& DoubleNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list(
      [] { return TPropertyList(NullableProperties(), {ValueProperty<DoubleNullable>()}); });
  return list.Get();
}

const TPropertyList& BooleanNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list(
      [] { return TPropertyList(NullableProperties(), {ValueProperty<BooleanNullable>()}); });
  return list.Get();
}

const TPropertyList& StringNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list(
      [] { return TPropertyList(NullableProperties(), {ValueProperty<StringNullable>()}); });
  return list.Get();
}

const TPropertyList& DateTimeNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list([] {
    return TPropertyList(NullableProperties(), {AsDateTime(ValueProperty<DateTimeNullable>())});
  });
  return list.Get();
}

const TPropertyList& TIntArrNullable::Properties() const {
  static constinit TFirstUse<TPropertyList> list([] {
    return TPropertyList(NullableProperties(), {Property(kValue, &TIntArrNullable::Value)});
  });
  return list.Get();
}

void TIntArrNullable::Assign(const TIntArrNullable* source) {
  if (source) {
    *this = *source;
  } else {
    SetIsNull(true);
  }
}

}  // namespace xelvantis
