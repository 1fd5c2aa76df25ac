#include "binding/array/xvc_array.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "binding/array/array_elements.h"
#include "binding/array/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr int16_t kCurrentDescVersion = 2;

const TVariantArray& ArrayOf(const Variant& value) {
  if (value.VarType() != varVariantArray) throw Exception(SVariantIsNotArray);
  return value.Array();
}

TArrayIndices IndicesInName(std::string_view name) {
  TArrayIndices indices;
  for (std::string_view part : Split(name, ']')) {
    const size_t bracket = part.rfind('[');
    if (bracket != std::string_view::npos) indices.push_back(StrToInt(part.substr(bracket + 1)));
  }
  return indices;
}

}  // namespace

TCustomXVCArray::TCustomXVCArray(TGDSConnection* connection, TGDSTransaction* transaction,
                                 std::string table_name, std::string column_name)
    : TCustomXVCArray(TArrayLink(connection, transaction), std::move(table_name),
                      std::move(column_name)) {}

TCustomXVCArray::TCustomXVCArray(const TArrayLink& link, std::string table_name,
                                 std::string column_name)
    : link_(link) {
  if (table_name.empty()) throw Exception(SInvalidTableName);
  if (column_name.empty()) throw Exception(SInvalidColumnName);
  SetTableName(std::move(table_name));
  SetColumnName(std::move(column_name));
}

void TCustomXVCArray::MoveTo(const TArrayLink& link) {
  if (link.DatabaseHandle() != link_.DatabaseHandle() ||
      link.TransactionHandle() != link_.TransactionHandle()) {
    id_ = {};
  }
  link_ = link;
}

void TCustomXVCArray::SetConnection(TGDSConnection* connection) {
  TArrayLink link = link_;
  link.BareDatabase = link_.DatabaseHandle();
  link.Connection = connection;
  MoveTo(link);
}

void TCustomXVCArray::SetTransaction(TGDSTransaction* transaction) {
  TArrayLink link = link_;
  link.BareTransaction = link_.TransactionHandle();
  link.Transaction = transaction;
  MoveTo(link);
}

void TCustomXVCArray::SetDatabaseHandle(TClientHandle handle) {
  if (handle == link_.DatabaseHandle()) return;
  link_.Connection = nullptr;
  link_.BareDatabase = handle;
  id_ = {};
}

void TCustomXVCArray::SetTransactionHandle(TClientHandle handle) {
  if (handle == link_.TransactionHandle()) return;
  link_.Transaction = nullptr;
  link_.BareTransaction = handle;
  id_ = {};
}

// The descriptor is this object's own copy, and stays so that cached elements can still be read.
void TCustomXVCArray::Disconnect() { id_ = {}; }

void TCustomXVCArray::SetArrayType(TObjectType* type) {
  SetObjectType(type);
  if (const auto* array_type = dynamic_cast<TXVCArrayType*>(type)) SetDesc(array_type->Desc());
}

void TCustomXVCArray::SetDesc(TArrayDesc desc) {
  desc.Normalize();
  desc.Scale = static_cast<int8_t>(std::abs(desc.Scale));
  desc_ = std::move(desc);
}

const TArrayDesc& TCustomXVCArray::Desc() {
  if (desc_.DataType == etNone) GetArrayInfo();
  return desc_;
}

void TCustomXVCArray::SetDimensions(int count) {
  if (static_cast<size_t>(count) > kMaxArrayDimensions) throw Exception(SInvalidArrayDimension);
  desc_.Bounds.resize(static_cast<size_t>(count), {0, 0});
}

TVarArrayBound& TCustomXVCArray::BoundOf(int dimension) {
  if (dimension < 0 || dimension >= Dimensions()) throw Exception(SInvalidArrayDimension);
  return desc_.Bounds[static_cast<size_t>(dimension)];
}

void TCustomXVCArray::SetArrayID(ISC_QUAD id) {
  id_ = id;
  cache_.clear();
  modified_ = false;
  id_replaced_ = false;
}

// The server holds the elements as `id`, which the row does not know yet.
void TCustomXVCArray::ReplaceID(ISC_QUAD id) {
  id_ = id;
  modified_ = false;
  id_replaced_ = true;
  if (!cached_) cache_.clear();
}

void TCustomXVCArray::Clear() {
  if (GetIsNull()) return;
  ReplaceID({});
  cache_.clear();
}

void TCustomXVCArray::Assign(const TCustomXVCArray& source) {
  link_ = source.link_;
  desc_ = source.desc_;
  id_ = source.id_;
  cache_ = source.cache_;
  cached_ = source.cached_;
  modified_ = source.modified_;
  id_replaced_ = source.id_replaced_;
}

void TCustomXVCArray::SetCached(bool value) {
  if (value == cached_) return;
  if (!value && !cache_.empty()) throw Exception(SCannotDisableArrayCache);
  if (value && !modified_) ReadArray();
  cached_ = value;
}

void TCustomXVCArray::ReadArray() {
  if (id_ == ISC_QUAD{}) return;
  cache_ = link_.GetSlice(id_, Desc());
  modified_ = false;
}

TByteSpan TCustomXVCArray::LoadedCache() {
  if (cache_.empty()) cache_ = link_.GetSlice(id_, Desc());
  // The bounds or the length may have been set since the cache was filled.
  if (cache_.size() != desc_.SliceSize()) throw Exception(SInvalidArrayDimension);
  return cache_;
}

// The server lets go of an identifier once a statement has stored it, so this never reuses one.
void TCustomXVCArray::WriteArray() {
  if (cache_.empty()) return;
  ReplaceID(link_.PutSlice({}, desc_, ToBytes(LoadedCache())));
}

void TCustomXVCArray::WriteSlice(const TArrayBounds& bounds) {
  if (!cached_) return;
  const TArrayDesc slice = Desc().Slice(bounds);
  if (cache_.empty()) return;
  ReplaceID(link_.PutSlice(id_, slice, ReadElements(slice)));
}

void TCustomXVCArray::CreateEmpty() {
  TBytes zeros(Desc().SliceSize());
  desc_.Version = kCurrentDescVersion;
  ReplaceID(link_.PutSlice({}, desc_, zeros));
  if (cached_) cache_ = std::move(zeros);
}

const ISC_QUAD& TCustomXVCArray::WriteForStatement(TGDSConnection* connection,
                                                   TGDSTransaction* transaction) {
  const TArrayLink link(connection, transaction);
  // An identifier holds in every transaction of its database, and means nothing in another one.
  if (cache_.empty() && !GetIsNull()) {
    const TClientHandle home = link_.DatabaseHandle();
    if (home != 0 && home != link.DatabaseHandle()) ReadArray();
  }
  link_ = link;
  WriteArray();
  id_replaced_ = false;
  return id_;
}

TBytes TCustomXVCArray::ReadElements(const TArrayDesc& slice) {
  if (!WorksInCache() || GetIsNull()) return link_.GetSlice(id_, slice);
  return GatherSlice(desc_, LoadedCache(), slice);
}

void TCustomXVCArray::WriteElements(const TArrayDesc& slice, TBytes elements, bool to_cache) {
  const bool whole = slice.Bounds == desc_.Bounds;
  if (!to_cache) {
    return ReplaceID(link_.PutSlice(whole ? ISC_QUAD{} : id_, slice, std::move(elements)));
  }
  if (whole) {
    cache_ = std::move(elements);
  } else {
    ScatterSlice(slice, elements, desc_, LoadedCache());
  }
  modified_ = true;
}

void TCustomXVCArray::WriteValues(const TArrayDesc& slice, std::span<const Variant> values) {
  TBytes elements(slice.SliceSize());
  EncodeElements(slice, values, elements);
  WriteElements(slice, std::move(elements), WorksInCache());
}

Variant TCustomXVCArray::GetSliceAsVariant(const TArrayBounds& bounds) {
  const TArrayDesc slice = Desc().Slice(bounds);
  return DecodeElements(slice, ReadElements(slice));
}

void TCustomXVCArray::SetFromVariant(const Variant& value) {
  if (value.IsEmptyOrNull()) return WriteValues(Desc(), {});
  const TVariantArray& array = ArrayOf(value);
  const TArrayBounds& bounds = Desc().Bounds;
  if (array.Bounds().size() != bounds.size()) throw Exception(SArrayDimensionsDiffer);
  for (size_t i = 0; i < bounds.size(); ++i) {
    if (array.Bounds()[i].Count() != bounds[i].Count()) throw Exception(SInvalidArrayDimension);
  }
  WriteValues(desc_, array.Items());
}

void TCustomXVCArray::SetSliceFromVariant(const Variant& value) {
  if (value.IsEmptyOrNull()) return WriteValues(Desc(), {});
  const TVariantArray& array = ArrayOf(value);
  WriteValues(Desc().Slice(array.Bounds()), array.Items());
}

// The leading elements form at most one slice for each dimension: whole rows, then part of one.
void TCustomXVCArray::SetLeadingItems(std::span<const Variant> values) {
  TArrayDesc slice = Desc();
  TBytes elements(slice.SliceSize());
  EncodeElements(slice, values, elements);
  TByteView rest = TByteView(elements).first(values.size() * slice.ItemSize());
  size_t step = elements.size();
  for (TVarArrayBound& bound : slice.Bounds) {
    step /= static_cast<size_t>(bound.Count());
    const size_t count = rest.size() / step;
    bound.High = bound.Low + static_cast<int32_t>(count) - 1;
    if (count > 0) WriteElements(slice, ToBytes(rest.first(count * step)), WorksInCache());
    rest = rest.subspan(count * step);
    bound.Low = ++bound.High;
  }
}

Variant TCustomXVCArray::GetItem(const TArrayIndices& indices) {
  const TArrayDesc item = Desc().Item(indices);
  return DecodeElement(item, ReadElements(item).data());
}

void TCustomXVCArray::SetItem(const TArrayIndices& indices, const Variant& value) {
  WriteValues(Desc().Item(indices), {&value, 1});
}

Variant TCustomXVCArray::GetTypedItem(const TArrayIndices& indices, TDataType first,
                                      TDataType last) {
  const TDataType type = Desc().ItemInfo().DataType;
  return type >= first && type <= last ? GetItem(indices) : Variant();
}

void TCustomXVCArray::SetTypedItem(const TArrayIndices& indices, const Variant& value,
                                   TDataType first, TDataType last) {
  const TDataType type = Desc().ItemInfo().DataType;
  if (type >= first && type <= last) SetItem(indices, value);
}

std::string TCustomXVCArray::GetItemAsString(const TArrayIndices& indices) {
  return GetTypedItem(indices, dtString, dtString).AsString();
}

void TCustomXVCArray::SetItemAsString(const TArrayIndices& indices, std::string_view value) {
  SetTypedItem(indices, value, dtString, dtString);
}

std::u16string TCustomXVCArray::GetItemAsWideString(const TArrayIndices& indices) {
  return GetTypedItem(indices, dtString, dtString).AsWideString();
}

void TCustomXVCArray::SetItemAsWideString(const TArrayIndices& indices, std::u16string_view value) {
  SetTypedItem(indices, value, dtString, dtString);
}

int32_t TCustomXVCArray::GetItemAsInteger(const TArrayIndices& indices) {
  return GetTypedItem(indices, dtInt32, dtInt32).AsInteger();
}

void TCustomXVCArray::SetItemAsInteger(const TArrayIndices& indices, int32_t value) {
  SetTypedItem(indices, value, dtInt32, dtInt32);
}

int16_t TCustomXVCArray::GetItemAsSmallInt(const TArrayIndices& indices) {
  return static_cast<int16_t>(GetTypedItem(indices, dtInt16, dtInt16).AsInteger());
}

void TCustomXVCArray::SetItemAsSmallInt(const TArrayIndices& indices, int16_t value) {
  SetTypedItem(indices, value, dtInt16, dtInt16);
}

// A BIGINT element can be had as a double too.
double TCustomXVCArray::GetItemAsFloat(const TArrayIndices& indices) {
  const TDataType type = Desc().DataType == etInt64 ? dtInt64 : dtDouble;
  return GetTypedItem(indices, type, type).AsDouble();
}

void TCustomXVCArray::SetItemAsFloat(const TArrayIndices& indices, double value) {
  const TDataType type = Desc().DataType == etInt64 ? dtInt64 : dtDouble;
  SetTypedItem(indices, value, type, type);
}

TDateTime TCustomXVCArray::GetItemAsDateTime(const TArrayIndices& indices) {
  return GetTypedItem(indices, dtDate, dtDateTime).AsDateTime();
}

void TCustomXVCArray::SetItemAsDateTime(const TArrayIndices& indices, TDateTime value) {
  SetTypedItem(indices, Variant::FromDateTime(value), dtDate, dtDateTime);
}

// An element differs from its slot form only when it is a date or a time, or varying text.
TFieldValue TCustomXVCArray::GetAttributeValue(std::string_view name) {
  TFieldValue value;
  if (GetIsNull()) return value;
  const TArrayDesc item = Desc().Item(IndicesInName(name));
  const TBytes element = ReadElements(item);
  const TArrayItemInfo info = item.ItemInfo();
  uint8_t* slot = value.Own(static_cast<size_t>(info.Size));
  if (IsDateTimeType(info.DataType)) {
    Store(slot, DecodeElement(item, element.data()).AsDateTime());
  } else if (item.IsString()) {
    const Variant text = DecodeElement(item, element.data());
    CopyBytes(AsBytes(text.Text()), slot);
    value.Len = static_cast<uint16_t>(text.Text().size());
  } else {
    CopyBytes(TByteView(element).first(std::min<size_t>(element.size(), info.Size)), slot);
  }
  value.IsBlank = false;
  return value;
}

void TCustomXVCArray::SetAttributeValue(std::string_view name, const void* value, uint16_t len) {
  const TArrayDesc item = Desc().Item(IndicesInName(name));
  TBytes element(item.ItemSize());
  if (value != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    const auto encode = [&](const Variant& v) { EncodeElements(item, {&v, 1}, element); };
    if (item.IsString()) {
      encode(AsText({bytes, len}));
    } else if (IsDateTimeType(ItemType())) {
      encode(Variant::FromDateTime(Load<TDateTime>(value)));
    } else if (ItemType() == dtBoolean) {
      encode(Load<int16_t>(value) != 0);
    } else {
      encode(DecodeElement(item, bytes));
    }
  }
  WriteElements(item, std::move(element), /*to_cache=*/true);
}

}  // namespace xelvantis
