#include "binding/array/array_desc.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "binding/array/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

void CheckDimensionCount(size_t count) {
  if (count > kMaxArrayDimensions) throw Exception(SInvalidArrayDimension);
}

template <size_t kSize>
std::string ReadName(const char (&field)[kSize]) {
  return {field, strnlen(field, kSize)};
}

template <size_t kSize>
void WriteName(std::string_view name, char (&field)[kSize]) {
  field[name.copy(field, kSize - 1)] = '\0';
}

template <class Block>
TArrayDesc ReadBlock(const Block& block) {
  TArrayDesc desc;
  desc.DataType = static_cast<TElementType>(block.array_desc_dtype);
  desc.Scale = block.array_desc_scale;
  desc.Length = block.array_desc_length;
  desc.FieldName = ReadName(block.array_desc_field_name);
  desc.RelationName = ReadName(block.array_desc_relation_name);
  const auto count = static_cast<size_t>(block.array_desc_dimensions);
  CheckDimensionCount(count);
  for (const ISC_ARRAY_BOUND& bound : std::span(block.array_desc_bounds, count)) {
    desc.Bounds.push_back({bound.array_bound_lower, bound.array_bound_upper});
  }
  return desc;
}

template <class Block>
void WriteBlock(const TArrayDesc& desc, Block& block) {
  block.array_desc_dtype = desc.DataType;
  block.array_desc_scale = desc.Scale;
  block.array_desc_length = desc.Length;
  WriteName(desc.FieldName, block.array_desc_field_name);
  WriteName(desc.RelationName, block.array_desc_relation_name);
  CheckDimensionCount(desc.Bounds.size());
  block.array_desc_dimensions = static_cast<int16_t>(desc.Bounds.size());
  ISC_ARRAY_BOUND* target = block.array_desc_bounds;
  for (const auto& [low, high] : desc.Bounds) {
    if (!std::in_range<int16_t>(low) || !std::in_range<int16_t>(high)) {
      throw Exception(SInvalidArrayDimension);
    }
    *target++ = {static_cast<int16_t>(low), static_cast<int16_t>(high)};
  }
}

}  // namespace

bool TArrayDesc::IsString() const {
  return IsVarying() || DataType == etText || DataType == etText2 || DataType == etCString ||
         DataType == etCString2;
}

TArrayItemInfo TArrayDesc::ItemInfo() const {
  if (IsString()) return {dtString, varVariant, Length + 1};
  switch (DataType) {
    case etShort: return {dtInt16, varSmallInt, Length};
    case etLong: return {dtInt32, varInteger, Length};
    case etInt64: return {dtInt64, varInt64, Length};
    case etFloat:
    case etDFloat:
    case etDouble: return {dtDouble, varDouble, sizeof(double)};
    case etDate: return {dtDate, varDate, sizeof(TDateTime)};
    case etTime: return {dtTime, varDate, sizeof(TDateTime)};
    case etTimeStamp: return {dtDateTime, varDate, sizeof(TDateTime)};
    case etBoolean: return {dtBoolean, varBoolean, Length};
    default: return {dtUnknown, varVariant, Length};
  }
}

void TArrayDesc::Normalize() {
  const bool integer = DataType == etShort || DataType == etLong || DataType == etInt64;
  if (DataType == etFloat || DataType == etDFloat || (integer && Scale != 0)) {
    DataType = etDouble;
    Length = sizeof(double);
  }
}

size_t TArrayDesc::SliceSize() const {
  auto size = static_cast<int64_t>(ItemSize());
  if (size == 0 || Bounds.empty()) throw Exception(SInvalidArrayDimension);
  for (const TVarArrayBound& bound : Bounds) {
    if (bound.Count() < 1 || bound.Count() > INT32_MAX / size) {
      throw Exception(SInvalidArrayDimension);
    }
    size *= bound.Count();
  }
  return static_cast<size_t>(size);
}

TArrayDesc TArrayDesc::Slice(const TArrayBounds& bounds) const {
  if (bounds.size() != Bounds.size()) throw Exception(SArrayDimensionsDiffer);
  for (size_t i = 0; i < bounds.size(); ++i) {
    const auto [low, high] = bounds[i];
    if (low < Bounds[i].Low) throw Exception(Format(SArrayLowBoundOutOfBounds, low));
    if (high > Bounds[i].High) throw Exception(Format(SArrayHighBoundOutOfBounds, high));
    if (low > high) throw Exception(SInvalidArrayDimension);
  }
  TArrayDesc slice = *this;
  slice.Bounds = bounds;
  return slice;
}

TArrayDesc TArrayDesc::Item(const TArrayIndices& indices) const {
  if (indices.size() != Bounds.size()) throw Exception(SArrayDimensionsDiffer);
  TArrayDesc item = *this;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] < Bounds[i].Low || indices[i] > Bounds[i].High) {
      throw Exception(Format(SArrayIndexOutOfBounds, indices[i]));
    }
    item.Bounds[i] = {indices[i], indices[i]};
  }
  return item;
}

TDescAccessor::TDescAccessor(TARRAYDESCType layout) {
  if (layout == adGDS7) block_.emplace<ISC_ARRAY_DESC_V2>();
}

void* TDescAccessor::Block() {
  return std::visit([](auto& block) -> void* { return &block; }, block_);
}

TArrayDesc TDescAccessor::Read() const {
  TArrayDesc desc = std::visit([](const auto& block) { return ReadBlock(block); }, block_);
  const auto* second = std::get_if<ISC_ARRAY_DESC_V2>(&block_);
  desc.Version = second != nullptr ? second->array_desc_version : int16_t{1};
  return desc;
}

void TDescAccessor::Write(const TArrayDesc& desc) {
  std::visit([&](auto& block) { WriteBlock(desc, block); }, block_);
  if (auto* second = std::get_if<ISC_ARRAY_DESC_V2>(&block_)) {
    second->array_desc_version = desc.Version;
  }
}

}  // namespace xelvantis
