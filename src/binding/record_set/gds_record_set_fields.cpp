// Builds a record set's fields, and completes them with what the server's description lacks.

#include <algorithm>
#include <set>

#include "binding/record_set/column_mapper.h"
#include "binding/record_set/gds_record_set.h"
#include "binding/sql/table_scanner.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr char kFieldSourcesQuery[] =
    "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS "
    "WHERE RDB$RELATION_NAME IN (%s)";

constexpr char kComputedFieldsQuery[] =
    "SELECT RELFL.RDB$RELATION_NAME, RELFL.RDB$FIELD_NAME FROM RDB$FIELDS FLD "
    "JOIN RDB$RELATION_FIELDS RELFL ON (RELFL.RDB$FIELD_SOURCE = Fld.RDB$FIELD_NAME) "
    "JOIN RDB$RELATIONS REL ON (REL.RDB$RELATION_NAME = RELFL.RDB$RELATION_NAME) "
    "WHERE (RELFL.RDB$RELATION_NAME IN (%s)) AND (NOT Fld.RDB$COMPUTED_BLR IS NULL) "
    "AND (REL.RDB$VIEW_BLR IS NULL)";

std::string StoredTableName(const TXVCFieldDesc& field) {
  return TSQLInfo::Default().UnQuote(field.TableInfo->GetTableName());
}

// Whether a dictionary row, which begins with a table and a column, is about `field`.
bool IsAbout(const std::vector<Variant>& row, const TXVCFieldDesc& field) {
  return row[1].AsString() == field.ActualName && row[0].AsString() == StoredTableName(field);
}

}  // namespace

void TGDSRecordSet::CreateFieldDescs() {
  TGDSCommand& command = Command();
  const bool was_prepared = command.GetPrepared();
  if (!was_prepared) command.Prepare();
  const TScopeExit restore([&] {
    if (!was_prepared) command.DropStatement();
  });

  DescribeFields();
  if (QueryFieldSources) ReadFieldSources(TableFields());
  if (BooleanDomainFields) DetectBooleanDomains();
  if (DetectComputedColumns) DetectComputedFields();
}

void TGDSRecordSet::DescribeFields() {
  TGDSCommand& command = Command();
  TGDSConnection& connection = command.Connection();
  reader_.reset();
  columns_.Assign(command.Columns());
  std::vector<TColumnNames> full_names;
  if (IMessageMetadata* metadata = command.GetOutputMetadata()) {
    full_names = connection.GDS().OOApi().GetColumnNames(*metadata, connection.UseUnicode());
  }
  const bool has_aliases = command.HasRelationAliases();

  TablesInfo().BeginUpdate();
  const TScopeExit end_update([this] { TablesInfo().EndUpdate(); });
  TablesInfo().SetCaseSensitive(/*value=*/true);
  TLastTable last_table;
  for (int i = 0; i < columns_.Count(); ++i) {
    TSQLVARAccessor& entry = columns_.Vars(i);
    auto field = std::make_unique<TXVCFieldDesc>(RecordSetClass());
    field->SQLVarIndex = i;
    field->FieldNo = static_cast<uint16_t>(Fields().Count() + 1);
    TColumnMapper(*this, *field, entry)
        .Describe(static_cast<size_t>(i) < full_names.size() ? full_names[i] : entry.Names(),
                  last_table);
    TFieldDesc& added = Fields().Add(std::move(field));
    if (ComplexArrayFields && added.ObjectType()) InitObjectFields(*added.ObjectType(), &added);
  }
  if (has_aliases) return;
  const TSQLInfo& info = command.GetSQLInfo();
  const std::vector<TFromTable>& from = from_tables_.Get(
      std::tuple(command.SQL(), &info), [&] { return ReadFromClauses(command.SQL(), info); });
  AddFromTables(from, info, TablesInfo());
}

std::vector<TXVCFieldDesc*> TGDSRecordSet::TableFields() const {
  std::vector<TXVCFieldDesc*> fields;
  for (int i = 0; i < Fields().Count(); ++i) {
    if (!Field(i).HasParent() && Field(i).TableInfo) fields.push_back(&Field(i));
  }
  return fields;
}

TQueryRows TGDSRecordSet::QueryDictionary(std::string_view query,
                                          const std::vector<TXVCFieldDesc*>& fields) {
  if (fields.empty()) return {};
  std::set<std::string> tables;
  for (const TXVCFieldDesc* field : fields) tables.insert(QuotedStr(StoredTableName(*field)));
  return Command().Connection().QueryRows(
      Command().Transaction(),
      Format(query, xelvantis::Join({tables.begin(), tables.end()}, ", ")));
}

void TGDSRecordSet::ReadFieldSources(const std::vector<TXVCFieldDesc*>& fields) {
  for (const std::vector<Variant>& row : QueryDictionary(kFieldSourcesQuery, fields)) {
    for (TXVCFieldDesc* field : fields) {
      if (IsAbout(row, *field)) field->FieldSource = row[2].AsString();
    }
  }
}

void TGDSRecordSet::DetectBooleanDomains() {
  std::vector<TXVCFieldDesc*> fields = TableFields();
  // Without QueryFieldSources only the 16-bit columns are looked up.
  const TDataType widest = QueryFieldSources ? dtInt64 : dtInt16;
  std::erase_if(fields, [&](const TXVCFieldDesc* field) {
    return field->DataType() < dtInt16 || field->DataType() > widest;
  });
  if (!QueryFieldSources) ReadFieldSources(fields);

  for (TXVCFieldDesc* field : fields) {
    if (FindText(field->FieldSource, "BOOLEAN") == std::string_view::npos) continue;
    field->SetSubDataType(field->DataType());
    field->SetDataType(dtBoolean);
    field->Size = RecordSetClass().GetFieldSize(dtBoolean, 0);
  }
}

void TGDSRecordSet::DetectComputedFields() {
  const std::vector<TXVCFieldDesc*> fields = TableFields();
  for (const std::vector<Variant>& row : QueryDictionary(kComputedFieldsQuery, fields)) {
    for (TXVCFieldDesc* field : fields) {
      if (IsAbout(row, *field)) field->ReadOnly = field->IsComputed = true;
    }
  }
}

}  // namespace xelvantis
