#include "binding/services/gds_metadata.h"

#include <algorithm>
#include <memory>

#include "binding/record_set/gds_record_set.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using TColumn = TCRMetaData::TColumn;

constexpr char kTablesSQL[] =
    "SELECT RDB$RELATION_NAME, RDB$VIEW_BLR, RDB$SYSTEM_FLAG, RDB$DESCRIPTION "
    "FROM RDB$RELATIONS %s ORDER BY RDB$RELATION_NAME";

constexpr char kColumnsSQL[] =
    "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, "
    "F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, "
    "CASE WHEN F.RDB$NULL_FLAG = 1 THEN 1 ELSE RF.RDB$NULL_FLAG END, "
    "CASE WHEN RF.RDB$DEFAULT_SOURCE IS NOT NULL THEN RF.RDB$DEFAULT_SOURCE "
    "ELSE F.RDB$DEFAULT_SOURCE END, CASE WHEN RF.RDB$DESCRIPTION IS NOT NULL "
    "THEN RF.RDB$DESCRIPTION ELSE F.RDB$DESCRIPTION END FROM RDB$RELATION_FIELDS RF "
    "INNER JOIN RDB$FIELDS F ON (RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME) %s "
    "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION";

constexpr char kProceduresSQL[] =
    "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_INPUTS, RDB$PROCEDURE_OUTPUTS "
    "FROM RDB$PROCEDURES %s ORDER BY RDB$PROCEDURE_NAME";

constexpr char kRoutinesSQL[] =
    "SELECT P.RDB$PACKAGE_NAME, P.RDB$PROCEDURE_NAME PROC_NAME, "
    "p.RDB$PROCEDURE_INPUTS AS INPUT_COUNT, p.RDB$PROCEDURE_OUTPUTS AS OUTPUT_COUNT, "
    "'PROCEDURE' AS OBJ_TYPE FROM RDB$PROCEDURES P  %0:s UNION ALL "
    "SELECT F.RDB$PACKAGE_NAME, F.RDB$FUNCTION_NAME PROC_NAME, "
    "SUM( CASE WHEN A.RDB$ARGUMENT_POSITION > 0 THEN 1 ELSE 0 END ) AS INPUT_COUNT, "
    "1 AS OUTPUT_COUNT, 'FUNCTION' AS OBJ_TYPE FROM RDB$FUNCTIONS F "
    "LEFT JOIN RDB$FUNCTION_ARGUMENTS A ON A.RDB$FUNCTION_NAME = F.RDB$FUNCTION_NAME "
    "AND COALESCE(A.RDB$PACKAGE_NAME, '') = COALESCE(F.RDB$PACKAGE_NAME, '')  %1:s "
    "GROUP BY F.RDB$PACKAGE_NAME, F.RDB$FUNCTION_NAME, F.RDB$RETURN_ARGUMENT ORDER BY 1, 2 ";

constexpr char kProcedureParametersSQL[] =
    "SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_NUMBER, "
    "P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, "
    "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE FROM RDB$PROCEDURE_PARAMETERS P "
    "INNER JOIN RDB$FIELDS F ON (P.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME) %s "
    "ORDER BY P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER";

constexpr char kArgumentName[] =
    "CASE WHEN FA.RDB$ARGUMENT_POSITION = 0 THEN 'Result' ELSE FA.RDB$ARGUMENT_NAME END";

// The third place takes kArgumentName.
constexpr char kRoutineParametersSQL[] =
    "SELECT PP.RDB$PACKAGE_NAME, PP.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME  AS PPARAM_NAME, "
    "PP.RDB$PARAMETER_NUMBER AS PARAM_POSITION, PP.RDB$PARAMETER_TYPE AS PARAM_TYPE, "
    "FP.RDB$FIELD_TYPE, FP.RDB$FIELD_SUB_TYPE, FP.RDB$FIELD_LENGTH, FP.RDB$FIELD_PRECISION, "
    "FP.RDB$FIELD_SCALE FROM RDB$PROCEDURE_PARAMETERS PP "
    "INNER JOIN RDB$FIELDS FP ON (PP.RDB$FIELD_SOURCE = FP.RDB$FIELD_NAME)  %0:s UNION ALL "
    "SELECT FA.RDB$PACKAGE_NAME, FA.RDB$FUNCTION_NAME, %2:s AS FPARAM_NAME, "
    "FA.RDB$ARGUMENT_POSITION + 1 AS PARAM_POSITION, "
    "CASE WHEN FA.RDB$ARGUMENT_POSITION = 0 THEN 1 ELSE 0 END AS PARAM_TYPE, FF.RDB$FIELD_TYPE, "
    "FF.RDB$FIELD_SUB_TYPE, FF.RDB$FIELD_LENGTH, FF.RDB$FIELD_PRECISION, FF.RDB$FIELD_SCALE "
    "FROM RDB$FUNCTION_ARGUMENTS FA "
    "INNER JOIN RDB$FIELDS FF ON (FA.RDB$FIELD_SOURCE = FF.RDB$FIELD_NAME)  %1:s ORDER BY 2, 5, 4";

constexpr char kIndexesSQL[] =
    "SELECT RDB$RELATION_NAME, RDB$INDEX_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE "
    "FROM RDB$INDICES %s ORDER BY RDB$RELATION_NAME, RDB$INDEX_NAME";

constexpr char kIndexColumnsSQL[] =
    "SELECT I.RDB$RELATION_NAME TABLE_NAME, I.RDB$INDEX_NAME INDEX_NAME, "
    "S.RDB$FIELD_NAME COLUMN_NAME, S.RDB$FIELD_POSITION COLUMN_POSITION, I.RDB$INDEX_TYPE "
    "FROM RDB$INDICES I INNER JOIN RDB$INDEX_SEGMENTS S ON (I.RDB$INDEX_NAME = S.RDB$INDEX_NAME) "
    "%s ORDER BY S.RDB$INDEX_NAME, S.RDB$FIELD_POSITION";

constexpr char kConstraintsSQL[] =
    "SELECT RDB$RELATION_NAME, RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, RDB$INDEX_NAME "
    "FROM RDB$RELATION_CONSTRAINTS %s ORDER BY RDB$RELATION_NAME, RDB$CONSTRAINT_NAME";

constexpr char kConstraintColumnsSQL[] =
    "SELECT I.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_NAME AS COLUMN_NAME, "
    "(S.RDB$FIELD_POSITION + 1) AS COLUMN_POSITION FROM RDB$INDEX_SEGMENTS S "
    "INNER JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
    "INNER JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = S.RDB$INDEX_NAME %s "
    "ORDER BY S.RDB$FIELD_POSITION ";

constexpr char kRolesSQL[] =
    "SELECT RDB$ROLE_NAME ROLE_NAME FROM RDB$ROLES %s ORDER BY RDB$ROLE_NAME";

constexpr char kGeneratorsSQL[] =
    "SELECT RDB$GENERATOR_NAME GENERATOR_NAME FROM RDB$GENERATORS %s ORDER BY RDB$GENERATOR_NAME";

constexpr int kFirstVersionWithPackages = 3;
constexpr uint16_t kTableTypeLength = 20;
constexpr uint16_t kDirectionLength = 10;
constexpr TColumn kSortOrder = {"SORT_ORDER", dtString, 4};

// The server has neither catalogs nor schemas, so their columns stay null.
TColumn Absent(std::string_view name) { return {name, dtString, 0}; }
TColumn Memo(std::string_view name) { return {name, dtTextBlob}; }

std::unique_ptr<TCRRecordSet> CreateRecordSet() {
  auto record_set = std::make_unique<TClosing<TGDSRecordSet>>();
  record_set->AutoUnprepare = true;
  record_set->DetectComputedColumns = false;
  record_set->SetTrimFixedChar(true);
  return record_set;
}

std::string Where(const std::string& condition) {
  return condition.empty() ? condition : "WHERE " + condition;
}

void And(std::string& condition, std::string_view more) {
  if (!condition.empty()) condition += " AND ";
  condition += more;
}

std::string TableTypeCondition(bool tables, bool views, bool system_tables) {
  std::string condition;
  if (!tables) And(condition, "NOT (RDB$VIEW_BLR IS NULL)");
  if (!views) And(condition, "RDB$VIEW_BLR IS NULL");
  And(condition, "RDB$SYSTEM_FLAG = 0");
  if (system_tables) condition += " OR RDB$SYSTEM_FLAG <> 0";
  return condition;
}

// `named` follows the order of the stored codes, and ends with "UNKNOWN": every other code.
std::string ConstraintTypeCondition(const std::vector<bool>& named) {
  static constexpr const char* kStoredCodes[] = {"'CHECK', 'PCHECK', 'NOT NULL'", "'PRIMARY KEY'",
                                                 "'UNIQUE'", "'FOREIGN KEY'"};
  const bool unknown = named.back();
  std::vector<std::string> codes;
  for (size_t i = 0; i < std::size(kStoredCodes); ++i) {
    if (named[i] != unknown) codes.emplace_back(kStoredCodes[i]);
  }
  if (codes.empty()) return unknown ? "" : "0 = 1";
  return Format("%sRDB$CONSTRAINT_TYPE IN (%s)", unknown ? "NOT " : "", Join(codes, ", "));
}

std::string ConstraintType(const std::string& stored) {
  if (stored == "PRIMARY KEY" || stored == "FOREIGN KEY" || stored == "UNIQUE") return stored;
  return stored == "CHECK" || stored == "PCHECK" || stored == "NOT NULL" ? "CHECK" : "UNKNOWN";
}

Variant DefaultValue(const Variant& source) {
  constexpr std::string_view kKeyword = "DEFAULT ";
  const std::string text = source.AsString();
  const size_t position = FindText(text, kKeyword);
  return position == std::string::npos ? source : text.substr(position + kKeyword.size());
}

const char* SortOrder(int index_type) { return index_type == 1 ? "DESC" : "ASC"; }

}  // namespace

TGDSMetaData::TGDSMetaData() : TCRMetaData(CreateRecordSet()) {}

TData& TGDSMetaData::GetMetaData(std::string_view kind, const TRestrictions& restrictions) {
  if (kind == "generators") return GetGenerators(restrictions);
  return TCRMetaData::GetMetaData(kind, restrictions);
}

std::vector<std::string> TGDSMetaData::GetMetaDataKindsList() const {
  std::vector<std::string> kinds = TCRMetaData::GetMetaDataKindsList();
  kinds.insert(kinds.end(), {"Roles", "Generators"});
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

std::vector<std::string> TGDSMetaData::GetRestrictionsList(std::string_view kind) const {
  if (kind == "roles") return {"ROLE_NAME"};
  if (kind == "generators") return {"GENERATOR_NAME"};
  return TCRMetaData::GetRestrictionsList(kind);
}

std::string TGDSMetaData::Restriction(const TRestrictions& restrictions, std::string_view name) {
  return std::string(Trim(GetRestriction(restrictions, name)));
}

std::string TGDSMetaData::Condition(const TRestrictions& restrictions,
                                    std::initializer_list<TFilter> filters) {
  std::string condition;
  for (const TFilter& filter : filters) {
    AddWhere(condition, filter.Column, Restriction(restrictions, filter.Restriction));
  }
  return condition;
}

void TGDSMetaData::KeepRoutineType(const TRestrictions& restrictions, std::string& procedures,
                                   std::string& functions) {
  const std::vector<bool> named =
      ParseRestrictionList(Restriction(restrictions, "PROCEDURE_TYPE"), {"PROCEDURE", "FUNCTION"});
  if (named[0] != named[1]) (named[0] ? functions : procedures) = "1 = 0";
}

bool TGDSMetaData::HasPackages() const {
  const auto& command = static_cast<TGDSCommand&>(record_set_->GetCommand());
  return command.Connection().IsFirebirdServerAtLeast(kFirstVersionWithPackages);
}

TData& TGDSMetaData::OpenQuery(const std::string& sql) {
  record_set_->SetSQL(sql);
  record_set_->Open();
  return *record_set_;
}

TData& TGDSMetaData::CopyQuery(const std::string& sql, const std::function<void()>& copy_row) {
  OpenQuery(sql);
  data_.Open();
  while (record_set_helper_.Next()) {
    data_helper_.InitRecord();
    copy_row();
    data_helper_.AppendRecord();
  }
  record_set_->Close();
  data_.SetToBegin();
  return data_;
}

int TGDSMetaData::SourceNumber(int column) {
  const Variant value = Source(column);
  return value.IsNull() ? 0 : value.AsInteger();
}

void TGDSMetaData::Put(std::string_view field_name, const Variant& value) {
  data_helper_.SetFieldValue(data_.FieldByName(field_name).FieldNo, value);
}

void TGDSMetaData::Copy(int first_column, std::initializer_list<std::string_view> field_names) {
  for (std::string_view name : field_names) Put(name, Source(first_column++));
}

void TGDSMetaData::CreateTablesFields() {
  SetLayout({Absent("TABLE_CATALOG"),
             Absent("TABLE_SCHEMA"),
             Name("TABLE_NAME"),
             {"TABLE_TYPE", dtString, kTableTypeLength},
             Memo("DESCRIPTION")});
}

TData& TGDSMetaData::GetTables(const TRestrictions& restrictions) {
  std::string condition = Condition(restrictions, {{"RDB$RELATION_NAME", "TABLE_NAME"}});
  std::string types = Restriction(restrictions, "TABLE_TYPE");
  if (types.empty() && SameText(Restriction(restrictions, "SCOPE"), "LOCAL")) types = "TABLE, VIEW";
  if (!types.empty()) {
    const std::vector<bool> named = ParseRestrictionList(types, {"TABLE", "VIEW", "SYSTEM TABLE"});
    And(condition, "(" + TableTypeCondition(named[0], named[1], named[2]) + ")");
  }
  CreateTablesFields();
  return CopyQuery(Format(kTablesSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME"});
    const char* own_type = Source(2).IsNull() ? "TABLE" : "VIEW";
    Put("TABLE_TYPE", SourceNumber(3) == 1 ? "SYSTEM TABLE" : own_type);
    Copy(4, {"DESCRIPTION"});
  });
}

void TGDSMetaData::CreateColumnsFields() {
  SetLayout({Absent("TABLE_CATALOG"), Absent("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Name("COLUMN_NAME"), Number("POSITION"), Number("DATA_TYPE"), Number("DATA_SUBTYPE"),
             Number("DATA_LENGTH"), Number("DATA_PRECISION"), Number("DATA_SCALE"),
             Number("NULLABLE"), Memo("DEFAULT_VALUE"), Memo("DESCRIPTION")});
}

TData& TGDSMetaData::GetColumns(const TRestrictions& restrictions) {
  const std::string condition = Condition(
      restrictions, {{"RF.RDB$RELATION_NAME", "TABLE_NAME"}, {"RF.RDB$FIELD_NAME", "COLUMN_NAME"}});
  CreateColumnsFields();
  return CopyQuery(Format(kColumnsSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME", "COLUMN_NAME", "POSITION", "DATA_TYPE", "DATA_SUBTYPE", "DATA_LENGTH",
             "DATA_PRECISION", "DATA_SCALE"});
    Put("NULLABLE", SourceNumber(9) == 0 ? 1 : 0);
    Put("DEFAULT_VALUE", DefaultValue(Source(10)));
    Copy(11, {"DESCRIPTION"});
  });
}

void TGDSMetaData::SetRoutineLayout(std::initializer_list<TColumn> rest) {
  std::vector<TColumn> columns = {Absent("PROCEDURE_CATALOG"), Absent("PROCEDURE_SCHEMA")};
  if (HasPackages()) columns.push_back(Name("PROCEDURE_PACKAGE"));
  columns.push_back(Name("PROCEDURE_NAME"));
  columns.insert(columns.end(), rest);
  SetLayout(columns);
}

void TGDSMetaData::CreateProceduresFields() {
  SetRoutineLayout({Name("PROCEDURE_TYPE"), Number("IN_PARAMETERS"), Number("OUT_PARAMETERS")});
}

TData& TGDSMetaData::GetProcedures(const TRestrictions& restrictions) {
  CreateProceduresFields();
  const auto copy_from = [this](int column) {
    Copy(column, {"PROCEDURE_NAME"});
    Put("IN_PARAMETERS", SourceNumber(column + 1));
    Put("OUT_PARAMETERS", SourceNumber(column + 2));
  };
  if (!HasPackages()) {
    const std::string condition =
        Condition(restrictions, {{"RDB$PROCEDURE_NAME", "PROCEDURE_NAME"}});
    return CopyQuery(Format(kProceduresSQL, Where(condition)), [&] {
      copy_from(1);
      Put("PROCEDURE_TYPE", "PROCEDURE");
    });
  }

  std::string procedures = Condition(restrictions, {{"P.RDB$PROCEDURE_NAME", "PROCEDURE_NAME"},
                                                    {"P.RDB$PACKAGE_NAME", "PROCEDURE_PACKAGE"}});
  std::string functions = Condition(restrictions, {{"F.RDB$FUNCTION_NAME", "PROCEDURE_NAME"},
                                                   {"F.RDB$PACKAGE_NAME", "PROCEDURE_PACKAGE"}});
  KeepRoutineType(restrictions, procedures, functions);
  return CopyQuery(Format(kRoutinesSQL, Where(procedures), Where(functions)), [&] {
    Copy(1, {"PROCEDURE_PACKAGE"});
    copy_from(2);
    Copy(5, {"PROCEDURE_TYPE"});
  });
}

void TGDSMetaData::CreateProcedureParametersFields() {
  SetRoutineLayout({Name("PARAMETER_NAME"),
                    Number("POSITION"),
                    {"DIRECTION", dtString, kDirectionLength},
                    Number("DATA_TYPE"),
                    Number("DATA_SUBTYPE"),
                    Number("DATA_LENGTH"),
                    Number("DATA_PRECISION"),
                    Number("DATA_SCALE")});
}

TData& TGDSMetaData::GetProcedureParameters(const TRestrictions& restrictions) {
  CreateProcedureParametersFields();
  const auto copy_from = [this](int column) {
    Copy(column, {"PROCEDURE_NAME", "PARAMETER_NAME", "POSITION"});
    Put("DIRECTION", SourceNumber(column + 3) == 0 ? "IN" : "OUT");
    Copy(column + 4, {"DATA_TYPE", "DATA_SUBTYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE"});
  };
  // The list of restrictions names the longer spelling.
  const std::string_view parameter =
      Restriction(restrictions, "PARAM_NAME").empty() ? "PARAMETER_NAME" : "PARAM_NAME";
  if (!HasPackages()) {
    const std::string condition = Condition(
        restrictions,
        {{"P.RDB$PROCEDURE_NAME", "PROCEDURE_NAME"}, {"P.RDB$PARAMETER_NAME", parameter}});
    return CopyQuery(Format(kProcedureParametersSQL, Where(condition)), [&] { copy_from(1); });
  }

  std::string procedures = Condition(restrictions, {{"PP.RDB$PROCEDURE_NAME", "PROCEDURE_NAME"},
                                                    {"PP.RDB$PARAMETER_NAME", parameter},
                                                    {"PP.RDB$PACKAGE_NAME", "PROCEDURE_PACKAGE"}});
  std::string functions = Condition(restrictions, {{"FA.RDB$FUNCTION_NAME", "PROCEDURE_NAME"},
                                                   {kArgumentName, parameter},
                                                   {"FA.RDB$PACKAGE_NAME", "PROCEDURE_PACKAGE"}});
  KeepRoutineType(restrictions, procedures, functions);
  return CopyQuery(
      Format(kRoutineParametersSQL, Where(procedures), Where(functions), kArgumentName), [&] {
        Copy(1, {"PROCEDURE_PACKAGE"});
        copy_from(2);
      });
}

void TGDSMetaData::CreateIndexesFields() {
  SetLayout({Absent("TABLE_CATALOG"), Absent("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Absent("INDEX_CATALOG"), Absent("INDEX_SCHEMA"), Name("INDEX_NAME"), Number("UNIQUE"),
             kSortOrder});
}

TData& TGDSMetaData::GetIndexes(const TRestrictions& restrictions) {
  const std::string condition = Condition(
      restrictions, {{"RDB$RELATION_NAME", "TABLE_NAME"}, {"RDB$INDEX_NAME", "INDEX_NAME"}});
  CreateIndexesFields();
  return CopyQuery(Format(kIndexesSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME", "INDEX_NAME"});
    Put("UNIQUE", SourceNumber(3) == 1 ? 1 : 0);
    Put("SORT_ORDER", SortOrder(SourceNumber(4)));
  });
}

void TGDSMetaData::CreateIndexColumnsFields() {
  SetLayout({Absent("TABLE_CATALOG"), Absent("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Absent("INDEX_CATALOG"), Absent("INDEX_SCHEMA"), Name("INDEX_NAME"),
             Name("COLUMN_NAME"), Number("COLUMN_POSITION"), kSortOrder});
}

TData& TGDSMetaData::GetIndexColumns(const TRestrictions& restrictions) {
  std::string condition = Condition(
      restrictions, {{"I.RDB$RELATION_NAME", "TABLE_NAME"}, {"I.RDB$INDEX_NAME", "INDEX_NAME"}});
  const std::string unique = Restriction(restrictions, "UNIQUE");
  if (unique == "0" || unique == "1") And(condition, "COALESCE(I.RDB$UNIQUE_FLAG, 0) = " + unique);
  CreateIndexColumnsFields();
  return CopyQuery(Format(kIndexColumnsSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME", "INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION"});
    Put("SORT_ORDER", SortOrder(SourceNumber(5)));
  });
}

void TGDSMetaData::CreateConstraintsFields() {
  SetLayout({Absent("TABLE_CATALOG"), Absent("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Name("CONSTRAINT_NAME"), Name("CONSTRAINT_TYPE"), Absent("INDEX_CATALOG"),
             Absent("INDEX_SCHEMA"), Name("INDEX_NAME")});
}

TData& TGDSMetaData::GetConstraints(const TRestrictions& restrictions) {
  std::string condition = Condition(restrictions, {{"RDB$RELATION_NAME", "TABLE_NAME"},
                                                   {"RDB$CONSTRAINT_NAME", "CONSTRAINT_NAME"}});
  const std::string by_type = ConstraintTypeCondition(
      ParseRestrictionList(Restriction(restrictions, "CONSTRAINT_TYPE"),
                           {"CHECK", "PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "UNKNOWN"}));
  if (!by_type.empty()) And(condition, by_type);
  CreateConstraintsFields();
  return CopyQuery(Format(kConstraintsSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME", "CONSTRAINT_NAME"});
    Put("CONSTRAINT_TYPE", ConstraintType(Source(3).AsString()));
    Copy(4, {"INDEX_NAME"});
  });
}

void TGDSMetaData::CreateConstraintColumnsFields() {
  SetLayout({Absent("TABLE_CATALOG"), Absent("TABLE_SCHEMA"), Name("TABLE_NAME"),
             Name("CONSTRAINT_NAME"), Name("COLUMN_NAME"), Number("COLUMN_POSITION")});
}

TData& TGDSMetaData::GetConstraintColumns(const TRestrictions& restrictions) {
  const std::string condition =
      Condition(restrictions, {{"I.RDB$RELATION_NAME", "TABLE_NAME"},
                               {"RC.RDB$CONSTRAINT_NAME", "CONSTRAINT_NAME"},
                               {"S.RDB$FIELD_NAME", "COLUMN_NAME"}});
  CreateConstraintColumnsFields();
  return CopyQuery(Format(kConstraintColumnsSQL, Where(condition)), [this] {
    Copy(1, {"TABLE_NAME", "CONSTRAINT_NAME", "COLUMN_NAME", "COLUMN_POSITION"});
  });
}

TData& TGDSMetaData::GetRoles(const TRestrictions& restrictions) {
  return OpenQuery(
      Format(kRolesSQL, Where(Condition(restrictions, {{"RDB$ROLE_NAME", "ROLE_NAME"}}))));
}

TData& TGDSMetaData::GetGenerators(const TRestrictions& restrictions) {
  std::string condition = Condition(restrictions, {{"RDB$GENERATOR_NAME", "GENERATOR_NAME"}});
  if (SameText(Restriction(restrictions, "SCOPE"), "LOCAL")) And(condition, "RDB$SYSTEM_FLAG = 0");
  return OpenQuery(Format(kGeneratorsSQL, Where(condition)));
}

}  // namespace xelvantis
