/*
 * Holds the texts of the JSON and BSON errors as constants in one namespace, so that code that
 * throws names a constant and not a literal. Texts with a percent sign are patterns, and the
 * values filled in must match their placeholders in order and type.
 */
#pragma once

namespace xelvantis::json_messages {

inline constexpr char kCannotAccessValuePtr[] = "Cannot access ValuePtr";
// Takes two values, the character code and then the offset: by printf rules 9 and 4 give "$09" and
// "offset 4".
inline constexpr char kControlInString[] =
    "A string holds the control character $%.2X unescaped at offset %d";
// BSON states a document's length as a signed 32-bit integer, so 2147483647 bytes is the most it
// can express.
inline constexpr char kDocumentTooLarge[] = "The document is too large for BSON";
inline constexpr char kBSONTextNotUtf8[] = "A BSON string or name is not valid UTF-8";
inline constexpr char kInvalidArray[] = "Invalid Array";
inline constexpr char kInvalidBinary[] = "Invalid Binary";
inline constexpr char kInvalidBoolean[] = "Invalid Boolean";
inline constexpr char kInvalidCast[] = "Invalid type cast";
inline constexpr char kInvalidDateTime[] = "Invalid DateTime";
inline constexpr char kInvalidDBPointer[] = "Invalid DBPointer";
inline constexpr char kInvalidDecimal128[] = "Invalid Decimal128";
inline constexpr char kInvalidDouble[] = "Invalid Double";
inline constexpr char kInvalidInt64[] = "Invalid Int64";
inline constexpr char kInvalidInteger[] = "Invalid Integer";
inline constexpr char kInvalidJavaScript[] = "Invalid JavaScript";
inline constexpr char kInvalidKey[] = "Invalid Key";
inline constexpr char kInvalidNumber[] = "Invalid Number";
inline constexpr char kInvalidObject[] = "Invalid Object";
inline constexpr char kInvalidObjectId[] = "Invalid ObjectId";
inline constexpr char kInvalidRegex[] = "Invalid Regex";
inline constexpr char kInvalidTimeStamp[] = "Invalid TimeStamp";
inline constexpr char kInvalidUndefined[] = "Invalid Undefined";
inline constexpr char kInvalidUtf8[] = "Invalid UTF-8 at offset %d";
inline constexpr char kInvalidValue[] = "Invalid value";
inline constexpr char kLeadingZero[] = "Invalid Number: a leading zero at offset %d";
inline constexpr char kNestedTooDeeply[] = "JSON is nested deeper than %d levels";
inline constexpr char kUnexpectedEnd[] = "Unexpected end when reading JSON";
// BSON ends these texts with a zero byte, so one inside would cut them short.
inline constexpr char kZeroInName[] = "A BSON name or regular expression cannot hold a zero byte";

}  // namespace xelvantis::json_messages
