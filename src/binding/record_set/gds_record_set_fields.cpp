// Builds a record set's fields, and completes them with what the server's description lacks.

#include <algorithm>
#include <set>
#include <typeinfo>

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

  described_names_ = ColumnNames();
  DescribeFields(described_names_);
  if (QueryFieldSources) ReadFieldSources(TableFields());
  if (BooleanDomainFields) DetectBooleanDomains();
  if (DetectComputedColumns) DetectComputedFields();
}

std::vector<TColumnNames> TGDSRecordSet::ColumnNames() {
  TGDSCommand& command = Command();
  std::vector<TColumnNames> names;
  if (IMessageMetadata* metadata = command.GetOutputMetadata()) {
    TGDSConnection& connection = command.Connection();
    names = connection.GDS().OOApi().GetColumnNames(*metadata, connection.UseUnicode());
  }
  const TSQLDA& columns = command.Columns();
  for (auto i = static_cast<int>(names.size()); i < columns.Count(); ++i) {
    names.push_back(columns.Vars(i).Names());
  }
  return names;
}

void TGDSRecordSet::DescribeFields(const std::vector<TColumnNames>& names) {
  TGDSCommand& command = Command();
  reader_state_ = rsStale;
  described_by_client_ = false;
  columns_.Assign(command.Columns());
  const bool has_aliases = command.HasRelationAliases();

  TablesInfo().BeginUpdate();
  const TScopeExit end_update([this] { TablesInfo().EndUpdate(); });
  TablesInfo().SetCaseSensitive(true);
  TLastTable last_table;
  for (int i = 0; i < columns_.Count(); ++i) {
    TSQLVARAccessor& entry = columns_.Vars(i);
    auto field = std::make_unique<TXVCFieldDesc>(RecordSetClass());
    field->SQLVarIndex = i;
    field->FieldNo = static_cast<uint16_t>(Fields().Count() + 1);
    TColumnMapper mapper(*this, *field, entry);
    mapper.Describe(names[i], last_table);
    described_by_client_ |= mapper.AskedTheClient();
    TFieldDesc& added = Fields().Add(std::move(field));
    if (ComplexArrayFields && added.ObjectType()) InitObjectFields(*added.ObjectType(), &added);
  }
  if (has_aliases) return;
  const TSQLInfo& info = command.GetSQLInfo();
  const std::vector<TFromTable>& from = from_tables_.Get(
      std::tuple(command.SQL(), &info), [&] { return ReadFromClauses(command.SQL(), info); });
  AddFromTables(from, info, TablesInfo());
}

TGDSRecordSet::TDescribedColumn::TEntry TGDSRecordSet::EntryOf(const TSQLVARAccessor& entry) {
  return {entry.SqlType(),    entry.IsNullable(),   entry.SqlLen(), entry.SqlScale(),
          entry.SqlSubType(), entry.SqlPrecision(), entry.RelAlias};
}

bool TGDSRecordSet::TDescribedColumn::TEntry::Matches(const TSQLVARAccessor& entry) const {
  return SqlType == entry.SqlType() && Nullable == entry.IsNullable() && SqlLen == entry.SqlLen() &&
         SqlScale == entry.SqlScale() && SqlSubType == entry.SqlSubType() &&
         SqlPrecision == entry.SqlPrecision() && RelAlias == entry.RelAlias;
}

std::optional<TGDSRecordSet::TDescribeSettings> TGDSRecordSet::ReusableSettings() {
  TGDSCommand& command = Command();
  if (!command.GetPrepared() || OnGetCachedFields || HasMapRules() || QueryFieldSources ||
      BooleanDomainFields || DetectComputedColumns) {
    return std::nullopt;
  }
  TGDSConnection& connection = command.Connection();
  const TGDS& gds = connection.GDS();
  return TDescribeSettings{
      .Connection = &connection,
      .GDS = &gds,
      .SQLInfo = &command.GetSQLInfo(),
      .ClientVersion = gds.ClientVersion().Version,
      .ServerGeneration = connection.ServerGeneration(),
      .SQLDialect = connection.SQLDialect(),
      .CharsetId = connection.CharsetId(),
      .DBCharsetId = connection.DBCharsetId(),
      .UseUnicode = connection.UseUnicode(),
      .EnableBCD = connection.EnableBCD,
      .EnableFMTBCD = connection.EnableFMTBCD,
      .ExactNumerics = connection.ExactNumerics,
      .EnableMemos = connection.EnableMemos,
      .TimeZoneObjects = connection.TimeZoneObjects,
      .CommandEnableBCD = command.EnableBCD,
      .CommandEnableFMTBCD = command.EnableFMTBCD,
      .HasRelationAliases = command.HasRelationAliases(),
      .FieldsAsString = FieldsAsString,
      .LongCharsAsStrings = LongCharsAsStrings,
      .InlineStrings = InlineStrings,
      .ComplexArrayFields = ComplexArrayFields,
  };
}

// The fields come back only when everything that describing them reads is as it was last time:
// the prepare's description of every column, byte for byte, its names and table aliases, the
// statement's text, the settings, and no hook, rule, dictionary query or other call to ask.
bool TGDSRecordSet::KeptFieldsFit() {
  const std::optional<TDescribeSettings> settings = ReusableSettings();
  const TKeptFields& kept = *kept_fields_;
  TGDSCommand& command = Command();
  if (!settings || *settings != kept.Settings || command.SQL() != kept.SQL) return false;
  const TSQLDA& described = command.Columns();
  const bool by_metadata = command.GetOutputMetadata() != nullptr;
  if (described.SecondLayout() != kept.SecondLayout || described.Utf8Names() != kept.Utf8Names ||
      by_metadata != kept.ByMetadata ||
      static_cast<size_t>(described.Count()) != kept.Columns.size()) {
    return false;
  }
  // Equal bytes and aliases give equal entries and names; other bytes are compared by what
  // describing the columns reads of them.
  bool same = !by_metadata && std::ranges::equal(described.Bytes(), kept.DescribedBytes);
  for (int i = 0; same && i < described.Count(); ++i) {
    same = described.Vars(i).RelAlias == kept.Columns[i].Described.RelAlias;
  }
  if (same) return true;
  for (int i = 0; i < described.Count(); ++i) {
    const TSQLVARAccessor& entry = described.Vars(i);
    const TDescribedColumn& column = kept.Columns[i];
    if (!column.Described.Matches(entry)) return false;
    // Equal bytes decode to equal names.
    if (!by_metadata && entry.NameBytes() != column.NameBytes) return false;
  }
  if (by_metadata) {
    const std::vector<TColumnNames> names = ColumnNames();
    if (!std::ranges::equal(names, kept.Columns, {}, {}, &TDescribedColumn::Names)) return false;
  }
  return true;
}

bool TGDSRecordSet::RestoreFieldDescs() {
  if (!kept_fields_ || kept_fields_->IsLent || Fields().Count() != 0 || !KeptFieldsFit()) {
    return false;
  }
  TKeptFields& kept = *kept_fields_;
  const TSQLDA& described = Command().Columns();

  // As describing them would leave them: the entries rewritten, the tables, then the fields.
  const bool entries_stayed = columns_.Assign(described);
  for (int i = 0; i < columns_.Count(); ++i) {
    const TDescribedColumn::TEntry& rewritten = kept.Columns[i].Rewritten;
    TSQLVARAccessor& entry = columns_.Vars(i);
    entry.SetSqlType(rewritten.SqlType | (rewritten.Nullable ? kSqlNullable : 0));
    entry.SetSqlLen(rewritten.SqlLen);
    entry.SetSqlScale(rewritten.SqlScale);
    entry.SetSqlSubType(rewritten.SqlSubType);
  }
  TCRTablesInfo& tables = TablesInfo();
  tables.BeginUpdate();
  const TScopeExit end_update([&tables] { tables.EndUpdate(); });
  tables.SetCaseSensitive(true);
  if (kept.TableItems.size() == kept.Tables.size()) {
    for (std::unique_ptr<TCRTableInfo>& table : kept.TableItems) tables.Add(std::move(table));
  } else {
    for (const auto& [name, alias] : kept.Tables) {
      TCRTableInfo& table = tables.Add();
      table.SetTableName(name);
      table.SetTableAlias(alias);
    }
  }
  kept.TableItems.clear();
  kept.TablesAt = tables.Changes();
  LendKeptFields();
  auto table = kept.FieldTables.begin();
  for (const auto& field : Fields()) {
    static_cast<TCRFieldDesc&>(*field).TableInfo = *table < 0 ? nullptr : &tables.GetItem(*table);
    ++table;
  }
  reader_state_ = entries_stayed && reader_ && reader_fields_ == kept.Id ? rsUnaimed : rsStale;
  return true;
}

void TGDSRecordSet::LendKeptFields() {
  TKeptFields& kept = *kept_fields_;
  Fields().Swap(kept.Fields);
  kept.IsLent = true;
  kept.LentAt = Fields().Changes();
}

void TGDSRecordSet::TakeBackKeptFields() {
  TKeptFields& kept = *kept_fields_;
  if (Fields().Changes() != kept.LentAt) {
    kept_fields_.reset();
    return;
  }
  for (const auto& field : Fields()) static_cast<TCRFieldDesc&>(*field).TableInfo = nullptr;
  Fields().Swap(kept.Fields);
  kept.IsLent = false;
}

// Unchanged since they were those of the kept fields, the items are those of their Tables.
void TGDSRecordSet::DropTables(TCRTablesInfo& tables) {
  if (!kept_fields_ || !kept_fields_->IsLent || tables.Changes() != kept_fields_->TablesAt)
      [[unlikely]] {
    return tables.Clear();
  }
  for (int i = 0; i < tables.Count(); ++i) {
    const TCRTableInfo& table = tables.GetItem(i);
    if (typeid(table) != typeid(TCRTableInfo)) [[unlikely]]
      return tables.Clear();
  }
  tables.TakeItems(kept_fields_->TableItems);
}

void TGDSRecordSet::KeepFieldDescs() {
  kept_fields_.reset();
  const std::vector<TColumnNames> names = std::exchange(described_names_, {});
  std::optional<TDescribeSettings> settings = ReusableSettings();
  if (!settings || described_by_client_) return;
  const TSQLDA& described = Command().Columns();
  // A field without an entry of its own, or with a type object, is not kept.
  if (Fields().Count() != described.Count() || columns_.Count() != described.Count()) return;
  for (int i = 0; i < Fields().Count(); ++i) {
    if (Field(i).HasParent() || Field(i).ObjectType() || Field(i).SQLVarIndex != i) return;
  }

  TKeptFields kept;
  kept.Settings = *settings;
  kept.SQL = Command().SQL();
  kept.SecondLayout = described.SecondLayout();
  kept.Utf8Names = described.Utf8Names();
  kept.ByMetadata = Command().GetOutputMetadata() != nullptr;
  if (names.size() != static_cast<size_t>(described.Count())) return;
  kept.DescribedBytes.assign(described.Bytes().begin(), described.Bytes().end());
  for (int i = 0; i < described.Count(); ++i) {
    kept.Columns.push_back({.Described = EntryOf(described.Vars(i)),
                            .NameBytes = std::string(described.Vars(i).NameBytes()),
                            .Names = names[i],
                            .Rewritten = EntryOf(columns_.Vars(i))});
  }
  const TCRTablesInfo& tables = TablesInfo();
  for (int i = 0; i < tables.Count(); ++i) {
    kept.Tables.emplace_back(tables.GetItem(i).GetTableName(), tables.GetItem(i).TableAlias());
  }
  for (int i = 0; i < Fields().Count(); ++i) {
    kept.FieldTables.push_back(Field(i).TableInfo ? tables.IndexOf(Field(i).TableInfo) : -1);
  }
  kept.TablesAt = tables.Changes();
  kept.Id = ++kept_count_;
  kept.IsLent = true;
  kept.LentAt = Fields().Changes();
  kept_fields_ = std::move(kept);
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
