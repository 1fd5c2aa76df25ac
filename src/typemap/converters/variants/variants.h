#pragma once

#include <optional>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "runtime/variant/variant.h"
#include "typemap/convert_info.h"

// Variants as a destination and as a source. Either slot must hold a TVariantObject.
namespace xelvantis::TDataConverters {

// A number, boolean, date or time as a variant of the nearest kind.
TConvertStatus ScalarToVariant(TDataType source, TConvertInfo& info);
TConvertStatus TextToVariant(TDataType source, TConvertInfo& info);
TConvertStatus BytesToVariant(TDataType source, TConvertInfo& info);
TConvertStatus StoreByteArray(TBytes bytes, TConvertInfo& info);

// The bytes of a number, of text with its terminator, or of an array of numbers; none for an empty
// or null variant. Nothing for the other kinds.
std::optional<TBytes> GetVariantData(const Variant& value);

// A variant that has no such form gives the destination's "invalid" status and, under
// `IgnoreErrors`, its zero or empty value.
TConvertStatus VariantToInteger(TDataType dest, TConvertInfo& info);
TConvertStatus VariantToNumber(TDataType dest, TConvertInfo& info);
TConvertStatus VariantToBoolean(TConvertInfo& info);
TConvertStatus VariantToDateTime(TDataType dest, TConvertInfo& info);
TConvertStatus VariantToText(TDataType dest, TConvertInfo& info);
TConvertStatus VariantToBytes(TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
