#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "binding/array/array_desc.h"
#include "binding/array/array_link.h"
#include "binding/array/array_type.h"
#include "foundation/record/object_type.h"

namespace xelvantis {

// One value of an array column. While Cached, the elements are read once, changed in memory and
// written back whole; otherwise each access goes to the server. A write gives the value a new
// identifier, which a statement then stores. An operation that fails changes nothing.
//
// The column is described by SetArrayType or SetDesc, or else looked up by name when first needed.
class TCustomXVCArray : public TDBObject {
 public:
  explicit TCustomXVCArray(TGDSConnection* connection = nullptr,
                           TGDSTransaction* transaction = nullptr)
      : link_(connection, transaction) {}
  explicit TCustomXVCArray(const TArrayLink& link) : link_(link) {}
  // These two throw for an empty name.
  TCustomXVCArray(TGDSConnection* connection, TGDSTransaction* transaction, std::string table_name,
                  std::string column_name);
  TCustomXVCArray(const TArrayLink& link, std::string table_name, std::string column_name);

  // Moving to another database or transaction forgets the identifier.
  void SetConnection(TGDSConnection* connection);
  void SetTransaction(TGDSTransaction* transaction);
  void SetDatabaseHandle(TClientHandle handle);
  void SetTransactionHandle(TClientHandle handle);
  void Disconnect() override;

  const std::string& TableName() const { return desc_.RelationName; }
  void SetTableName(std::string name) { desc_.RelationName = std::move(name); }
  const std::string& ColumnName() const { return desc_.FieldName; }
  void SetColumnName(std::string name) { desc_.FieldName = std::move(name); }
  // `type` is a TXVCArrayType, or null.
  void SetArrayType(TObjectType* type);
  void SetDesc(TArrayDesc desc);
  // Looks the column up on the server.
  void GetArrayInfo() { desc_ = link_.Lookup(TableName(), ColumnName()); }
  const TArrayDesc& Desc();

  TDataType ItemType() const { return desc_.ItemInfo().DataType; }
  int ItemScale() const { return desc_.Scale; }
  void SetItemScale(int8_t scale) { desc_.Scale = scale; }
  void SetItemLength(uint16_t length) { desc_.Length = length; }
  int Dimensions() const { return static_cast<int>(desc_.Bounds.size()); }
  void SetDimensions(int count);
  // Dimensions count from 0.
  int LowBound(int dimension) { return BoundOf(dimension).Low; }
  int HighBound(int dimension) { return BoundOf(dimension).High; }
  void SetLowBound(int dimension, int value) { BoundOf(dimension).Low = value; }
  void SetHighBound(int dimension, int value) { BoundOf(dimension).High = value; }

  const ISC_QUAD& GetArrayID() const { return id_; }
  // Makes this the server's array `id`, dropping the elements held so far.
  void SetArrayID(ISC_QUAD id);
  bool GetIsNull() override { return id_ == ISC_QUAD{} && cache_.empty(); }
  void Clear();
  void Assign(const TCustomXVCArray& source);

  // Switching on reads the server's elements; switching off needs an empty cache.
  bool Cached() const { return cached_; }
  void SetCached(bool value);
  // Whether the cache holds changes that have not been written.
  bool Modified() const { return modified_; }
  // Whether there are changes, written or not, that no statement has taken yet.
  bool NeedsStoring() const { return modified_ || id_replaced_; }

  // Fills the cache from the server. A null array stays null.
  void ReadArray();
  // Writes the cache, if there is one, to a new array on the server.
  void WriteArray();
  // Writes a part of the cache over the server's array. Does nothing unless Cached.
  void WriteSlice(const TArrayBounds& bounds);
  // Starts a new array of zeros on the server.
  void CreateEmpty();
  // Writes what must be written for a statement of `transaction` to take this value, and answers
  // the identifier to give it.
  const ISC_QUAD& WriteForStatement(TGDSConnection* connection, TGDSTransaction* transaction);

  Variant GetAsVariant() { return GetSliceAsVariant(Desc().Bounds); }
  Variant GetSliceAsVariant(const TArrayBounds& bounds);
  // The first takes any bounds of the right extents; the second takes the variant's bounds for the
  // slice. An empty or Null variant makes every element zero.
  void SetFromVariant(const Variant& value);
  void SetSliceFromVariant(const Variant& value);
  // Stores `values` from the first element on, and keeps the rest.
  void SetLeadingItems(std::span<const Variant> values);

  Variant GetItem(const TArrayIndices& indices);
  void SetItem(const TArrayIndices& indices, const Variant& value);

  // For another ItemType than its own, a getter gives zero or no text and a setter does nothing.
  std::string GetItemAsString(const TArrayIndices& indices);
  void SetItemAsString(const TArrayIndices& indices, std::string_view value);
  std::u16string GetItemAsWideString(const TArrayIndices& indices);
  void SetItemAsWideString(const TArrayIndices& indices, std::u16string_view value);
  int32_t GetItemAsInteger(const TArrayIndices& indices);
  void SetItemAsInteger(const TArrayIndices& indices, int32_t value);
  int16_t GetItemAsSmallInt(const TArrayIndices& indices);
  void SetItemAsSmallInt(const TArrayIndices& indices, int16_t value);
  double GetItemAsFloat(const TArrayIndices& indices);
  void SetItemAsFloat(const TArrayIndices& indices, double value);
  TDateTime GetItemAsDateTime(const TArrayIndices& indices);
  void SetItemAsDateTime(const TArrayIndices& indices, TDateTime value);

  // `name` holds the indices in brackets, such as [2][3]. A change waits in the cache, Cached or
  // not, and a null `value` makes the element zero.
  TFieldValue GetAttributeValue(std::string_view name) override;
  void SetAttributeValue(std::string_view name, const void* value, uint16_t len) override;
  bool GetAttributeIsNull(std::string_view /*name*/) override { return GetIsNull(); }

 private:
  void MoveTo(const TArrayLink& link);
  void ReplaceID(ISC_QUAD id);
  TVarArrayBound& BoundOf(int dimension);
  bool WorksInCache() const { return cached_ || modified_; }
  TByteSpan LoadedCache();
  TBytes ReadElements(const TArrayDesc& slice);
  void WriteElements(const TArrayDesc& slice, TBytes elements, bool to_cache);
  void WriteValues(const TArrayDesc& slice, std::span<const Variant> values);
  Variant GetTypedItem(const TArrayIndices& indices, TDataType first, TDataType last);
  void SetTypedItem(const TArrayIndices& indices, const Variant& value, TDataType first,
                    TDataType last);

  TArrayLink link_;
  TArrayDesc desc_;
  ISC_QUAD id_;
  TBytes cache_;  // Empty, or every element.
  bool cached_ = false;
  bool modified_ = false;
  bool id_replaced_ = false;
};

}  // namespace xelvantis
