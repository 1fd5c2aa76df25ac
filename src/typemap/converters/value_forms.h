/*
 * Sorts the data types into families and gives the size of those with a fixed image, all as
 * compile-time functions without state. Two of the families are ranges of the enumeration, so they
 * depend on the order of its members.
 */
#pragma once

#include <cstddef>

#include "foundation/record/data_type.h"
#include "runtime/numbers/number.h"

// How the converters group the data types.
namespace xelvantis::TDataConverters {

// Types placed between dtSingle and dtMoney count as floats. A new one there must also suit
// LoadFloat, which reads whatever is neither dtSingle nor dtExtended as a double.
constexpr bool IsFloatType(TDataType type) { return type >= dtSingle && type <= dtMoney; }
constexpr bool IsTimeStampType(TDataType type) {
  return type == dtSQLTimeStamp || type == dtSQLTimeStampOffset;
}
constexpr bool IsStringType(TDataType type) {
  return IsNarrowStringType(type) || IsWideStringType(type);
}
constexpr bool IsTextBlobType(TDataType type) {
  return type == dtTextBlob || type == dtWideTextBlob;
}
constexpr bool IsWideTextType(TDataType type) {
  return IsWideStringType(type) || type == dtWideTextBlob;
}
// Also a range: what stands between dtBytes and dtHeapVarBytes is taken for a byte array.
constexpr bool IsByteArrayType(TDataType type) { return type >= dtBytes && type <= dtHeapVarBytes; }
constexpr bool IsBinaryType(TDataType type) { return IsByteArrayType(type) || type == dtBlob; }

// The bytes of a value as converters exchange it, or 0 when the type has no fixed size.
constexpr size_t ImageSize(TDataType type) {
  switch (type) {
    case dtInt8:
    case dtUInt8: return 1;
    case dtInt16:
    case dtUInt16:
    // Two bytes, because LoadBoolean and StoreBoolean use an int16_t.
    case dtBoolean: return 2;
    case dtInt32:
    case dtUInt32:
    case dtSingle:
    case dtDate:
    case dtTime: return 4;
    case dtInt64:
    case dtUInt64:
    case dtDouble:
    case dtMoney:
    case dtCurrency:
    case dtDateTime: return 8;
    case dtExtended: return kExtendedSize;
    case dtSQLTimeStamp: return 16;
    case dtSQLTimeStampOffset: return 20;
    case dtDecimal: return 34;
    // Strings, byte arrays and BLOBs end up here, so a caller must treat 0 as "no fixed size" and
    // not as an empty value.
    default: return 0;
  }
}

}  // namespace xelvantis::TDataConverters
