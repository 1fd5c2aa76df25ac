#pragma once

namespace xelvantis {

inline constexpr char SInvalidTableName[] = "Invalid table name";
inline constexpr char SInvalidColumnName[] = "Invalid column name";
inline constexpr char SInvalidArrayDimension[] = "Array dimension is not valid";
inline constexpr char SArrayDimensionsDiffer[] = "Arrays dimesions are different";
inline constexpr char SArrayIndexOutOfBounds[] = "Array index out of bounds (%d)";
inline constexpr char SArrayLowBoundOutOfBounds[] = "Array low bound out of bounds (%d)";
inline constexpr char SArrayHighBoundOutOfBounds[] = "Array high bound out of bounds (%d)";
inline constexpr char SCannotDisableArrayCache[] = "Can't disable array cache";
inline constexpr char SVariantIsNotArray[] = "Variant does not contain an array";
inline constexpr char SInvalidArrayValue[] = "Invalid value";

}  // namespace xelvantis
