/*
 * Holds the error texts of the vector code, some of them format strings whose placeholders need
 * arguments matching in number, type and order.
 */
#pragma once

namespace xelvantis {

inline constexpr char kUnsupportedVectorType[] = "Unsupported vector type";
// Takes the lowest and then the highest allowed index, both inclusive: three dimensions counted
// from 1 give 1 - 3.
inline constexpr char kInvalidVectorIndex[] =
    "Index out of range. The value must be in range %d - %d.";
inline constexpr char kInvalidVectorCast[] = "Invalid class typecast";
inline constexpr char kInvalidVectorAssignType[] = "Invalid assign type";
inline constexpr char kInvalidVectorCompareType[] = "Invalid compare type";
inline constexpr char kInvalidVectorString[] = "Invalid vector string";
inline constexpr char kInvalidVectorBytes[] = "Invalid bytes number";
inline constexpr char kVectorItemOutOfRange[] = "Value is out of range: %d";
// Takes only the upper limit, the lower one being fixed at 0.
inline constexpr char kInvalidVectorDimensions[] =
    "Invalid vector dimensions. The value must be in range 0 - %d.";
inline constexpr char kInvalidBitVectorDimensions[] =
    "Dimension mismatch. The value must be a multiple of 8.";
// Takes the name of the vector's own type, not of the type asked for.
inline constexpr char kInvalidAccessDataType[] = "Cannot access a %s vector as desired type";
inline constexpr char kAccessSparseAsArray[] =
    "Cannot access a sparse vector as a consistent array. Use AsSparseArray instead.";
inline constexpr char kAccessAsSparseArray[] =
    "Cannot access a consistent vector as a sparse array. Use appropriate AsArray instead.";

}  // namespace xelvantis
