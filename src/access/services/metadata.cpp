/*
 * Serves metadata requests from an in-memory record set, `data_`, whose fields are laid out anew
 * for the kind asked for. `RequestMetaData` closes the last result, attaches the connection and
 * passes the normalized kind to `GetMetaData`, which picks a reader method. The two readers
 * written here lay out the fields, open `data_`, append rows through `data_helper_` and step back
 * before the first row. The tools for copying query rows and building conditions are there for
 * derived classes. `TDataHelper` owns a row's values from `InitRecord` until `AppendRecord` gives
 * them over.
 */
#include "access/services/metadata.h"

#include <algorithm>
#include <utility>

#include "access/messages.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

std::string NormalizeKind(std::string_view kind) { return LowerCase(Trim(kind)); }

}  // namespace

void TDataHelper::AllocBuffer() {
  FreeBuffer();
  buffer_ = data_.AllocRecBuf();
}

void TDataHelper::FreeBuffer() {
  // The values are reached through the buffer, so they go first. Clearing the flag in the same
  // step keeps a second call from freeing them again.
  if (std::exchange(owns_values_, false))
    data_.FreeComplexFields(TRecordRefs(buffer_.data()), /*with_blobs=*/true);
  buffer_.clear();
}

void TDataHelper::EnsureBuffer() {
  // A size that differs means the fields have changed since the buffer was made. A row still owned
  // is dropped as well, so a second `InitRecord` or a `Next` does not leak its values.
  if (owns_values_ || std::ssize(buffer_) != data_.RecordSize() + data_.CalcRecordSize()) {
    AllocBuffer();
  }
}

void TDataHelper::InitRecord() {
  EnsureBuffer();
  data_.InitRecord(buffer_.data());
  // Set before the complex fields are created, so that `FreeBuffer` cleans up if their creation
  // throws.
  owns_values_ = true;
  if (data_.HasComplexFields()) data_.CreateComplexFields(buffer_.data(), /*with_blobs=*/true);
}

void TDataHelper::AppendRecord() {
  Require(owns_values_, "No row has been begun");
  data_.AppendRecord(TRecordRefs(buffer_.data()));
  // The appended row has the values now, and freeing them here would take them from it. If the
  // append throws, the flag stays set and the row is freed later.
  owns_values_ = false;
}

bool TDataHelper::Next() {
  EnsureBuffer();
  data_.GetNextRecord(buffer_.data());
  return !data_.GetEof();
}

Variant TDataHelper::GetFieldValue(int field_no) {
  Require(!buffer_.empty(), "There is no row");
  return data_.GetFieldAsVariant(data_.Fields()[field_no - 1], buffer_.data(),
                                 /*use_rollback=*/false);
}

void TDataHelper::SetFieldValue(int field_no, const Variant& value) {
  Require(owns_values_, "No row has been begun");
  data_.PutFieldAsVariant(data_.Fields()[field_no - 1], buffer_.data(), value,
                          /*exact_value=*/false);
}

// The helpers hold references to `*record_set_` and `data_`, which are declared before them and
// therefore outlive them: a helper's destructor may still free a row through its record set.
TCRMetaData::TCRMetaData(std::unique_ptr<TCRRecordSet> record_set)
    : record_set_(std::move(record_set)), record_set_helper_(*record_set_), data_helper_(data_) {
  data_.AutoInitFields = false;
  record_set_->MapRules().Enabled = false;
  record_set_->SetProp(prFetchAll, true);
  record_set_->SetProp(prInlineStrings, false);
}

TCRMetaData::~TCRMetaData() = default;

TData& TCRMetaData::RequestMetaData(TCRConnection* connection, TCRTransaction* transaction,
                                    std::string_view kind, const TRestrictions& restrictions) {
  // An unfinished row is freed by way of the fields of `data_`, so this comes before they are
  // closed or replaced.
  data_helper_.FreeBuffer();
  data_.Close();
  record_set_->Close();
  record_set_->SetConnection(connection);
  record_set_->SetTransaction(transaction);
  return GetMetaData(NormalizeKind(kind), restrictions);
}

TData& TCRMetaData::GetMetaData(std::string_view kind, const TRestrictions& restrictions) {
  using TReader = TData& (TCRMetaData::*)(const TRestrictions&);
  // Calls through these pointers stay virtual, so a driver's override is the one that runs. Names
  // must be in lower case, since `kind` is compared exactly.
  static constexpr std::pair<std::string_view, TReader> kReaders[] = {
      {"restrictions", &TCRMetaData::GetRestrictions},
      {"tables", &TCRMetaData::GetTables},
      {"columns", &TCRMetaData::GetColumns},
      {"procedures", &TCRMetaData::GetProcedures},
      {"procedureparameters", &TCRMetaData::GetProcedureParameters},
      {"indexes", &TCRMetaData::GetIndexes},
      {"indexcolumns", &TCRMetaData::GetIndexColumns},
      {"constraints", &TCRMetaData::GetConstraints},
      {"constraintcolumns", &TCRMetaData::GetConstraintColumns},
      {"databases", &TCRMetaData::GetDatabases},
      {"datatypes", &TCRMetaData::GetDataTypes},
      {"users", &TCRMetaData::GetUsers},
      {"roles", &TCRMetaData::GetRoles},
      {"userdefinedtypes", &TCRMetaData::GetUserDefinedTypes},
      {"packages", &TCRMetaData::GetPackages},
  };
  if (kind.empty() || kind == "metadatakinds") return GetMetaDataKinds();
  for (const auto& [name, reader] : kReaders) {
    if (name == kind) return (this->*reader)(restrictions);
  }
  RaiseUnsupportedKind();
}

void TCRMetaData::RaiseUnsupportedKind() { throw Exception(kUnsupportedMetaDataKind); }

// `GetMetaData` knows more kinds than these: databases, users and packages, for instance, are
// dispatched but not listed.
std::vector<std::string> TCRMetaData::GetMetaDataKindsList() const {
  return {"MetaDataKinds", "Restrictions",        "Tables",  "Columns",
          "Procedures",    "ProcedureParameters", "Indexes", "IndexColumns",
          "Constraints",   "ConstraintColumns"};
}

// Expects `kind` in lower case. For "columns" it gives TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME and
// COLUMN_NAME; an unknown kind gives an empty list, not an error.
std::vector<std::string> TCRMetaData::GetRestrictionsList(std::string_view kind) const {
  // The three parts of an object's name, then the rest.
  const auto of = [](const std::string& object, std::initializer_list<const char*> rest) {
    std::vector<std::string> names = {object + "_CATALOG", object + "_SCHEMA", object + "_NAME"};
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
  };
  if (kind == "restrictions") return {"METADATA_NAME"};
  if (kind == "tables") return of("TABLE", {"TABLE_TYPE"});
  if (kind == "columns") return of("TABLE", {"COLUMN_NAME"});
  if (kind == "procedures") return of("PROCEDURE", {"PROCEDURE_TYPE"});
  if (kind == "procedureparameters") return of("PROCEDURE", {"PARAMETER_NAME"});
  if (kind == "indexes" || kind == "indexcolumns") return of("TABLE", {"INDEX_NAME"});
  if (kind == "constraints") return of("TABLE", {"CONSTRAINT_NAME", "CONSTRAINT_TYPE"});
  if (kind == "constraintcolumns") return of("TABLE", {"CONSTRAINT_NAME", "COLUMN_NAME"});
  return {};
}

TData& TCRMetaData::GetMetaDataKinds() {
  CreateMetaDataKindsFields();
  data_.Open();
  for (const std::string& kind : GetMetaDataKindsList()) AppendRow({kind});
  data_.SetToBegin();
  return data_;
}

TData& TCRMetaData::GetRestrictions(const TRestrictions& restrictions) {
  std::string wanted = NormalizeKind(GetRestriction(restrictions, "METAINFO_NAME"));
  if (wanted.empty()) wanted = NormalizeKind(GetRestriction(restrictions, "METADATA_NAME"));
  CreateRestrictionsFields();
  data_.Open();
  for (const std::string& kind : wanted.empty() ? GetMetaDataKindsList() : std::vector{wanted}) {
    for (const std::string& name : GetRestrictionsList(NormalizeKind(kind)))
      AppendRow({kind, name});
  }
  data_.SetToBegin();
  return data_;
}

// Fields past the given values stay null. If a value is refused, the row stays in the helper, and
// the next `InitRecord` or `FreeBuffer` drops it.
void TCRMetaData::AppendRow(std::initializer_list<Variant> values) {
  data_helper_.InitRecord();
  int field_no = 0;
  for (const Variant& value : values) data_helper_.SetFieldValue(++field_no, value);
  data_helper_.AppendRecord();
}

void TCRMetaData::SetLayout(const std::vector<TColumn>& columns) {
  // The row buffer goes while the old fields still describe it, and `InitFields` comes last, when
  // all the new fields are known.
  data_helper_.FreeBuffer();
  data_.ClearFields();
  for (const TColumn& column : columns) AddField(column.Name, column.DataType, column.Length);
  data_.InitFields();
}

void TCRMetaData::AddField(std::string_view name, TDataType data_type, uint16_t length) {
  TFieldDesc& field = data_.Fields().Add(record_set_->CreateFieldDesc());
  field.Name = field.ActualName = name;
  field.SetDataType(data_type);
  field.Length = length;
  field.Size = data_.RecordSetClass().GetFieldSize(data_type, length);
  // The count already includes this field, so numbers start at 1, as `TDataHelper` expects.
  field.FieldNo = static_cast<uint16_t>(data_.Fields().Count());
}

// Needs a row read by `record_set_helper_.Next` and one begun by `data_helper_.InitRecord`.
// Sources {3, 1} with targets {1, 2} put query field 3 in field 1 and query field 1 in field 2.
void TCRMetaData::CopyRecord(const std::vector<int>& source_columns,
                             const std::vector<int>& dest_columns) {
  Require(source_columns.size() == dest_columns.size(), "The column lists differ in length");
  for (size_t index = 0; index < source_columns.size(); ++index) {
    data_helper_.SetFieldValue(dest_columns[index],
                               record_set_helper_.GetFieldValue(source_columns[index]));
  }
}

std::string TCRMetaData::GetRestriction(const TRestrictions& restrictions, std::string_view name) {
  // With the equals sign in the search, "TABLE" cannot match "TABLE_NAME=EMP". The first matching
  // line wins, and its value is returned untrimmed.
  const std::string start = std::string(name) + "=";
  for (const std::string& line : restrictions) {
    if (StartsText(line, start)) return line.substr(start.size());
  }
  return {};
}

std::vector<bool> TCRMetaData::ParseRestrictionList(std::string_view text,
                                                    const std::vector<std::string_view>& names) {
  // For names TABLE and VIEW, " view,other" gives {false, true}: an unlisted item is passed over,
  // and so a text of unlisted items alone gives all false.
  std::vector<bool> flags(names.size(), text.empty());
  for (std::string_view item : Split(text, ',')) {
    const auto found = std::find_if(names.begin(), names.end(), [&](std::string_view name) {
      return SameText(name, Trim(item));
    });
    if (found != names.end()) flags[found - names.begin()] = true;
  }
  return flags;
}

void TCRMetaData::AddWhere(std::string& where, std::string_view name, std::string_view value,
                           bool always) {
  // The literal is made from the normalized name, not from the text as given. With `where` at "A =
  // 1", a column B and a stored form X, the result is "A = 1 AND B = 'X'" while `operator_` is
  // "=".
  const std::string stored = record_set_->GetCommand().GetSQLInfo().NormalizeName(
      value, /*quote_names=*/false, /*unquoted=*/true);
  if (stored.empty() && !always) return;
  if (!where.empty()) where += " AND ";
  where += name;
  where += value.empty() ? " IS NULL" : " " + operator_ + " " + TSQLInfo::QuoteString(stored);
}

void TCRMetaData::CreateMetaDataKindsFields() { SetLayout({Kind("METADATA_NAME")}); }

void TCRMetaData::CreateRestrictionsFields() {
  SetLayout({Kind("METADATA_NAME"), Kind("RESTRICTION_NAME")});
}

void TCRMetaData::CreateTablesFields() {
  SetLayout({Name("TABLE_CATALOG"), Name("TABLE_SCHEMA"), Name("TABLE_NAME"), Kind("TABLE_TYPE")});
}

// The order fixes the field numbers that `CopyRecord` takes: COLUMN_NAME is 4, DEFAULT_VALUE 11.
void TCRMetaData::CreateColumnsFields() {
  SetLayout({Name("TABLE_CATALOG"),
             Name("TABLE_SCHEMA"),
             Name("TABLE_NAME"),
             Name("COLUMN_NAME"),
             Number("POSITION"),
             Kind("DATA_TYPE"),
             Number("DATA_LENGTH"),
             Number("DATA_PRECISION"),
             Number("DATA_SCALE"),
             Number("NULLABLE"),
             {"DEFAULT_VALUE", dtTextBlob}});
}

void TCRMetaData::CreateProceduresFields() {
  SetLayout({Name("PROCEDURE_CATALOG"), Name("PROCEDURE_SCHEMA"), Name("PROCEDURE_NAME"),
             Kind("PROCEDURE_TYPE")});
}

void TCRMetaData::CreateProcedureParametersFields() {
  SetLayout({Name("PROCEDURE_CATALOG"),
             Name("PROCEDURE_SCHEMA"),
             Name("PROCEDURE_NAME"),
             Name("PARAMETER_NAME"),
             Number("POSITION"),
             {"DIRECTION", dtString, 10},
             Kind("DATA_TYPE"),
             Number("DATA_LENGTH"),
             Number("DATA_PRECISION"),
             Number("DATA_SCALE")});
}

void TCRMetaData::CreateIndexesFields() {
  SetLayout({Name("TABLE_CATALOG"), Name("TABLE_SCHEMA"), Name("TABLE_NAME"), Name("INDEX_CATALOG"),
             Name("INDEX_SCHEMA"), Name("INDEX_NAME"), Number("UNIQUE")});
}

void TCRMetaData::CreateIndexColumnsFields() {
  SetLayout({Name("TABLE_CATALOG"),
             Name("TABLE_SCHEMA"),
             Name("TABLE_NAME"),
             Name("INDEX_CATALOG"),
             Name("INDEX_SCHEMA"),
             Name("INDEX_NAME"),
             Name("COLUMN_NAME"),
             Number("COLUMN_POSITION"),
             {"SORT_ORDER", dtString, 4}});
}

void TCRMetaData::CreateConstraintsFields() {
  SetLayout({Name("TABLE_CATALOG"), Name("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Name("CONSTRAINT_NAME"), Name("CONSTRAINT_TYPE"), Name("INDEX_CATALOG"),
             Name("INDEX_SCHEMA"), Name("INDEX_NAME")});
}

void TCRMetaData::CreateConstraintColumnsFields() {
  SetLayout({Name("TABLE_CATALOG"), Name("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Name("CONSTRAINT_NAME"), Name("COLUMN_NAME"), Number("COLUMN_POSITION")});
}

void TCRMetaData::CreateDatabasesFields() { SetLayout({Name("DATABASE_NAME")}); }

}  // namespace xelvantis
