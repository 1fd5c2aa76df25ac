#pragma once

#include "security/web/mapping/serializable.h"

namespace xelvantis {

// A value that may be absent, which JSON carries as null. It starts so.
class TNullable : public TSerializable {
 public:
  virtual bool GetIsNull() const { return is_null_; }

  // Becoming null hides the value but keeps it; ceasing to be null empties it.
  void SetIsNull(bool is_null) {
    if (is_null_ && !is_null) ClearValue();
    is_null_ = is_null;
  }

  const TPropertyList& Properties() const override;

 protected:
  virtual void ClearValue() = 0;

 private:
  bool is_null_ = true;
};

template <class Nullable, class T>
class TNullableOf : public TNullable {
 public:
  using TValue = T;

  // The held value, even while it is null.
  const T& Value() const { return value_; }
  void SetValue(T value) {
    SetIsNull(false);
    value_ = std::move(value);
  }

  // Null makes this one null.
  void Assign(const Nullable* source) {
    if (source) {
      *this = *source;
    } else {
      SetIsNull(true);
    }
  }

 protected:
  void ClearValue() override { value_ = {}; }

 private:
  T value_{};
};

class IntegerNullable : public TNullableOf<IntegerNullable, int64_t> {
 public:
  const TPropertyList& Properties() const override;
};

class DoubleNullable : public TNullableOf<DoubleNullable, double> {
 public:
  const TPropertyList& Properties() const override;
};

class BooleanNullable : public TNullableOf<BooleanNullable, bool> {
 public:
  const TPropertyList& Properties() const override;
};

class StringNullable : public TNullableOf<StringNullable, std::string> {
 public:
  const TPropertyList& Properties() const override;
};

class DateTimeNullable : public TNullableOf<DateTimeNullable, TDateTime> {
 public:
  const TPropertyList& Properties() const override;
};

using TIntArr = std::vector<int32_t>;

// An array that is null exactly while it is empty.
class TIntArrNullable : public TNullable {
 public:
  bool GetIsNull() const override { return Value.empty(); }
  // Null leaves the elements.
  void Assign(const TIntArrNullable* source);

  const TPropertyList& Properties() const override;

  TIntArr Value;

 protected:
  void ClearValue() override { Value.clear(); }
};

}  // namespace xelvantis
