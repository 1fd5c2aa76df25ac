#pragma once

#include <cstdint>

namespace xelvantis {

// The code of a value's type. The set is open: drivers add codes of their own.
//
// In a record, the slot of a "prefixed" type starts with a 16-bit length (characters for text,
// bytes otherwise) and the bare value follows it. Slots are not aligned.
using TDataType = uint16_t;

inline constexpr TDataType dtUnknown = 0;

inline constexpr TDataType dtString = 1;           // prefixed 8-bit text and a zero byte
inline constexpr TDataType dtHeapString = 2;       // prefixed pointer to such text in the heap
inline constexpr TDataType dtWideString = 3;       // prefixed UTF-16 text and a zero unit
inline constexpr TDataType dtHeapWideString = 4;   // prefixed pointer to such text in the heap
inline constexpr TDataType dtFixedString = 5;      // parameters only
inline constexpr TDataType dtFixedWideString = 6;  // parameters only

inline constexpr TDataType dtInt8 = 7;  // the first byte of a 2-byte slot
inline constexpr TDataType dtInt16 = 8;
inline constexpr TDataType dtInt32 = 9;
inline constexpr TDataType dtInt64 = 10;
inline constexpr TDataType dtUInt8 = 11;  // the first byte of a 2-byte slot
inline constexpr TDataType dtUInt16 = 12;
inline constexpr TDataType dtUInt32 = 13;
inline constexpr TDataType dtUInt64 = 14;

inline constexpr TDataType dtSingle = 15;
inline constexpr TDataType dtDouble = 16;
inline constexpr TDataType dtExtended = 17;  // the 10 bytes of an 80-bit float
inline constexpr TDataType dtMoney = 18;     // a double that PutField never rounds
inline constexpr TDataType dtCurrency = 19;  // a 64-bit integer, the value times 10000
inline constexpr TDataType dtDecimal = 20;   // the 34-byte decimal record

// Records hold all three as a date-time double; callers and converters see the forms of
// TDateFormat.
inline constexpr TDataType dtDate = 21;
inline constexpr TDataType dtTime = 22;
inline constexpr TDataType dtDateTime = 23;

inline constexpr TDataType dtSQLTimeStamp = 24;
inline constexpr TDataType dtSQLTimeStampOffset = 25;
inline constexpr TDataType dtBoolean = 26;  // 16 bits; anything but 0 is true

inline constexpr TDataType dtBytes = 27;         // prefixed, fixed length
inline constexpr TDataType dtVarBytes = 28;      // prefixed
inline constexpr TDataType dtHeapBytes = 29;     // converters only: pointer to bare bytes
inline constexpr TDataType dtHeapVarBytes = 30;  // prefixed pointer to bytes in the heap

// These slots hold the handle of a shared object.
inline constexpr TDataType dtBlob = 31;
inline constexpr TDataType dtTextBlob = 32;
inline constexpr TDataType dtWideTextBlob = 33;
inline constexpr TDataType dtVariant = 34;
inline constexpr TDataType dtObject = 35;      // its attributes become child fields, recursively
inline constexpr TDataType dtFlatArray = 36;   // expanded like an array, one level only
inline constexpr TDataType dtArray = 37;       // its elements become child fields, recursively
inline constexpr TDataType dtFlatObject = 38;  // expanded like an object, one level only

inline constexpr TDataType dtGuid = 39;  // prefixed text in braces and a zero byte

inline constexpr TDataType dtVariantVector = 42;
inline constexpr TDataType dtFloat16Vector = 43;
inline constexpr TDataType dtFloat32Vector = 44;
inline constexpr TDataType dtFloat64Vector = 45;
inline constexpr TDataType dtInt8Vector = 46;
inline constexpr TDataType dtUInt8Vector = 47;
inline constexpr TDataType dtBitVector = 48;
inline constexpr TDataType dtSparseVariantVector = 49;
inline constexpr TDataType dtSparseFloat16Vector = 50;
inline constexpr TDataType dtSparseFloat32Vector = 51;
inline constexpr TDataType dtSparseFloat64Vector = 52;
inline constexpr TDataType dtSparseInt8Vector = 53;
inline constexpr TDataType dtSparseUInt8Vector = 54;

inline constexpr TDataType dtPythonTime = 251;
inline constexpr TDataType dtPythonTimeStamp = 252;

inline constexpr int kLengthPrefixSize = 2;
inline constexpr int kHandleSize = 8;  // a heap pointer or a shared object's handle
inline constexpr int kGuidTextLength = 38;

constexpr bool IsNarrowStringType(TDataType type) {
  return type == dtString || type == dtHeapString;
}
constexpr bool IsWideStringType(TDataType type) {
  return type == dtWideString || type == dtHeapWideString;
}
constexpr bool IsIntegerType(TDataType type) { return type >= dtInt8 && type <= dtUInt64; }
constexpr bool IsNumberType(TDataType type) { return type >= dtInt8 && type <= dtDecimal; }
constexpr bool IsDateTimeType(TDataType type) { return type >= dtDate && type <= dtDateTime; }
constexpr bool IsBlobType(TDataType type) { return type >= dtBlob && type <= dtWideTextBlob; }
constexpr bool IsStructuredType(TDataType type) { return type >= dtObject && type <= dtFlatObject; }
constexpr bool IsVectorType(TDataType type) {
  return type >= dtVariantVector && type <= dtSparseUInt8Vector;
}

// Whether a record slot of this type points into the record set's string heap.
constexpr bool IsHeapType(TDataType type) {
  return type == dtHeapString || type == dtHeapWideString || type == dtHeapVarBytes;
}

// The type that holds a heap type's values in the slot itself; any other type as it is.
constexpr TDataType InlineType(TDataType type) {
  if (type == dtHeapString) return dtString;
  if (type == dtHeapWideString) return dtWideString;
  return type == dtHeapVarBytes ? dtVarBytes : type;
}

// Whether a record slot of this type starts with a length.
constexpr bool IsPrefixedType(TDataType type) {
  return (type >= dtString && type <= dtFixedWideString) || type == dtBytes || type == dtVarBytes ||
         type == dtHeapVarBytes || type == dtGuid;
}

}  // namespace xelvantis
