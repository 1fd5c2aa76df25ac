#include "security/web/mapping/nullable.h"

#include "security/web/mapping/property.h"

namespace xelvantis {
namespace {

constexpr char kValue[] = "Value";

template <class Nullable>
TProperty ValueProperty() {
  return Property(kValue, &Nullable::Value, &Nullable::SetValue);
}

}  // namespace

const TPropertyList& TNullable::Properties() const {
  static const TPropertyList list{Property("IsNull", &TNullable::GetIsNull, &TNullable::SetIsNull)};
  return list;
}

const TPropertyList& IntegerNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(), {ValueProperty<IntegerNullable>()});
  return list;
}

const TPropertyList& DoubleNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(), {ValueProperty<DoubleNullable>()});
  return list;
}

const TPropertyList& BooleanNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(), {ValueProperty<BooleanNullable>()});
  return list;
}

const TPropertyList& StringNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(), {ValueProperty<StringNullable>()});
  return list;
}

const TPropertyList& DateTimeNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(),
                                  {AsDateTime(ValueProperty<DateTimeNullable>())});
  return list;
}

const TPropertyList& TIntArrNullable::Properties() const {
  static const TPropertyList list(TNullable::Properties(),
                                  {Property(kValue, &TIntArrNullable::Value)});
  return list;
}

void TIntArrNullable::Assign(const TIntArrNullable* source) {
  if (source) {
    *this = *source;
  } else {
    SetIsNull(true);
  }
}

}  // namespace xelvantis
