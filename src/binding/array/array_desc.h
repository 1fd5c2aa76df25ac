#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "binding/client/client_types.h"
#include "foundation/record/data_type.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// The client library's codes for the elements of a slice.
enum TElementType : uint8_t {
  etNone = 0,
  etShort = 7,
  etLong = 8,
  etFloat = 10,
  etDFloat = 11,
  etDate = 12,
  etTime = 13,
  etText = 14,
  etText2 = 15,
  etInt64 = 16,
  etBoolean = 17,
  etDouble = 27,
  etTimeStamp = 35,
  etVarying = 37,
  etVarying2 = 38,
  etCString = 40,
  etCString2 = 41,
};

// One index, or one pair of bounds, for each dimension, the outermost first.
using TArrayIndices = std::vector<int>;
using TArrayBounds = std::vector<TVarArrayBound>;

// An element as the engine sees it.
struct TArrayItemInfo {
  TDataType DataType;  // dtUnknown for an element that cannot be converted.
  TVarType VarType;
  int Size;
};

// Describes an array column, or a slice of one. Elements lie in row-major order.
struct TArrayDesc {
  bool IsString() const;
  bool IsVarying() const { return DataType == etVarying || DataType == etVarying2; }
  TArrayItemInfo ItemInfo() const;
  // Asks for floats and scaled integers as doubles, which the client library then converts.
  void Normalize();

  // Bytes in a slice buffer. The second throws for bounds that no buffer can hold.
  size_t ItemSize() const { return Length + (IsVarying() ? 2U : 0U); }
  size_t SliceSize() const;

  // These throw unless their argument lies within `Bounds` and has as many dimensions.
  TArrayDesc Slice(const TArrayBounds& bounds) const;
  TArrayDesc Item(const TArrayIndices& indices) const;

  int16_t Version = 0;
  TElementType DataType = etNone;
  int8_t Scale = 0;
  uint16_t Length = 0;
  std::string FieldName;
  std::string RelationName;
  TArrayBounds Bounds;
};

enum TARRAYDESCType : uint8_t { adGDS, adGDS7 };

// A descriptor in one of the two layouts that client libraries take; all zeros at first.
class TDescAccessor {
 public:
  explicit TDescAccessor(TARRAYDESCType layout);

  void* Block();
  // The classic layout has no version, and reads as version 1.
  TArrayDesc Read() const;
  // Names are cut to the layout's 31 or 67 bytes.
  void Write(const TArrayDesc& desc);

 private:
  std::variant<ISC_ARRAY_DESC, ISC_ARRAY_DESC_V2> block_;
};

}  // namespace xelvantis
