#include "access/command/packed_values.h"

#include <algorithm>
#include <cstring>

#include "foundation/record/date_format.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/errors/exception.h"

namespace xelvantis {

Variant NativeToVariant(TByteView value, TDataType type) {
  switch (type) {
    case dtInt64: return Load<int64_t>(value.data());
    case dtDouble: return Load<double>(value.data());
    case dtBoolean: return Load<int16_t>(value.data()) != 0;
    case dtString: return AsText(value);
    case dtBytes: return ToBytes(value);
    case dtDate:
    case dtTime: return Variant::FromDateTime(InternalToDateTime(value.data(), DateFormatOf(type)));
    case dtSQLTimeStamp: return VarSQLTimeStampCreate(Load<TSQLTimeStamp>(value.data()));
    default: RaiseAssertionFailed("No native form for this data type");
  }
}

bool TPackedValues::Holds(TDataType type) {
  switch (type) {
    case dtInt64:
    case dtDouble:
    case dtBoolean:
    case dtString:
    case dtBytes:
    case dtDate:
    case dtTime:
    case dtSQLTimeStamp: return true;
    default: return false;
  }
}

namespace {

// How many bytes a row of `type` takes, or 0 when that varies.
size_t StrideOf(TDataType type) {
  switch (type) {
    case dtBoolean: return 1;
    case dtString:
    case dtBytes: return 0;
    case dtSQLTimeStamp: return sizeof(TSQLTimeStamp);
    default: return sizeof(double);  // int64_t, double, and the date-time of a date or a time
  }
}

}  // namespace

TPackedValues::TPackedValues(TDataType type, size_t rows, size_t bytes)
    : type_(type), stride_(StrideOf(type)) {
  Require(Holds(type), "No native form for this data type");
  nulls_.reserve(rows);
  if (stride_ == 0) {
    ends_.reserve(rows);
    data_.reserve(bytes);
  } else {
    data_.resize(rows * stride_);
  }
}

void TPackedValues::Grow(size_t size) { data_.resize(std::max(data_.size() * 2, size)); }

void TPackedValues::AddNull() {
  if (stride_ == 0) {
    ends_.push_back(data_.size());
  } else {
    std::memset(NextItem(), 0, stride_);
  }
  nulls_.push_back(1);
}

void TPackedValues::AddBytes(TByteView value) {
  Require(stride_ == 0, "No native form for this data type");
  Append(data_, value);
  ends_.push_back(data_.size());
  nulls_.push_back(0);
}

void TPackedValues::Add(TByteView value) {
  if (stride_ == 0) return AddBytes(value);
  uint8_t* item = NextItem();
  switch (type_) {
    case dtBoolean: *item = Load<int16_t>(value.data()) != 0; break;
    case dtDate:
    case dtTime: Store(item, InternalToDateTime(value.data(), DateFormatOf(type_))); break;
    default: std::memcpy(item, value.data(), stride_);
  }
  nulls_.push_back(0);
}

Variant TPackedValues::ItemAsVariant(size_t row) const {
  if (IsNull(row)) return {};
  const TByteView item = Item(row);
  switch (type_) {
    case dtBoolean: return item[0] != 0;
    case dtDate:
    case dtTime: return Variant::FromDateTime(Load<double>(item.data()));
    default: return NativeToVariant(item, type_);
  }
}

}  // namespace xelvantis
