#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/format/format_settings.h"
#include "runtime/text/bytes.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// The elements that a vector stores, packed as a server exchanges them, and their forms as text
// and as variants. Positions count from 0 and are not checked.
class TCRVectorValue {
 public:
  // Holds every element exactly: its number, or for Float16 its bit pattern.
  using TItem = double;

  // An empty store for a dense vector type. Throws for a type that has none.
  static std::unique_ptr<TCRVectorValue> Create(TDataType data_type);
  virtual ~TCRVectorValue() = default;

  int Count() const { return static_cast<int>(CountOf(data_.size())); }
  // New items are zero. Bits come in whole bytes; any other count throws.
  void SetCount(int count);
  // Adds zero items until there are at least `count`.
  void Grow(int count);
  // Not for bits.
  void InsertItem(int position, TItem item);

  TByteView Bytes() const { return data_; }
  // The number of items in `size` bytes. Throws unless it is whole.
  size_t CountOf(size_t size) const;
  void SetAsBytes(TByteView bytes);

  virtual TItem GetItem(int position) const = 0;
  virtual void SetItem(int position, TItem item) = 0;
  // -1, 0 or 1 against a store of the same class and count.
  virtual int CompareItems(const TCRVectorValue& other) const = 0;

  // With `precision` 0, the shortest text that reads back as the same item.
  virtual std::string ItemToString(TItem item, int precision,
                                   const TFormatSettings& settings) const = 0;
  virtual Variant ItemToVariant(TItem item) const = 0;
  // Both throw for a value that is no number, or an integer that does not fit.
  virtual TItem StringToItem(std::string_view text, const TFormatSettings& settings) const = 0;
  virtual TItem VariantToItem(const Variant& value) const = 0;

 protected:
  explicit TCRVectorValue(size_t item_bits) : item_bits_(item_bits) {}

  TBytes data_;

 private:
  const size_t item_bits_;
};

}  // namespace xelvantis
