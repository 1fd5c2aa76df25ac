/*
 * Turns what a record set's command and tables say into SQL text. Names pass through the command's
 * dialect rules, or through the default ones when there is no record set. Simple statements are
 * returned directly, while a longer one is kept in six part strings, which Clear empties and
 * AssembleSQL joins. The service supplies the text of the query to be counted.
 */
#include "access/sql/sql_generator.h"

#include "access/messages.h"
#include "foundation/lexer/sql_editors.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr std::string_view kMacroMarker = "&";
constexpr bool kOmitComments = false;

}  // namespace

void TSQLGeneratorService::RaiseError(std::string_view message) { throw Exception(message); }

uint8_t* TSQLGeneratorService::GetOldRecBuf() {
  RaiseFunctionNotOverridden("TSQLGeneratorService.GetOldRecBuf");
}

uint8_t* TSQLGeneratorService::GetNewRecBuf() {
  RaiseFunctionNotOverridden("TSQLGeneratorService.GetNewRecBuf");
}

TDASQLGenerator::TDASQLGenerator(TSQLGeneratorServiceClass service_class)
    : service_class_(service_class), service_(service_class()) {}

// The clone has the class that GetGeneratorClass names and a service of its own; only the record
// set is shared.
std::unique_ptr<TSQLGenerator> TDASQLGenerator::CloneGenerator() const {
  auto clone = GetGeneratorClass()(service_class_);
  clone->SetRecordSet(record_set_);
  return clone;
}

TCRRecordSet& TDASQLGenerator::RequireRecordSet() const {
  Require(record_set_ != nullptr, "The SQL generator has no record set");
  return *record_set_;
}

TCRConnection* TDASQLGenerator::GetConnection() const {
  return record_set_ ? record_set_->GetCommand().GetConnection() : nullptr;
}

const TSQLInfo& TDASQLGenerator::GetSQLInfo() const {
  return record_set_ ? record_set_->GetCommand().GetSQLInfo() : TSQLInfo::Default();
}

TSQLParserClass TDASQLGenerator::GetParserClass() const {
  return record_set_ ? record_set_->GetCommand().GetParserClass() : CreateParser<TSQLParser>;
}

bool TDASQLGenerator::GetQuoteNames() const {
  return record_set_ && record_set_->GetCommand().GetProp(prQuoteNames).AsBoolean();
}

// Treats `name` as one identifier, so under the default rules the dot in a.b calls for quotes
// around the whole, where NormalizeTableName keeps two parts.
std::string TDASQLGenerator::QuoteName(std::string_view name) const {
  return GetQuoteNames() ? GetSQLInfo().Quote(name) : GetSQLInfo().QuoteIfNeeded(name);
}

std::string TDASQLGenerator::NormalizeTableName(std::string_view name) const {
  return GetSQLInfo().NormalizeName(name, GetQuoteNames());
}

std::string TDASQLGenerator::GetFieldTableInfoName(const TCRFieldDesc& field) const {
  Require(field.TableInfo != nullptr, "The field has no table");
  return field.TableInfo->GetTableName();
}

std::string TDASQLGenerator::GetActualFieldName(const TCRFieldDesc& field, bool with_table) const {
  std::string column = field.GetActualNameFor(GetSQLInfo(), GetQuoteNames());
  // The record set is required only past the first two tests, so an unqualified name works without
  // one.
  if (!with_table || !field.TableInfo || RequireRecordSet().TablesInfo().Count() == 1)
    return column;
  // A query that gives a table an alias must refer to it by that, so the alias comes first: column
  // id of table orders with alias o gives o.id.
  const std::string& alias = field.TableInfo->TableAlias();
  return NormalizeTableName(alias.empty() ? GetFieldTableInfoName(field) : alias) + "." + column;
}

std::string TDASQLGenerator::MakeFieldAlias(std::string_view text) const {
  return "_" + std::string(text);
}

// Undoes MakeFieldAlias: "_12" gives 12, while "_", "_x" and "_12x" give -1. The digit test also
// turns away a sign, as in "_-5".
int TDASQLGenerator::DecodeFieldIndex(std::string_view alias) const {
  if (alias.size() < 2 || alias.front() != '_' || !IsDigit(alias[1])) return -1;
  return TryStrToInt(alias.substr(1)).value_or(-1);
}

std::string TDASQLGenerator::GetFromClause(std::string_view sql) const {
  // The qualified name is needed, because the member of the same name hides the free function.
  return xelvantis::GetFromClause(sql, GetParserClass(), kOmitComments, kMacroMarker);
}

std::string TDASQLGenerator::GetWhereClause(std::string_view sql) const {
  return xelvantis::GetWhereClause(sql, GetParserClass(), kOmitComments, kMacroMarker);
}

std::string TDASQLGenerator::AddWhere(std::string_view sql, std::string_view condition) const {
  return xelvantis::AddWhere(sql, condition, GetParserClass(), kOmitComments, kMacroMarker);
}

std::string TDASQLGenerator::SetOrderBy(std::string_view sql, std::string_view fields) const {
  return xelvantis::SetOrderBy(sql, fields, GetParserClass());
}

std::string TDASQLGenerator::GenerateTableSQL(std::string_view table_name,
                                              std::string_view order_fields) {
  std::string sql = "SELECT * FROM " + NormalizeTableName(table_name) + "\n";
  if (!Trim(order_fields).empty()) sql += Format("ORDER BY %s\n", Trim(order_fields));
  return sql;
}

std::string TDASQLGenerator::GenerateRecCountSQL(bool use_sql) {
  const std::string sql = use_sql ? service_->GetSQL() : service_->GetFinalSQL();
  // Checked before Clear, so an empty query leaves the parts of the previous statement alone.
  if (sql.empty()) RaiseError(kEmptySQLStatement);
  Clear();
  header_ = "SELECT COUNT(*) FROM (" + sql + ")";
  return header_;
}

std::string TDASQLGenerator::GenerateSelectValuesSQL(std::string_view values) {
  return "SELECT " + std::string(values);
}

std::string TDASQLGenerator::GenerateEmptyTableSQL(std::string_view table_name) {
  return "DELETE FROM " + NormalizeTableName(table_name);
}

// The record buffers are forgotten with the text, so that pointers to one record do not carry over
// into the next statement.
void TDASQLGenerator::Clear() {
  for (std::string* part :
       {&header_, &fields_part_, &middle_part_, &values_part_, &condition_part_, &footer_part_}) {
    part->clear();
  }
  old_rec_buf_ = nullptr;
  new_rec_buf_ = nullptr;
}

std::string TDASQLGenerator::AssembleSQL() const {
  // Nothing is put between the parts, so each must bring its own blanks and line ends.
  return header_ + fields_part_ + middle_part_ + values_part_ + condition_part_ + footer_part_;
}

void TDASQLGenerator::RaiseError(std::string_view message) const {
  // The service's method is virtual and an override may return. This function is declared
  // noreturn, so running off its end would be undefined behaviour.
  service_->RaiseError(message);
  throw Exception(message);  // Half a statement must never be returned.
}

}  // namespace xelvantis
