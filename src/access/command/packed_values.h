#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/record/data_type.h"
#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// The variant for a value of `type` in the form that converters use: an int64_t, a double, an
// int16_t boolean, an int32_t day or time, a TSQLTimeStamp, text or bytes; `type` is one that
// TPackedValues holds. Throws EConvertError for a day or a time that is none.
Variant NativeToVariant(TByteView value, TDataType type);

// The values of a batch, all of one plain type, packed one after another where each row would
// otherwise take a variant and often an allocation. A row keeps what its variant would hold: a date
// or a time is its date-time double, so that every check of NativeToVariant happens when it is
// added.
class TPackedValues {
 public:
  // Whether values of `type` can be packed.
  static bool Holds(TDataType type);

  // Makes room for `rows` rows and, of text or bytes, for `bytes` bytes.
  TPackedValues(TDataType type, size_t rows, size_t bytes = 0);

  TDataType DataType() const { return type_; }
  size_t Count() const { return nulls_.size(); }

  void AddNull();
  // `value` is in the form that NativeToVariant takes, and throws as it does.
  void Add(TByteView value);
  // The same for a value that needs no check: the int64_t of dtInt64, the double of dtDouble or
  // the TSQLTimeStamp of dtSQLTimeStamp; and the bytes of text or bytes.
  template <class T>
  void AddFixed(const T& value) {
    Require(stride_ == sizeof value, "No native form for this data type");
    Store(NextItem(), value);
    nulls_.push_back(0);
  }
  void AddBytes(TByteView value);

  bool IsNull(size_t row) const { return nulls_[row] != 0; }
  // What the row's variant would hold, in native byte order; empty for null text or bytes.
  TByteView Item(size_t row) const {
    if (stride_ != 0) return TByteView(data_).subspan(row * stride_, stride_);
    const size_t begin = row == 0 ? 0 : ends_[row - 1];
    return TByteView(data_).subspan(begin, ends_[row] - begin);
  }
  // Empty for null, as a row of an array that was made null.
  Variant ItemAsVariant(size_t row) const;

 private:
  // Where the next row of a fixed size goes.
  uint8_t* NextItem() {
    const size_t offset = nulls_.size() * stride_;
    if (data_.size() < offset + stride_) Grow(offset + stride_);
    return data_.data() + offset;
  }
  void Grow(size_t size);

  TDataType type_;
  size_t stride_;  // 0 for text and bytes, which have ends instead
  TBytes data_;
  std::vector<size_t> ends_;
  std::vector<uint8_t> nulls_;
};

}  // namespace xelvantis
