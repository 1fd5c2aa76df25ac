/*
 * Gives record code its error texts and one way to raise them. RaiseMemDataError throws the text
 * it is handed unchanged, so one with %s or %d goes through Format first, as the attribute lookups
 * in object_type.cpp do with kAttributeNotFound. Texts without placeholders, such as
 * kNeedBlobType, can be passed as they are.
 */
#pragma once

#include <string_view>

#include "runtime/errors/exception.h"

namespace xelvantis {

inline constexpr std::string_view kFieldNotFound = "Field %s not found";
inline constexpr std::string_view kAttributeNotFound = "Attribute %s not found";
inline constexpr std::string_view kNeedBlobType = "Field is not BLOB";
inline constexpr std::string_view kNoFieldObject = "Object for field %s (%d) = nil";
inline constexpr std::string_view kNoObjectInSlot = "The field holds no object";
inline constexpr std::string_view kCannotConvertType = "Cannot convert type";
inline constexpr std::string_view kFieldValueOutOfRange = "Value is out of range: %s";
inline constexpr std::string_view kInvalidVariantType = "Invalid VType";
inline constexpr std::string_view kInvalidDataSize = "Invalid data size";
inline constexpr std::string_view kInvalidComparedVariant = "Invalid v1.VType";
inline constexpr std::string_view kInvalidComparedType =
    "Internal error in TData.InternalCompareFieldValuer.\r\nInvalid ValueType: %d";
inline constexpr std::string_view kInvalidVectorOperand =
    "Internal error in InternalCompareFieldValue.\r\nInvalid ValueType: %d";
inline constexpr std::string_view kBlockTooLarge =
    "Memory can't be allocated for %d rows, size of %d each";
inline constexpr std::string_view kInvalidIndexFieldNames = "Invalid IndexFieldNames format!";
inline constexpr std::string_view kRecordSetIsClosed = "Record set is not open";
inline constexpr std::string_view kNoCurrentRecord = "There is no current record";

// Since this never returns, a caller can test for a missing value, raise, and then use the value
// without an else, as AttributeByName does.
[[noreturn]] inline void RaiseMemDataError(std::string_view message) { throw Exception(message); }

}  // namespace xelvantis
