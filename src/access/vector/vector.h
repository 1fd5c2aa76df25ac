#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/shared_value.h"
#include "access/vector/half.h"
#include "access/vector/vector_value.h"
#include "foundation/record/field_value.h"
#include "runtime/errors/exception.h"

namespace xelvantis {

struct TSparseItem {
  int Index = 0;
  Variant Value;
};

using THalfVectorArray = std::vector<Half>;
using TSingleVectorArray = std::vector<float>;
using TDoubleVectorArray = std::vector<double>;
using TShortIntVectorArray = std::vector<int8_t>;
using TByteVectorArray = std::vector<uint8_t>;
using TSparseVectorArray = std::vector<TSparseItem>;

// How a server numbers, limits and writes its vectors.
struct TCRVectorTraits {
  int Precision = 0;  // Decimals in the text; 0 for as many as it takes.
  int MaxDimensions = UINT16_MAX;
  int LowIndex = 1;
  char OpenBracket = '[';
  char CloseBracket = ']';
  char Separator = ',';
  char DecimalSeparator = '.';
};

// The value of a vector column. A dense vector stores every element; a sparse one only those that
// were set, and the others read as 0. It is null while it stores nothing. An operation that throws
// leaves it as it was.
//
// Indexes run from `LowIndex` over `Dimensions` positions or, while that is 0, up to the limit.
class TCRVector : public TCRSharedObject, public TComparableVector {
 public:
  TCRVector(TDataType data_type, int dimensions, const TCRVectorTraits& traits = {});

  static bool IsSparseDataType(TDataType data_type);
  // Empty for a type that is no vector.
  static std::string_view GetDataTypeName(TDataType data_type);

  TDataType DataType() const { return data_type_; }
  bool IsSparse() const { return IsSparseDataType(data_type_); }
  int LowIndex() const { return traits_.LowIndex; }
  int GetMaxDimensions() const { return traits_.MaxDimensions; }

  int Dimensions() const { return dimensions_; }
  // A dense vector keeps the elements that still fit; a sparse one loses all.
  void SetDimensions(int value);
  // The number of stored elements.
  int Count() const { return values_->Count(); }
  // Drops the elements and keeps the dimensions.
  void Clear();

  bool GetIsNull() const override { return Count() == 0; }
  void SetIsNull(bool value) override;
  // Such as "[1,0.5,0]", with every position of a sparse vector. Setting it sets the dimensions.
  std::string GetAsString() const override;
  void SetAsString(std::string_view value) override;

  // Both need a vector of the same data type. Of two vectors the one that stores more is the
  // greater; then indexes decide, then elements, floats within a tolerance.
  void Assign(const TCRSharedObject& source) override;
  int Compare(const TCRVector& other) const;

  // The stored elements as they lie in memory; the view lasts until the next change.
  TByteView GetBuffer() const { return values_->Bytes(); }
  // A sparse vector keeps its indexes if the count stays, and otherwise takes the first ones.
  void SetBuffer(TByteView bytes);

  // Each accessor serves its own element type; that of a float also serves the narrower floats.
  Half AsHalf(int index) const;
  void SetAsHalf(int index, Half value);
  float AsSingle(int index) const;
  void SetAsSingle(int index, float value);
  double AsDouble(int index) const;
  void SetAsDouble(int index, double value);
  int8_t AsShortInt(int index) const;
  void SetAsShortInt(int index, int8_t value);
  uint8_t AsByte(int index) const;
  void SetAsByte(int index, uint8_t value);
  bool AsBit(int index) const;
  void SetAsBit(int index, bool value);
  // A Float16 is its bit pattern. Setting an index past a sparse vector's end extends it.
  Variant AsVariant(int index) const;
  void SetAsVariant(int index, const Variant& value);

  // One element for each position. Setting needs a dense vector, and sets its dimensions.
  THalfVectorArray AsHalfArray() const;
  void SetAsHalfArray(const THalfVectorArray& values);
  TSingleVectorArray AsSingleArray() const;
  void SetAsSingleArray(const TSingleVectorArray& values);
  TDoubleVectorArray AsDoubleArray() const;
  void SetAsDoubleArray(const TDoubleVectorArray& values);
  TShortIntVectorArray AsShortIntArray() const;
  void SetAsShortIntArray(const TShortIntVectorArray& values);
  TByteVectorArray AsByteArray() const;
  void SetAsByteArray(const TByteVectorArray& values);
  // One byte for each bit.
  TByteVectorArray AsBitArray() const;
  void SetAsBitArray(const TByteVectorArray& values);
  // The stored elements in index order. Setting needs a sparse vector, and extends it as needed.
  TSparseVectorArray AsSparseArray() const;
  void SetAsSparseArray(const TSparseVectorArray& items);

  // Bracket a series of changes. The indexes are in order at all times, so reading is allowed.
  void BeginUpdate() { updating_ = true; }
  void EndUpdate() { updating_ = false; }
  bool Updating() const { return updating_; }

  std::string VectorText() override { return GetAsString(); }
  int CompareVector(TSharedObject& other) override;

 private:
  using TItem = TCRVectorValue::TItem;

  // Throws unless an accessor for the dense type `wanted` serves this vector.
  void CheckAccess(TDataType wanted) const;
  void CheckDimensions(int64_t value) const;
  int PositionOf(int index, int dimensions) const;
  int PositionCount() const;
  int FindSparseIndex(int position) const;

  TItem ItemAt(int position) const;
  void PutItem(int position, TItem item);
  void ReplaceItems(const std::vector<TItem>& items);
  double ItemToNumber(TItem item, TDataType wanted) const;
  TItem NumberToItem(double number, TDataType wanted) const;

  template <class T>
  T Get(TDataType wanted, int index) const;
  void Set(TDataType wanted, int index, double number);
  template <class T>
  std::vector<T> GetArray(TDataType wanted) const;
  template <class T>
  void SetArray(TDataType wanted, const std::vector<T>& values);

  const TDataType data_type_;
  const TDataType element_type_;  // The dense type with the same elements.
  const TCRVectorTraits traits_;
  TFormatSettings format_settings_ = DefaultFormatSettings();
  int dimensions_ = 0;
  bool updating_ = false;
  const std::unique_ptr<TCRVectorValue> values_;
  std::vector<int> sparse_positions_;  // Of the stored elements, ascending, from 0.
};

// The vector that a record holds. It owns its elements, so it outlives its connection unchanged.
class TInternalVector : public TCRVector {
 public:
  using TCRVector::TCRVector;

  void Disconnect() override {}
};

}  // namespace xelvantis
