#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/record/mem_data.h"

namespace xelvantis::test {

struct TColumn {
  std::string Name;
  TDataType Type;
  uint16_t Length = 0;
};

// An open record set with the given columns, written and read through Variants.
class TTable : public TMemData {
 public:
  explicit TTable(const std::vector<TColumn>& columns = {}) {
    if (!columns.empty()) Define(columns);
  }

  void Define(const std::vector<TColumn>& columns) {
    AutoInitFields = false;
    for (const TColumn& column : columns) AddField(column.Name, column.Type, column.Length);
    InitFields();
    Open();
  }

  // A record that owns its references. Fields without a value are null.
  TBytes NewRecord(const std::vector<Variant>& values = {}) {
    TBytes record = AllocRecBuf();
    InitRecord(record.data());
    for (const auto& field : Fields()) {
      if (field->IsStored()) CreateComplexField(record.data(), *field);
    }
    int index = 0;
    for (const Variant& value : values)
      PutFieldAsVariant(Fields()[index++], record.data(), value, /*exact_value=*/false);
    return record;
  }

  // Returns the stored record.
  uint8_t* Add(const std::vector<Variant>& values = {}) {
    AppendRecord(TRecordRefs(NewRecord(values).data()));
    return CurrentRecord();
  }

  TBytes BeginEdit() {
    TBytes record = AllocRecBuf();
    GetRecord(record.data());
    CopyComplexFieldsToRecord(record.data());
    return record;
  }

  void Set(std::string_view name, const Variant& value) {
    TBytes record = BeginEdit();
    PutFieldAsVariant(FieldByName(name), record.data(), value, /*exact_value=*/false);
    PostRecord(TRecordRefs(record.data()));
  }

  Variant Get(std::string_view name, uint8_t* record = nullptr) {
    return GetFieldAsVariant(FieldByName(name), record != nullptr ? record : CurrentRecord(),
                             /*use_rollback=*/false);
  }

  // The column's visible values joined by blanks, "-" for null, with "#" after any record whose
  // number is not its position, and at the end if the count is wrong. The position is kept.
  std::string Column(std::string_view name) {
    std::string text;
    int count = 0;
    RefreshNumbers();
    for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
      if (OmitItem(item)) continue;
      const Variant value = Get(name, item->Record());
      text += (count++ == 0 ? "" : " ") + (value.IsNull() ? "-" : value.AsString());
      if (item->Order + RecordNoOffset() != count) text += '#';
    }
    return count == GetRecordCount() ? text : text + " #";
  }

  void Filter(std::string_view text) {
    SetFilterText(text);
    FilterUpdated();
  }
};

}  // namespace xelvantis::test
