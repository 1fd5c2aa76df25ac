// A record set's field states, its updating table, and the fields that updates use.

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "access/messages.h"
#include "access/record_set/record_set.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Keeps a bit of state per field behind the record's data, and works out which fields take part in
// an update. Field states are addressed through FieldNo and exist only while the record has room
// for them. For updates, the updating table's name is resolved to an entry of TablesInfo(), and
// key and data fields are then chosen by that entry. The chosen lists are cached by their flags,
// so SetUpdatingTable calls ForgetFieldReferences before the new name is resolved.
int StateByte(const TFieldDesc& field) { return (field.FieldNo - 1) / CHAR_BIT; }
// FieldNo counts from 1: field 8 has mask 0x80 in byte 0, and field 9 has mask 0x01 in byte 1.
int StateMask(const TFieldDesc& field) { return 1 << (field.FieldNo - 1) % CHAR_BIT; }

// Climbs to the outermost parent; a field without a parent is returned as it is.
TCRFieldDesc& TopLevelField(TCRFieldDesc& field) {
  TFieldDesc* top = &field;
  while (top->HasParent()) top = top->ParentField();
  return static_cast<TCRFieldDesc&>(*top);
}

}  // namespace

// Rounds up to whole bytes: 8 fields take 1 byte, 9 take 2.
int TCRRecordSet::FieldStatesSize() const { return (Fields().Count() + CHAR_BIT - 1) / CHAR_BIT; }

// Switched on after the record was laid out, the states have no room until it is laid out again.
bool TCRRecordSet::HasFieldStates() const {
  return field_states_ && FieldStatesOffset() + FieldStatesSize() <= RecordSize();
}

void TCRRecordSet::InitRecordSize() {
  complex_slots_at_ = 0;  // the slots move
  TMemData::InitRecordSize();
  // The base class must have laid out its part first. The record then ends where the states end,
  // which is the room that HasFieldStates() tests for.
  if (field_states_) SetRecordSize(FieldStatesOffset() + FieldStatesSize());
}

void TCRRecordSet::InitRecord(uint8_t* record) {
  TMemData::InitRecord(record);
  if (HasFieldStates()) std::memset(record + FieldStatesOffset(), 0, FieldStatesSize());
}

// Without room for states the answer is false, the same as for a cleared bit.
bool TCRRecordSet::GetFieldStateBit(const TFieldDesc& field, const uint8_t* record) {
  return HasFieldStates() && (record[FieldStatesOffset() + StateByte(field)] & StateMask(field));
}

void TCRRecordSet::SetFieldStateBit(const TFieldDesc& field, uint8_t* record, bool value) {
  if (!HasFieldStates()) return;
  uint8_t& states = record[FieldStatesOffset() + StateByte(field)];
  states = value ? states | StateMask(field) : states & ~StateMask(field);
}

void TCRRecordSet::SetUpdatingTable(std::string name) {
  updating_table_ = std::move(name);
  ForgetFieldReferences();
  if (Active()) {
    UpdatingTableIndex();  // Refuses an unknown table now rather than at the first update.
    DetectIdentityField();
  }
}

// An empty name selects the first table, or -1 when there is none. A given name is tried as table
// name, then as alias, then through FindTableInfoIndex, and throws if none of them matches.
int TCRRecordSet::UpdatingTableIndex() {
  TCRTablesInfo& tables = TablesInfo();
  if (updating_table_.empty()) return tables.Count() > 0 ? 0 : -1;

  const std::string name = command_->GetSQLInfo().NormalizeName(updating_table_);
  // With an empty list the named table is added, so a mere look-up can change TablesInfo().
  if (tables.Count() == 0) tables.Add().SetTableName(name);
  int index = tables.IndexByName(name);
  if (index < 0) index = tables.IndexByAlias(name);
  if (index < 0) index = FindTableInfoIndex(name);
  if (index < 0) throw Exception(Format(kBadUpdatingTable, name));
  return index;
}

// Null means that no name was set and no table is known; an unknown name throws instead.
TCRTableInfo* TCRRecordSet::GetUpdatingTableInfo() {
  const int index = UpdatingTableIndex();
  return index < 0 ? nullptr : &TablesInfo().GetItem(index);
}

// The names of a list in SQL form, as the server stores them.
std::vector<std::string> TCRRecordSet::ParseFieldNames(std::string_view names) {
  std::vector<std::string> result;
  // Nothing but ExtractFieldName moves pos, so the loop ends only because that call advances it.
  for (size_t pos = 0; pos < names.size();) {
    std::string name = command_->GetSQLInfo().NormalizeName(
        ExtractFieldName(names, pos), /*quote_names=*/false, /*unquoted=*/true);
    if (!name.empty()) result.push_back(std::move(name));
  }
  return result;
}

// Explicit key fields win over the identity field, and detection comes last.
TCRFieldDescArray TCRRecordSet::GetKeyFieldDescs(bool force_use_all_key_fields) {
  const bool use_all = force_use_all_key_fields && CanUseAllKeyFields();
  TFieldCache& cache = key_field_cache_[use_all];
  // Tests whether an answer was stored, not whether it has fields, so an empty key is not detected
  // again.
  if (cache) return *cache;

  TCRFieldDescArray fields;
  if (!key_fields_.empty()) {
    for (const std::string& name : ParseFieldNames(key_fields_)) {
      fields.push_back(static_cast<TCRFieldDesc*>(&FieldByName(name)));
    }
  } else if (identity_field_) {
    fields = {identity_field_};
  } else {
    fields = DetectKeyFieldDescs(use_all);
  }
  field_caches_filled_ = true;
  return cache.emplace(std::move(fields));
}

TCRFieldDescArray TCRRecordSet::DetectKeyFieldDescs(bool /*use_all*/) {
  const TCRTableInfo* table = GetUpdatingTableInfo();
  if (!table || !OnGetDBKeyList) return {};

  const bool any_case = command_->GetSQLInfo().IdentCase() == icMixed;
  const std::vector<std::string> names = ParseFieldNames(OnGetDBKeyList(table->GetTableName(), {}));
  TCRFieldDescArray fields;
  for (const std::string& name : names) {
    const auto found = std::find_if(Fields().begin(), Fields().end(), [&](const auto& field) {
      // Comparing the table too keeps out a column of the same name from another joined table.
      return static_cast<const TCRFieldDesc&>(*field).TableInfo == table &&
             (any_case ? SameText(field->ActualName, name) : field->ActualName == name);
    });
    if (found != Fields().end()) fields.push_back(static_cast<TCRFieldDesc*>(found->get()));
  }
  // If the key is (A, B) and only A was selected, this throws, because A alone could match several
  // rows. With neither selected, the empty list is returned.
  if (!fields.empty() && fields.size() < names.size()) throw EPartialKey(kNoKeyFields);
  return fields;
}

TCRFieldDescArray TCRRecordSet::GetDataFieldDescs(bool force_use_all_fields,
                                                  bool all_fields_editable) {
  TFieldCache& cache = data_field_cache_[force_use_all_fields][all_fields_editable];
  if (!cache) {
    cache = DetectDataFieldDescs(force_use_all_fields, all_fields_editable);
    field_caches_filled_ = true;
  }
  return *cache;
}

TCRFieldDescArray TCRRecordSet::DetectDataFieldDescs(bool force_use_all_fields,
                                                     bool all_fields_editable) {
  const TCRTableInfo* table = force_use_all_fields ? nullptr : GetUpdatingTableInfo();
  TCRFieldDescArray fields;
  for (int index = 0; index < Fields().Count(); ++index) {
    TCRFieldDesc& own = Field(index);
    // A field that is not updatable still passes if it is a top-level flat object.
    if (!own.Updatable && (own.HasParent() || own.DataType() != dtFlatObject)) continue;

    // An attribute is written with the object that it belongs to.
    TCRFieldDesc& field = TopLevelField(own);
    // Only the last entry is compared, so attributes of one object must be neighbours in Fields()
    // for it to be listed once.
    if (field.FieldDescKind != fdkData || (!fields.empty() && fields.back() == &field)) continue;
    if (!force_use_all_fields && (!table || field.TableInfo != table)) continue;
    const bool fixed_identity = &field == identity_field_ && !IsIdentityFieldUpdatable();
    if (all_fields_editable || (!fixed_identity && !field.ReadOnly)) fields.push_back(&field);
  }
  return fields;
}

TKeyAndDataFields TCRRecordSet::GetKeyAndDataFields(bool force_use_all_fields,
                                                    bool all_fields_editable) {
  return {GetKeyFieldDescs(force_use_all_fields),
          GetDataFieldDescs(force_use_all_fields, all_fields_editable)};
}

}  // namespace xelvantis
