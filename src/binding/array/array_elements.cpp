#include "binding/array/array_elements.h"

#include <algorithm>
#include <string>
#include <utility>

#include "binding/array/messages.h"
#include "binding/client/exchange/conversions.h"
#include "binding/messages.h"
#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

// The length comes from the server or the caller, so it need not be that of the type.
template <class T>
void CheckWidth(const TArrayDesc& desc) {
  if (desc.Length != sizeof(T)) throw Exception(SDataTypeNotSupported);
}

template <class T>
T Get(const TArrayDesc& desc, const uint8_t* element) {
  CheckWidth<T>(desc);
  return Load<T>(element);
}

template <class T>
void Put(const TArrayDesc& desc, uint8_t* element, T value) {
  CheckWidth<T>(desc);
  Store(element, value);
}

template <class T>
T ToInteger(const Variant& value) {
  const int64_t number = value.AsInt64();
  if (!std::in_range<T>(number)) throw Exception(SInvalidArrayValue);
  return static_cast<T>(number);
}

void EncodeElement(const TArrayDesc& desc, const Variant& value, uint8_t* element) {
  if (desc.IsString()) {
    const std::string text = value.AsString();
    std::fill_n(element, desc.ItemSize(), 0);
    CopyBytes(AsBytes(std::string_view(text).substr(0, desc.Length)), element);
    return;
  }
  switch (desc.DataType) {
    case etShort: return Put(desc, element, ToInteger<int16_t>(value));
    case etLong: return Put(desc, element, ToInteger<int32_t>(value));
    case etInt64: return Put(desc, element, value.AsInt64());
    case etDouble: return Put(desc, element, value.AsDouble());
    case etBoolean: return Put<int16_t>(desc, element, value.AsBoolean() ? 1 : 0);
    case etDate: return Put(desc, element, EncodeDate(value.AsDateTime()));
    case etTime: return Put(desc, element, EncodeTime(value.AsDateTime()));
    case etTimeStamp: return Put(desc, element, EncodeTimeStamp(value.AsDateTime()));
    default: throw Exception(SDataTypeNotSupported);
  }
}

// Calls `copy` with the offset in the whole array, the offset in the slice and the size of each run
// of the slice's innermost dimension.
void ForEachRun(const TArrayDesc& whole, const TArrayDesc& slice, auto copy) {
  const size_t run = slice.ItemSize() * static_cast<size_t>(slice.Bounds.back().Count());
  const size_t size = slice.SliceSize();
  for (size_t dense = 0; dense < size; dense += run) {
    auto position = static_cast<int64_t>(dense / slice.ItemSize());
    auto stride = static_cast<int64_t>(whole.ItemSize());
    int64_t offset = 0;
    for (size_t i = slice.Bounds.size(); i-- > 0;) {
      const TVarArrayBound& bound = slice.Bounds[i];
      offset += (position % bound.Count() + bound.Low - whole.Bounds[i].Low) * stride;
      position /= bound.Count();
      stride *= whole.Bounds[i].Count();
    }
    copy(static_cast<size_t>(offset), dense, run);
  }
}

}  // namespace

Variant DecodeElement(const TArrayDesc& desc, const uint8_t* element) {
  if (desc.IsString()) {
    const std::string_view text = AsText({element, desc.Length});
    return desc.IsVarying() ? text.substr(0, text.find('\0')) : text;
  }
  switch (desc.DataType) {
    case etShort: return Get<int16_t>(desc, element);
    case etLong: return Get<int32_t>(desc, element);
    case etInt64: return Get<int64_t>(desc, element);
    case etDouble: return Get<double>(desc, element);
    case etBoolean: return Get<int16_t>(desc, element) == 1;
    case etDate: return Variant::FromDateTime(DecodeDate(Get<ISC_DATE>(desc, element)));
    case etTime: return Variant::FromDateTime(DecodeTime(Get<ISC_TIME>(desc, element)));
    case etTimeStamp:
      return Variant::FromDateTime(DecodeTimeStamp(Get<ISC_TIMESTAMP>(desc, element)));
    default: return Variant::Null();
  }
}

TVariantArray DecodeElements(const TArrayDesc& desc, TByteView elements) {
  TVariantArray array(desc.Bounds, desc.ItemInfo().VarType);
  const uint8_t* element = elements.data();
  for (Variant& item : array.Items()) {
    item = DecodeElement(desc, element);
    element += desc.ItemSize();
  }
  return array;
}

void EncodeElements(const TArrayDesc& desc, std::span<const Variant> values, TByteSpan elements) {
  if (values.size() * desc.ItemSize() > elements.size()) throw Exception(SInvalidArrayValue);
  uint8_t* element = elements.data();
  for (const Variant& value : values) {
    EncodeElement(desc, value, element);
    element += desc.ItemSize();
  }
}

TBytes GatherSlice(const TArrayDesc& whole, TByteView elements, const TArrayDesc& slice) {
  TBytes dense(slice.SliceSize());
  ForEachRun(whole, slice, [&](size_t whole_offset, size_t slice_offset, size_t size) {
    CopyBytes(elements.subspan(whole_offset, size), &dense[slice_offset]);
  });
  return dense;
}

void ScatterSlice(const TArrayDesc& slice, TByteView dense, const TArrayDesc& whole,
                  TByteSpan elements) {
  ForEachRun(whole, slice, [&](size_t whole_offset, size_t slice_offset, size_t size) {
    CopyBytes(dense.subspan(slice_offset, size), &elements[whole_offset]);
  });
}

}  // namespace xelvantis
