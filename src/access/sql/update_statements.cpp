// The generator's statements that write one record back to its table and read it again.

#include <algorithm>
#include <utility>

#include "access/messages.h"
#include "access/sql/sql_generator.h"
#include "foundation/blob/blob.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Ends with the indent, so that a condition can follow directly.
constexpr std::string_view kWhere = "\nWHERE\n  ";

// Appends `separator` unless `part` is still empty.
std::string& Continue(std::string& part, std::string_view separator) {
  return part.empty() ? part : part.append(separator);
}

// Scans from index parent.FieldNo to the end, so children are expected there. Only direct children
// are gathered; a nested object is among them as one field, and the callers descend into it by
// recursion.
TCRFieldDescArray ChildrenOf(const TCRFieldDesc& parent, const TCRRecordSet& record_set) {
  TCRFieldDescArray children;
  for (int index = parent.FieldNo; index < record_set.Fields().Count(); ++index) {
    TCRFieldDesc& field = record_set.Field(index);
    if (field.ParentField() == &parent) children.push_back(&field);
  }
  return children;
}

}  // namespace

// A buffer is kept only while a statement is being written: the next may be of another record.
uint8_t* TDASQLGenerator::OldRecBuf() {
  // GenerateSQLforUpdTable sets table_info_ for its run and resets it afterwards. With it null,
  // each call asks the service for the buffer again.
  if (!old_rec_buf_ || !table_info_) old_rec_buf_ = service_->GetOldRecBuf();
  Require(old_rec_buf_ != nullptr, "There is no old record");
  return old_rec_buf_;
}

uint8_t* TDASQLGenerator::NewRecBuf() {
  if (!new_rec_buf_ || !table_info_) new_rec_buf_ = service_->GetNewRecBuf();
  Require(new_rec_buf_ != nullptr, "There is no new record");
  return new_rec_buf_;
}

bool TDASQLGenerator::FieldIsNull(const TCRFieldDesc& field, bool use_old) {
  return FieldIsNullInRecord(field, RequireRecordSet(), use_old ? OldRecBuf() : NewRecBuf());
}

// An object with child fields is null when all of them are, down to the innermost. An object
// without children is asked directly, which has to be settled first because all_of is true for an
// empty list.
bool TDASQLGenerator::FieldIsNullInRecord(const TCRFieldDesc& field, TCRRecordSet& record_set,
                                          uint8_t* record) {
  const TCRFieldDescArray children =
      field.IsObject() ? ChildrenOf(field, record_set) : TCRFieldDescArray();
  if (children.empty()) return record_set.GetNull(field, record);
  return std::all_of(children.begin(), children.end(), [&](const TCRFieldDesc* child) {
    return FieldIsNullInRecord(*child, record_set, record);
  });
}

bool TDASQLGenerator::FieldModified(const TCRFieldDesc& field) {
  return FieldModifiedInRecord(field, RequireRecordSet(), OldRecBuf(), NewRecBuf());
}

// Decides by the kind of field: a blob by its object or its change marks, an object field by its
// children, another field by nullness first and then by value.
bool TDASQLGenerator::FieldModifiedInRecord(const TCRFieldDesc& field, TCRRecordSet& record_set,
                                            uint8_t* old_record, uint8_t* new_record) {
  if (field.IsBlob()) {
    const TBlob& blob = record_set.GetBlob(field, new_record);
    // While updates are applied, a blob counts as modified when the two records hold different
    // blob objects; the contents are not compared.
    if (record_set.ApplyingUpdates()) return &blob != record_set.GetFieldObject(field, old_record);
    return blob.CanRollback() || service_->IsBlobModified(field);
  }
  if (field.IsObject()) {
    const TCRFieldDescArray children = ChildrenOf(field, record_set);
    return std::any_of(children.begin(), children.end(),
                       [this](const TCRFieldDesc* child) { return FieldModified(*child); });
  }
  const TFieldValue old_value = record_set.GetFieldBuf(old_record, field);
  const bool new_is_null = record_set.GetNull(field, new_record);
  // Null against a value is a change, null against null is none. The comparison below is reached
  // only when both sides hold a value.
  if (old_value.IsBlank || new_is_null) return old_value.IsBlank != new_is_null;
  return record_set.CompareFieldValue(old_value, field, new_record, {coOrdinalCompare},
                                      /*transform=*/false) != 0;
}

// Either property makes a refresh reuse the text of the query instead of a SELECT built from the
// table's columns. The conditions then name their columns with the table, as the query may read
// several.
bool TDASQLGenerator::UseQueryTextForRefresh() const {
  TCRRecordSet& record_set = RequireRecordSet();
  return record_set.GetProp(prOption84).AsBoolean() || record_set.GetProp(prOption30).AsBoolean();
}

// Joins an optional P_n_ for the index, an optional Old_ and the field's name or number, in that
// order: with index 2, the old value of ID becomes P_2_Old_ID. AddParam recognizes known
// parameters by this name, so equal arguments have to give equal names.
std::string TDASQLGenerator::MakeParamName(const TCRFieldDesc& field, _TStatementType type,
                                           int param_index, bool old) const {
  const TSQLInfo& sql_info = GetSQLInfo();
  const bool may_quote = sql_info.BlanksInParamNamesAllowed();
  const std::string name =
      may_quote || UseUnnamedParams ? field.Name : ReplaceAll(field.Name, " ", "_");

  if (type == _stRefresh && service_->IsParamNameReserved(name)) param_index = 1;
  std::string prefix = param_index > kNoParamIndex ? Format("P_%d_", param_index) : "";
  if (old) prefix += "Old_";

  // The field number replaces a name that would be too long, or would need quotes where parameters
  // may not have them. With a limit of 30, Old_ and a name of 27 characters make 31, so field 5
  // becomes Old_5.
  const bool by_number = std::ssize(prefix) + std::ssize(name) > GetMaxParamNameLength() ||
                         (!may_quote && sql_info.QuotesNeeded(name));
  const std::string full_name = prefix + (by_number ? std::to_string(field.FieldNo) : name);
  const bool quote = may_quote && (GetQuoteNames() || (!by_number && sql_info.QuotesNeeded(name)));
  return quote ? sql_info.Escape(full_name) : full_name;
}

// Writes the marker into the part and records where it stands. Positions count from 1 within that
// part, the end being one past the last character: after the 5 characters of "ID = ", the marker
// :ID starts at 6 and ends at 9.
void TDASQLGenerator::AddParam(TDAParamsInfo& params_info, std::string& part, TCRFieldDesc& field,
                               _TStatementType type, TParamDirection direction, int param_index,
                               bool old, bool always_add) {
  std::string name = MakeParamName(field, type, param_index, old);
  const int start = static_cast<int>(part.size()) + 1;
  part += GetUseUnnamedParams() ? GetUnnamedParamMarker() : GetParamPrefixChar() + name;

  if (!always_add) {
    // The same field under the same name is listed once, although its marker is written each time;
    // the entry keeps its first position. Only a direction of input and output replaces the
    // earlier one.
    for (TDAParamInfo& known : params_info) {
      if (known.Field != &field || known.ParamName != name) continue;
      if (direction == pdInputOutput) known.ParamType = direction;
      return;
    }
  }
  params_info.push_back({.ParamName = std::move(name),
                         .StartPosition = start,
                         .EndPosition = static_cast<int>(part.size()) + 1,
                         .Field = &field,
                         .Old = old,
                         .ParamType = direction,
                         .Part = &part});
}

void TDASQLGenerator::AddFieldToInsertSQL(TDAParamsInfo& params_info, TCRFieldDesc& field,
                                          int param_index) {
  // The two lists grow in step, so the column list tells whether a value came before. The test has
  // to precede the next line, which fills fields_part_ and would bring a comma before the first
  // value.
  if (!fields_part_.empty()) values_part_ += ", ";
  Continue(fields_part_, ", ") += GetActualFieldName(field);
  AddParam(params_info, values_part_, field, _stInsert, pdInput, param_index, /*old=*/false);
}

void TDASQLGenerator::AddFieldToUpdateSQL(TDAParamsInfo& params_info, TCRFieldDesc& field,
                                          int param_index) {
  Continue(fields_part_, ", ") += GetActualFieldName(field) + " = ";
  AddParam(params_info, fields_part_, field, _stUpdate, pdInput, param_index, /*old=*/false);
}

void TDASQLGenerator::AddFieldToRefreshSQL(const TCRFieldDesc& field) {
  // The alias carries the field's index in the record set, so a column of the result leads back to
  // its field whatever its name.
  const int index = RequireRecordSet().Fields().IndexOf(&field);
  Continue(fields_part_, ", ") +=
      GetActualFieldName(field) + " AS " + MakeFieldAlias(std::to_string(index));
}

void TDASQLGenerator::AddFieldToCondition(TDAParamsInfo& params_info, std::string& part,
                                          TCRFieldDesc& field, _TStatementType type,
                                          int param_index) {
  const bool refresh = type == _stRefresh;
  Continue(part, " AND ") += GetActualFieldName(field, refresh && UseQueryTextForRefresh());

  // A refresh finds the row by its new values, unless the server has not seen them yet.
  const TCRRecordSet& record_set = RequireRecordSet();
  const bool old = !refresh || (record_set.CachedUpdates() && !record_set.ApplyingUpdates());
  // In SQL a comparison with NULL is never true, so a null value needs IS NULL and takes no
  // parameter. The text thus depends on the record's values, and a statement made for one record
  // may not suit another.
  if (FieldIsNull(field, old)) {
    part += " IS NULL";
  } else {
    part += " = ";
    AddParam(params_info, part, field, type, pdInput, param_index, old);
  }
}

// Picks what identifies the row: the key fields, else the identity field, else the data fields
// without blobs. The terms are joined by AND, and their parameters are listed in the same order.
void TDASQLGenerator::GenerateConditions(TDAParamsInfo& params_info, std::string& part,
                                         _TStatementType type, const TKeyAndDataFields& fields,
                                         int param_index) {
  TCRFieldDescArray terms = fields.KeyFieldDescs;
  if (TCRFieldDesc* identity = RequireRecordSet().IdentityField(); terms.empty() && identity) {
    terms = {identity};
  }
  if (terms.empty()) {
    terms = fields.DataFieldDescs;
    // Many servers do not compare large objects with an equals sign.
    std::erase_if(terms, [](const TCRFieldDesc* field) { return field->IsBlob(); });
  }
  // Stops here rather than let an UPDATE or DELETE go out without a condition and touch every row.
  if (terms.empty()) RaiseError(kNoKeyFields);
  for (TCRFieldDesc* field : terms) {
    AddFieldToCondition(params_info, part, *field, type, param_index);
  }
}

void TDASQLGenerator::GenerateInsertSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                        bool modified_fields_only, int param_index) {
  for (TCRFieldDesc* field : fields.DataFieldDescs) {
    // A null column is left out so that the server can apply its default, unless its state bit is
    // set in the new record; then it is written like the others.
    if (!modified_fields_only || !FieldIsNull(*field, /*use_old=*/false) ||
        RequireRecordSet().GetFieldStateBit(*field, NewRecBuf())) {
      AddFieldToInsertSQL(params_info, *field, param_index);
    }
  }
  header_ = "INSERT INTO " + TableName() + "\n  (";
  middle_part_ = ")\nVALUES\n  (";
  footer_part_ = ")";
}

void TDASQLGenerator::GenerateUpdateSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                        bool modified_fields_only, int param_index) {
  for (TCRFieldDesc* field : fields.DataFieldDescs) {
    if (!modified_fields_only || FieldModified(*field)) {
      AddFieldToUpdateSQL(params_info, *field, param_index);
    }
  }
  // With nothing to set, neither header nor condition is written, so no UPDATE with an empty SET
  // list arises.
  if (fields_part_.empty()) return;
  header_ = "UPDATE " + TableName() + "\nSET\n  ";
  middle_part_ = kWhere;
  // Follows the SET list so that parameters are listed in the order of the text. The condition
  // takes old values, which the prefix tells apart: SET ID = :ID, but WHERE ID = :Old_ID.
  GenerateConditions(params_info, condition_part_, _stUpdate, fields, param_index);
}

void TDASQLGenerator::GenerateDeleteSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                        int param_index) {
  // WHERE goes into the header because a DELETE has nothing between the table and its condition.
  header_ = "DELETE FROM " + TableName().append(kWhere);
  GenerateConditions(params_info, condition_part_, _stDelete, fields, param_index);
}

void TDASQLGenerator::GenerateRefreshSQLSelectPart(const TKeyAndDataFields& fields) {
  header_ = "SELECT ";
  // Falls back on the key fields, as a SELECT needs at least one column.
  for (const TCRFieldDesc* field :
       fields.DataFieldDescs.empty() ? fields.KeyFieldDescs : fields.DataFieldDescs) {
    AddFieldToRefreshSQL(*field);
  }
}

// Appends to middle_part_, which has to hold FROM already, and reads table_info_, so it works only
// during GenerateSQLforUpdTable.
void TDASQLGenerator::GenerateRefreshSQLFromPart() {
  middle_part_ += TableName();
  const std::string& alias = table_info_->TableAlias();
  if (!alias.empty()) middle_part_ += " " + NormalizeTableName(alias);
}

void TDASQLGenerator::GenerateRefreshSQL(TDAParamsInfo& params_info,
                                         const TKeyAndDataFields& fields) {
  GenerateConditions(params_info, condition_part_, _stRefresh, fields, kNoParamIndex);
  if (!UseQueryTextForRefresh()) {
    GenerateRefreshSQLSelectPart(fields);
    middle_part_ = " FROM ";
    GenerateRefreshSQLFromPart();
    middle_part_ += kWhere;
  } else if (condition_part_.empty()) {
    header_ = service_->GetFinalSQL();
  } else {
    // The exchange empties condition_part_ as the condition moves into the header, so the
    // statement holds it once.
    header_ = AddWhere(service_->GetSQL(), "\n  " + std::exchange(condition_part_, {}));
  }
}

void TDASQLGenerator::GenerateRefreshQuickSQL(TDAParamsInfo& params_info,
                                              const TKeyAndDataFields& fields) {
  // As the type is not _stRefresh, AddFieldToCondition uses old values and column names without
  // their table.
  GenerateConditions(params_info, condition_part_, _stRefreshQuick, fields, kNoParamIndex);
  header_ = AddWhere(service_->GetFinalSQL(), std::exchange(condition_part_, {}));
}

// Selects the key of each row the query gives, sorted by that key, for example SELECT T.ID FROM T
// WHERE X > 1 ORDER BY T.ID. The ORDER BY list is gathered in footer_part_ beside the select list.
void TDASQLGenerator::GenerateRefreshCheckDeletedSQL(const TKeyAndDataFields& fields) {
  if (fields.KeyFieldDescs.empty()) RaiseError(kNoKeyFields);
  header_ = "SELECT ";
  for (const TCRFieldDesc* field : fields.KeyFieldDescs) {
    const std::string column = GetActualFieldName(*field, /*with_table=*/true);
    Continue(fields_part_, ", ") += column;
    // An alias is needed only where column and field names differ by more than case.
    if (!SameText(field->ActualName, field->Name)) fields_part_ += " AS " + QuoteName(field->Name);
    Continue(footer_part_, ", ") += column;
  }
  const std::string sql = service_->GetFinalSQL();
  middle_part_ = " FROM " + GetFromClause(sql);
  if (const std::string where = GetWhereClause(sql); !where.empty()) {
    middle_part_ += " WHERE " + where;
  }
  // The query may end in a comment that runs to the end of its line.
  middle_part_ += middle_part_.find("--") == std::string::npos ? " ORDER BY " : "\nORDER BY ";
}

std::string TDASQLGenerator::GenerateSQLforUpdTable(TDAParamsInfo& params_info,
                                                    const TCRTableInfo& table,
                                                    const TKeyAndDataFields& fields,
                                                    _TStatementType type, bool modified_fields_only,
                                                    int param_index) {
  if (table.GetTableName().empty()) RaiseError(kBadTableInfoName);
  // The generators append to the parts, so what an earlier statement left has to go first.
  Clear();
  params_info.clear();
  table_info_ = &table;
  // Runs after the parts are joined and also when a generator raises. A table_info_ left set would
  // let OldRecBuf and NewRecBuf go on using the buffers of this record.
  const TScopeExit done([this] { table_info_ = nullptr; });
  switch (type) {
    case _stInsert:
      GenerateInsertSQL(params_info, fields, modified_fields_only, param_index);
      break;
    case _stUpdate:
      GenerateUpdateSQL(params_info, fields, modified_fields_only, param_index);
      break;
    case _stDelete: GenerateDeleteSQL(params_info, fields, param_index); break;
    case _stLock: GenerateLockSQL(params_info, fields, param_index); break;
    case _stRefresh: GenerateRefreshSQL(params_info, fields); break;
    case _stRefreshQuick: GenerateRefreshQuickSQL(params_info, fields); break;
    case _stRefreshCheckDeleted: GenerateRefreshCheckDeletedSQL(fields); break;
    case _stRecCount: GenerateRecCountSQL(/*use_sql=*/true); break;
    default: RaiseError(kBadStatementType);
  }
  return AssembleSQL();
}

std::string TDASQLGenerator::GenerateSQL(TDAParamsInfo& params_info, _TStatementType type,
                                         bool modified_fields_only, int param_index) {
  TCRRecordSet& record_set = RequireRecordSet();
  const TCRTableInfo* table = record_set.GetUpdatingTableInfo();
  // Without a table to update the result is empty, and params_info keeps its former content.
  if (!table) return {};

  const bool all_fields =
      type == _stRefresh && UseQueryTextForRefresh() && record_set.TablesInfo().Count() != 1;
  TKeyAndDataFields fields;
  // On a partial key the assignment does not take place, so KeyFieldDescs stays empty, and an
  // insert or count goes on with the data fields alone.
  try {
    fields = record_set.GetKeyAndDataFields(all_fields);
  } catch (const EPartialKey& error) {
    // Only a statement that must find a row needs the whole key.
    if (type != _stInsert && type != _stRecCount) RaiseError(error.Message());
    fields.DataFieldDescs = record_set.GetDataFieldDescs(all_fields);
  }
  return GenerateSQLforUpdTable(params_info, *table, fields, type, modified_fields_only,
                                param_index);
}

}  // namespace xelvantis
