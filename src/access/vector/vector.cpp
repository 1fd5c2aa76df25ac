/*
 * Holds a vector of numbers, dense or sparse, and gives access to it by element, array, text,
 * bytes or Variant. A typed store keeps the items; a sparse vector adds a sorted list of positions
 * that runs parallel to it, and a position not listed reads as 0. Access by element goes through
 * PositionOf, which checks the index, and then ItemAt or PutItem, which hide the difference
 * between the two kinds. Dimensions of 0 mean that the size is not fixed.
 */
#include "access/vector/vector.h"

#include <algorithm>
#include <numeric>

#include "access/vector/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Relies on the sparse types standing in the same order as the dense ones, a fixed distance apart.
TDataType DenseType(TDataType type) {
  return TCRVector::IsSparseDataType(type) ? type - (dtSparseVariantVector - dtVariantVector)
                                           : type;
}

bool IsFloatType(TDataType type) { return type >= dtFloat16Vector && type <= dtFloat64Vector; }

}  // namespace

// The store is made for the dense type of the elements, so a sparse vector uses the same kind of
// store as a dense one.
TCRVector::TCRVector(TDataType data_type, int dimensions, const TCRVectorTraits& traits)
    : data_type_(data_type),
      element_type_(DenseType(data_type)),
      traits_(traits),
      values_(TCRVectorValue::Create(element_type_)) {
  format_settings_.DecimalSeparator = traits.DecimalSeparator;
  SetDimensions(dimensions);
}

bool TCRVector::IsSparseDataType(TDataType data_type) {
  return data_type >= dtSparseVariantVector && data_type <= dtSparseUInt8Vector;
}

// The names follow the order of the dense type constants. A sparse type shares the name of its
// dense one, and a type that is no vector gets an empty text.
std::string_view TCRVector::GetDataTypeName(TDataType data_type) {
  static constexpr std::string_view kNames[] = {"Variant", "Float16", "Float32", "Float64",
                                                "Int8",    "UInt8",   "Bit"};
  return IsVectorType(data_type) ? kNames[DenseType(data_type) - dtVariantVector] : "";
}

// Takes 64 bits so that callers can test a size before narrowing it to int.
void TCRVector::CheckDimensions(int64_t value) const {
  if (value < 0 || value > GetMaxDimensions()) {
    throw Exception(Format(kInvalidVectorDimensions, GetMaxDimensions()));
  }
}

// A dense vector gets all its items at once, a sparse one starts with none. The check comes first,
// so a bad value leaves the vector as it was.
void TCRVector::SetDimensions(int value) {
  CheckDimensions(value);
  values_->SetCount(IsSparse() ? 0 : value);
  sparse_positions_.clear();
  dimensions_ = value;
}

// Leaves dimensions_ alone: reads within them then give 0, and PutItem brings a dense store back
// to that size.
void TCRVector::Clear() {
  values_->SetCount(0);
  sparse_positions_.clear();
}

void TCRVector::SetIsNull(bool value) {
  if (value) Clear();
}

// The position of `index` among `dimensions` of them, or among as many as are allowed when 0.
int TCRVector::PositionOf(int index, int dimensions) const {
  const int count = dimensions > 0 ? dimensions : GetMaxDimensions();
  // Subtracting in 64 bits keeps an extreme index from overflowing before the range check.
  const int64_t position = int64_t{index} - LowIndex();
  if (position < 0 || position >= count) {
    throw Exception(Format(kInvalidVectorIndex, LowIndex(), int64_t{LowIndex()} + count - 1));
  }
  return static_cast<int>(position);
}

// The dimensions or, for a vector that has none, the positions up to its last element.
int TCRVector::PositionCount() const {
  // The positions are sorted, so the last is the largest: 1 and 4 without dimensions give 5.
  return std::max(dimensions_, sparse_positions_.empty() ? Count() : sparse_positions_.back() + 1);
}

// Where the store holds `position`, or the complement of where it would go.
int TCRVector::FindSparseIndex(int position) const {
  // Among the positions 2 and 5, a search for 5 gives 1, and one for 3 gives ~1, which is -2. The
  // complement is negative even for place 0.
  const auto found = std::lower_bound(sparse_positions_.begin(), sparse_positions_.end(), position);
  const int place = static_cast<int>(found - sparse_positions_.begin());
  return found != sparse_positions_.end() && *found == position ? place : ~place;
}

TCRVector::TItem TCRVector::ItemAt(int position) const {
  const int place = IsSparse() ? FindSparseIndex(position) : position;
  // The zero covers the gaps of a sparse vector and a dense one whose store was emptied.
  return place >= 0 && place < Count() ? values_->GetItem(place) : 0;
}

void TCRVector::PutItem(int position, TItem item) {
  if (!IsSparse()) {
    values_->Grow(std::max(dimensions_, position + 1));
    values_->SetItem(position, item);
  } else if (const int place = FindSparseIndex(position); place >= 0) {
    values_->SetItem(place, item);
  } else {
    // Both inserts use the same place, which keeps positions and items parallel and the positions
    // sorted. A zero is stored like any other item.
    sparse_positions_.insert(sparse_positions_.begin() + ~place, position);
    values_->InsertItem(~place, item);
  }
}

void TCRVector::ReplaceItems(const std::vector<TItem>& items) {
  CheckDimensions(std::ssize(items));
  SetDimensions(static_cast<int>(items.size()));
  for (int position = 0; position < dimensions_; ++position) PutItem(position, items[position]);
}

std::string TCRVector::GetAsString() const {
  std::string text(1, traits_.OpenBracket);
  // A sparse vector is written in full, with zeros in its gaps: with square brackets and commas, a
  // 5 at position 1 of 3 gives [0,5,0].
  const int count = IsSparse() ? PositionCount() : Count();
  for (int position = 0; position < count; ++position) {
    if (position > 0) text += traits_.Separator;
    text += values_->ItemToString(ItemAt(position), traits_.Precision, format_settings_);
  }
  return text += traits_.CloseBracket;
}

void TCRVector::SetAsString(std::string_view value) {
  const size_t open = value.find(traits_.OpenBracket);
  // Searching after the opening bracket lets both brackets be the same character. Text outside
  // them is ignored.
  const size_t close = open == value.npos ? open : value.find(traits_.CloseBracket, open + 1);
  if (close == value.npos) throw Exception(kInvalidVectorString);

  std::vector<TItem> items;
  if (const std::string_view list = Trim(value.substr(open + 1, close - open - 1)); !list.empty()) {
    for (std::string_view piece : Split(list, traits_.Separator)) {
      items.push_back(values_->StringToItem(Trim(piece), format_settings_));
    }
  }
  // All pieces are parsed by now, so one that raises leaves the old content in place.
  ReplaceItems(items);
}

void TCRVector::Assign(const TCRSharedObject& source) {
  const auto* other = dynamic_cast<const TCRVector*>(&source);
  if (!other) throw Exception(kInvalidVectorCast);
  if (other->data_type_ != data_type_) throw Exception(kInvalidVectorAssignType);
  // This vector's own limit may be lower than that of the source.
  CheckDimensions(other->PositionCount());
  values_->SetAsBytes(other->GetBuffer());
  sparse_positions_ = other->sparse_positions_;
  dimensions_ = other->dimensions_;
}

// Orders by the number of stored items, then by positions, then by values, so a dense [9] comes
// before [1, 1]. Dimensions are not compared.
int TCRVector::Compare(const TCRVector& other) const {
  if (other.data_type_ != data_type_) throw Exception(kInvalidVectorCompareType);
  if (Count() != other.Count()) return Count() > other.Count() ? 1 : -1;
  if (sparse_positions_ != other.sparse_positions_) {
    return sparse_positions_ > other.sparse_positions_ ? 1 : -1;
  }
  return values_->CompareItems(*other.values_);
}

int TCRVector::CompareVector(TSharedObject& other) {
  const auto* vector = dynamic_cast<const TCRVector*>(&other);
  if (!vector) throw Exception(kInvalidVectorCompareType);
  return Compare(*vector);
}

void TCRVector::SetBuffer(TByteView bytes) {
  CheckDimensions(static_cast<int64_t>(values_->CountOf(bytes.size())));
  values_->SetAsBytes(bytes);
  if (!IsSparse()) {
    dimensions_ = Count();
  } else if (Count() != std::ssize(sparse_positions_)) {
    sparse_positions_.resize(Count());
    std::iota(sparse_positions_.begin(), sparse_positions_.end(), 0);
    dimensions_ = PositionCount();
  }
}

void TCRVector::CheckAccess(TDataType wanted) const {
  // A float vector can be accessed as a wider float but not as a narrower one: Float32 as Float64,
  // not the reverse. Other types have to match exactly.
  const bool narrower = IsFloatType(wanted) && IsFloatType(element_type_) && element_type_ < wanted;
  if (element_type_ != wanted && !narrower) {
    throw Exception(Format(kInvalidAccessDataType, GetDataTypeName(data_type_)));
  }
}

// A half is stored as its bits, so 1.0 is held as 15360. It is converted when a wider type is
// asked for; asked for as Float16, the bits pass unchanged.
double TCRVector::ItemToNumber(TItem item, TDataType wanted) const {
  const bool widened = element_type_ == dtFloat16Vector && wanted != dtFloat16Vector;
  return widened ? HalfToSingle(static_cast<Half>(item)) : item;
}

// Mirrors ItemToNumber: a wider number is rounded to half bits by way of float, while a Half is
// stored as it is.
TCRVector::TItem TCRVector::NumberToItem(double number, TDataType wanted) const {
  const bool narrowed = element_type_ == dtFloat16Vector && wanted != dtFloat16Vector;
  return narrowed ? SingleToHalf(static_cast<float>(number)) : number;
}

// Without fixed dimensions, an index past the last item but within the limit reads as 0 instead of
// raising.
template <class T>
T TCRVector::Get(TDataType wanted, int index) const {
  CheckAccess(wanted);
  return static_cast<T>(ItemToNumber(ItemAt(PositionOf(index, dimensions_)), wanted));
}

void TCRVector::Set(TDataType wanted, int index, double number) {
  CheckAccess(wanted);
  PutItem(PositionOf(index, dimensions_), NumberToItem(number, wanted));
}

template <class T>
std::vector<T> TCRVector::GetArray(TDataType wanted) const {
  CheckAccess(wanted);
  // The callers ask for dense types, so a sparse vector gives its full length, with zeros in the
  // gaps.
  std::vector<T> values(data_type_ == wanted ? Count() : PositionCount());
  for (int position = 0; position < std::ssize(values); ++position) {
    values[position] = static_cast<T>(ItemToNumber(ItemAt(position), wanted));
  }
  return values;
}

template <class T>
void TCRVector::SetArray(TDataType wanted, const std::vector<T>& values) {
  if (IsSparse()) throw Exception(kAccessSparseAsArray);
  CheckAccess(wanted);
  std::vector<TItem> items;
  items.reserve(values.size());
  for (const T value : values) items.push_back(NumberToItem(value, wanted));
  ReplaceItems(items);
}

// Half values are raw bits in both directions, and only vectors with Float16 elements accept them.
Half TCRVector::AsHalf(int index) const { return Get<Half>(dtFloat16Vector, index); }
void TCRVector::SetAsHalf(int index, Half value) { Set(dtFloat16Vector, index, value); }
THalfVectorArray TCRVector::AsHalfArray() const { return GetArray<Half>(dtFloat16Vector); }
void TCRVector::SetAsHalfArray(const THalfVectorArray& values) {
  SetArray(dtFloat16Vector, values);
}

float TCRVector::AsSingle(int index) const { return Get<float>(dtFloat32Vector, index); }
void TCRVector::SetAsSingle(int index, float value) { Set(dtFloat32Vector, index, value); }
TSingleVectorArray TCRVector::AsSingleArray() const { return GetArray<float>(dtFloat32Vector); }
void TCRVector::SetAsSingleArray(const TSingleVectorArray& values) {
  SetArray(dtFloat32Vector, values);
}

double TCRVector::AsDouble(int index) const { return Get<double>(dtFloat64Vector, index); }
void TCRVector::SetAsDouble(int index, double value) { Set(dtFloat64Vector, index, value); }
TDoubleVectorArray TCRVector::AsDoubleArray() const { return GetArray<double>(dtFloat64Vector); }
void TCRVector::SetAsDoubleArray(const TDoubleVectorArray& values) {
  SetArray(dtFloat64Vector, values);
}

int8_t TCRVector::AsShortInt(int index) const { return Get<int8_t>(dtInt8Vector, index); }
void TCRVector::SetAsShortInt(int index, int8_t value) { Set(dtInt8Vector, index, value); }
TShortIntVectorArray TCRVector::AsShortIntArray() const { return GetArray<int8_t>(dtInt8Vector); }
void TCRVector::SetAsShortIntArray(const TShortIntVectorArray& values) {
  SetArray(dtInt8Vector, values);
}

uint8_t TCRVector::AsByte(int index) const { return Get<uint8_t>(dtUInt8Vector, index); }
void TCRVector::SetAsByte(int index, uint8_t value) { Set(dtUInt8Vector, index, value); }
TByteVectorArray TCRVector::AsByteArray() const { return GetArray<uint8_t>(dtUInt8Vector); }
void TCRVector::SetAsByteArray(const TByteVectorArray& values) { SetArray(dtUInt8Vector, values); }

bool TCRVector::AsBit(int index) const { return Get<bool>(dtBitVector, index); }
void TCRVector::SetAsBit(int index, bool value) { Set(dtBitVector, index, value); }
// Holds one byte for each position, in the order of AsBit.
TByteVectorArray TCRVector::AsBitArray() const { return GetArray<uint8_t>(dtBitVector); }
void TCRVector::SetAsBitArray(const TByteVectorArray& values) { SetArray(dtBitVector, values); }

Variant TCRVector::AsVariant(int index) const {
  const int position = PositionOf(index, dimensions_);
  // A gap gives an int8_t zero whatever the element type.
  if (IsSparse() && FindSparseIndex(position) < 0) return int8_t{0};
  return values_->ItemToVariant(ItemAt(position));
}

void TCRVector::SetAsVariant(int index, const Variant& value) {
  // A sparse vector may be written past its dimensions, up to the limit, and then grows: with
  // indexes from 1 and 3 dimensions, index 5 makes 5. Dimensions of 0 stay 0.
  const int position = PositionOf(index, IsSparse() ? 0 : dimensions_);
  PutItem(position, values_->VariantToItem(value));
  if (dimensions_ > 0) dimensions_ = PositionCount();
}

TSparseVectorArray TCRVector::AsSparseArray() const {
  // A dense vector gives all its positions, zeros included, a sparse one only its stored items.
  TSparseVectorArray items(IsSparse() ? Count() : PositionCount());
  for (int place = 0; place < std::ssize(items); ++place) {
    const int position = IsSparse() ? sparse_positions_[place] : place;
    items[place] = {LowIndex() + position, values_->ItemToVariant(ItemAt(position))};
  }
  return items;
}

void TCRVector::SetAsSparseArray(const TSparseVectorArray& items) {
  if (!IsSparse()) throw Exception(kAccessAsSparseArray);
  // Filling a separate vector keeps the old content if an item raises. Items may come in any
  // order, and a repeated index overwrites the earlier value.
  TCRVector result(data_type_, dimensions_, traits_);
  for (const TSparseItem& item : items) result.SetAsVariant(item.Index, item.Value);
  Assign(result);
  // Fixes the size even if it was open: a last position of 4 gives 5 dimensions.
  dimensions_ = PositionCount();
}

}  // namespace xelvantis
