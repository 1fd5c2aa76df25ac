#include "python/values/from_python.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "access/command/param_desc.h"
#include "binding/messages.h"
#include "foundation/blob/blob.h"
#include "foundation/record/date_format.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "python/messages.h"
#include "python/values/binary.h"
#include "python/values/standard_types.h"
#include "runtime/errors/exception.h"
#include "typemap/converter_manager.h"

namespace xelvantis {
namespace {

// Room for any value of a fixed size, and for its text.
constexpr size_t kScratchSize = 1024;

using TNativeBuffer = TParamWriter::TNativeBuffer;
static_assert(sizeof(TNativeBuffer) >= sizeof(TSQLTimeStamp));

template <class T>
TByteView Put(TNativeBuffer& buffer, const T& value) {
  Store(buffer.data(), value);
  return {buffer.data(), sizeof value};
}

int64_t ToInt64(PyObject* value) {
  int overflow = 0;
  const int64_t number = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (overflow) throw Exception(SInvalidParamValue);
  return number;
}

int32_t ToDayNumber(PyObject* date) {
  const TDateTime day =
      EncodeDate(PyDateTime_GET_YEAR(date), PyDateTime_GET_MONTH(date), PyDateTime_GET_DAY(date));
  return static_cast<int32_t>(day) + kDateDelta;
}

int32_t ToMilliseconds(PyObject* time) {
  const int32_t minutes = PyDateTime_TIME_GET_HOUR(time) * 60 + PyDateTime_TIME_GET_MINUTE(time);
  const int32_t seconds = minutes * 60 + PyDateTime_TIME_GET_SECOND(time);
  return seconds * 1000 + PyDateTime_TIME_GET_MICROSECOND(time) / 1000;
}

TSQLTimeStamp ToTimeStamp(PyObject* moment) {
  TSQLTimeStamp stamp;
  stamp.Year = PyDateTime_GET_YEAR(moment);
  stamp.Month = PyDateTime_GET_MONTH(moment);
  stamp.Day = PyDateTime_GET_DAY(moment);
  stamp.Hour = PyDateTime_DATE_GET_HOUR(moment);
  stamp.Minute = PyDateTime_DATE_GET_MINUTE(moment);
  stamp.Second = PyDateTime_DATE_GET_SECOND(moment);
  stamp.Fractions = PyDateTime_DATE_GET_MICROSECOND(moment);
  return stamp;
}

// An aware datetime as its clock time and its offset from UTC in whole minutes, which is all that
// a server keeps; seconds of an offset beyond those move the clock time instead. Nothing when its
// tzinfo gives no offset, or one that the clock time cannot go with.
std::optional<TSQLTimeStampOffset> ToMoment(PyObject* moment) {
  const PyRef offset = PyRef::Own(PyObject_CallMethod(moment, "utcoffset", nullptr));
  if (!offset) throw EPythonError();
  if (offset.Get() == Py_None) return std::nullopt;
  const int seconds =
      PyDateTime_DELTA_GET_DAYS(offset.Get()) * 86400 + PyDateTime_DELTA_GET_SECONDS(offset.Get());
  const int minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
  PyRef local = PyRef::Share(moment);
  if (const int rest = seconds - minutes * 60; rest != 0) {
    const PyRef shift = PyRef::Own(PyDelta_FromDSU(0, rest, 0));
    if (!shift) throw EPythonError();
    local = PyRef::Own(PyNumber_Subtract(moment, shift.Get()));
    if (!local) throw EPythonError();
  }
  // An offset of less than an hour west has no form that keeps the clock time as it stands.
  if (minutes < 0 && minutes > -60) return std::nullopt;
  return SQLTimeStampAtOffset(ToTimeStamp(local.Get()), minutes);
}

// The value in the form that converters take for the data type of its kind: in `buffer`, or in
// the Python object itself.
TByteView PythonToNative(PyObject* value, TValueKind kind, TNativeBuffer& buffer) {
  switch (kind) {
    case vkInt: return Put(buffer, ToInt64(value));
    case vkFloat: return Put(buffer, PyFloat_AS_DOUBLE(value));
    case vkBool: return Put<int16_t>(buffer, value == Py_True);
    case vkDate: return Put(buffer, ToDayNumber(value));
    case vkTime: return Put(buffer, ToMilliseconds(value));
    case vkDateTime: return Put(buffer, ToTimeStamp(value));
    case vkUnicode:
    case vkBytes:
    case vkBinary: return ValueContent(value, kind);
    default: throw Exception(SUnsupportedValueType);
  }
}

}  // namespace

TByteView ValueContent(PyObject* value, TValueKind kind) {
  switch (kind) {
    case vkBinary: return AsBytes(NativeOf<TPythonBinary>(value).Data());
    case vkUnicode:
    case vkBytes: return AsBytes(PyToString(value));
    default: return {};
  }
}

TByteView TParamWriter::ToNative(PyObject* value, TValueKind kind, TDataType type) {
  const TByteView native = PythonToNative(value, kind, native_);
  const TDataType native_type = GetDataTypeOfKind(kind);
  const TByteView converted = type == native_type ? native : Convert(native, native_type, type);
  if (!TPackedValues::Holds(type)) throw Exception(SInvalidParamType);
  return converted;
}

bool IsAwareDateTime(PyObject* value) {
  return reinterpret_cast<PyDateTime_DateTime*>(value)->hastzinfo != 0;
}

void TParamWriter::PythonToParam(TParamDesc& param, int index, PyObject* value, TValueKind kind) {
  const TDataType type = param.GetDataType();
  // An aware datetime brings its offset, for a column that holds a zone.
  if (kind == vkDateTime && type == dtSQLTimeStamp && IsAwareDateTime(value) &&
      !param.IsEncrypted()) {
    if (const std::optional<TSQLTimeStampOffset> moment = ToMoment(value)) {
      return param.SetItemValue(index, VarSQLTimeStampOffsetCreate(*moment));
    }
  }
  // As in PythonToPacked, a value of the very type that its kind travels in goes straight in.
  if (kind == vkInt && type == dtInt64) return param.SetItemValue(index, ToInt64(value));
  if (kind == vkUnicode && type == dtString) {
    return param.SetItemValue(index, NativeToVariant(ValueContent(value, kind), type));
  }
  if (IsBlobType(type)) return PythonToBlob(param, index, value, kind);
  param.SetItemValue(index, NativeToVariant(ToNative(value, kind, type), type));
}

void TParamWriter::PythonToBlob(TParamDesc& param, int index, PyObject* value, TValueKind kind) {
  const TDataType type = param.GetDataType();
  TNativeBuffer buffer;
  const TByteView native = PythonToNative(value, kind, buffer);
  const TDataType native_type = GetDataTypeOfKind(kind);

  const Ref<TSharedObject> blob = param.CreateItemObject();
  if (native_type == dtString || native_type == dtBytes) {
    static_cast<TBlob&>(*blob).SetAsBytes(native);
  } else {
    static_cast<TBlob&>(*blob).SetAsBytes(
        Convert(native, native_type, type == dtBlob ? dtBytes : dtString));
  }
  param.SetItemValue(index, blob->ToVariant());
}

// A value of the very type that its kind travels in, as nearly every one of a batch is, goes
// straight into its row.
void TParamWriter::PythonToPacked(TPackedValues& rows, PyObject* value, TValueKind kind) {
  const TDataType type = rows.DataType();
  switch (kind) {
    case vkInt:
      if (type == dtInt64) return rows.AddFixed(ToInt64(value));
      break;
    case vkFloat:
      if (type == dtDouble) return rows.AddFixed(PyFloat_AS_DOUBLE(value));
      break;
    case vkDateTime:
      if (type == dtSQLTimeStamp) return rows.AddFixed(ToTimeStamp(value));
      break;
    case vkUnicode:
      if (type == dtString) return rows.AddBytes(ValueContent(value, kind));
      break;
    default: break;
  }
  rows.Add(ToNative(value, kind, type));
}

TByteView TParamWriter::Convert(TByteView source, TDataType source_type, TDataType type) {
  const TOnDemandConverter* converter = converters_.GetOnDemandConverter(source_type, type);
  if (!converter || !converter->GetDataConverter) throw Exception(SInvalidParamType);
  if (source.size() > INT32_MAX - kScratchSize) throw Exception(SInvalidParamValue);
  scratch_.resize(std::max(scratch_.size(), source.size() + kScratchSize));

  TConvertInfo info;
  info.Source = source.data();
  info.SourceLen = static_cast<int32_t>(source.size());
  info.SourceScale = source_type == dtSQLTimeStamp ? 4 : 0;  // the digits that servers keep
  info.Dest = scratch_.data();
  info.DestLen = static_cast<int32_t>(scratch_.size() - 1);  // text gets a terminator
  if (converter->GetDataConverter(info) != csSuccess) throw Exception(SInvalidParamValue);
  return TByteView(scratch_).first(info.DestLen);
}

}  // namespace xelvantis
