#include "binding/sql/xvc_sql_generator.h"

#include <algorithm>

#include "binding/array/xvc_array.h"
#include "binding/connection/gds_connection.h"
#include "binding/messages.h"
#include "binding/record_set/xvc_field_desc.h"
#include "binding/sql/xvc_parser.h"
#include "foundation/lexer/select_statement.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr std::string_view kAliasPrefix = "XVC$";

// The update command is told that a statement with RETURNING gives values back, as a select does.
constexpr TParsedSQLType kReturningStatement = qtSelect;

// A query from its main SELECT on, with the places of the clauses that follow its conditions.
class TQueryTail : public TSelectStatement {
 public:
  explicit TQueryTail(std::string_view sql)
      : TSelectStatement(sql, CreateParser<TXVCParser>, /*omit_comments=*/true),
        From(Find(0, lxFROM)),
        Lock(Find(From, [](int code) { return code == lxFOR || code == lxWITH; })),
        Limit(std::min(Lock, Find(From, IsLimit))),
        Order(std::min(Limit, Find(From, lxORDER))) {}

  bool IsQuery() const { return From < Count(); }
  // Where the text before token `index` ends.
  size_t EndBefore(size_t index) const { return (*this)[index - 1].End; }

  bool HasMarker(size_t first, size_t end) const {
    for (size_t i = first; i < end; ++i) {
      if ((*this)[i].Code == lxColon || (*this)[i].Code == lxQuestion) return true;
    }
    return false;
  }

  // The token after the value that starts at `first`: a word, a named marker or brackets.
  size_t SkipValue(size_t first) const {
    if ((*this)[first].Code == lxColon) return first + 2;
    size_t next = first + 1;
    for (int depth = (*this)[first].Code == lxLeftBracket ? 1 : 0; depth > 0 && next < Count();
         ++next) {
      depth += ((*this)[next].Code == lxLeftBracket) - ((*this)[next].Code == lxRightBracket);
    }
    return next;
  }

  // Token indexes, in ascending order from From to Count(). A missing clause is an empty one.
  const size_t From;
  const size_t Lock;   // FOR UPDATE, WITH LOCK.
  const size_t Limit;  // ROWS, OFFSET, FETCH.
  const size_t Order;

 private:
  static bool IsLimit(int code) { return code == lxROWS || code == lxOFFSET || code == lxFETCH; }
};

// Names for the columns of a derived table, which may have no names, or the same, in the query.
std::string ColumnList(const TCRRecordSet* record_set) {
  if (!record_set) return {};
  std::vector<std::string> names;
  for (const auto& field : record_set->Fields()) {
    const auto* column = dynamic_cast<const TXVCFieldDesc*>(field.get());
    if (column && column->SQLVarIndex >= 0) names.push_back(Format("C%d", names.size()));
  }
  return names.empty() ? std::string() : " (" + Join(names, ", ") + ')';
}

// Without derived tables the select list gives way to COUNT(*). That counts the rows of the query
// only when they are the rows of its tables, so a query that groups, joins results, limits them,
// begins with a WITH list or must keep its order gets no count, nor one whose select list holds
// brackets (an aggregate may make one row of many) or parameters (they are bound by position).
std::string CountInPlace(std::string_view sql, const TQueryTail& query, bool keeps_order) {
  if (!Trim(sql.substr(0, query[0].Begin)).empty() || query.Limit != query.Lock) return {};
  if (keeps_order && query.Order != query.Limit) return {};
  if (query.Find(query.From, [](int code) {
        return code == lxGROUP || code == lxHAVING || code == lxUNION;
      }) != query.Count()) {
    return {};
  }
  if (query[1].Code == lxDISTINCT || query[1].Code == lxFIRST || SameText(query.Text(1), "SKIP")) {
    return {};
  }
  for (size_t i = 1; i < query.From; ++i) {
    const int code = query[i].Code;
    if (code == lxLeftBracket || code == lxColon || code == lxQuestion) return {};
  }
  const size_t list_end = query.EndBefore(query.From);
  return std::string(sql.substr(0, query[0].End)) + " COUNT(*)" +
         std::string(sql.substr(list_end, query.EndBefore(query.Order) - list_end));
}

}  // namespace

TDASQLGeneratorClass TCustomXVCSQLGenerator::GetGeneratorClass() const {
  return ClassOf<TCustomXVCSQLGenerator>;
}

TGDSConnection* TCustomXVCSQLGenerator::Connection() const {
  return static_cast<TGDSConnection*>(GetConnection());
}

bool TCustomXVCSQLGenerator::IsFirebirdAtLeast(int major, int minor) const {
  TGDSConnection* connection = Connection();
  return connection && connection->IsFirebirdServer() &&
         std::pair(connection->GetServerMajorVersion(), connection->GetServerMinorVersion()) >=
             std::pair(major, minor);
}

std::string TCustomXVCSQLGenerator::NormalizeName(std::string_view name) const {
  if (Connection() && Connection()->SQLDialect() == 3) return NormalizeTableName(name);
  // The other dialects have no quoted names, so a name that would need them could change the
  // statement.
  std::string upper = UpperCase(name);
  if (GetSQLInfo().QuotesNeeded(upper)) throw Exception(Format(SNameNeedsQuotes, name));
  return upper;
}

std::string TCustomXVCSQLGenerator::QuotedTableName() const {
  return NormalizeTableName(table_info_->GetTableName());
}

std::string TCustomXVCSQLGenerator::GenerateTableSQL(std::string_view table_name,
                                                     std::string_view order_fields) {
  std::string sql = "SELECT * FROM " + NormalizeName(table_name) + '\r';
  if (!order_fields.empty()) sql += "ORDER BY " + ReplaceAll(order_fields, ";", ",");
  return sql + '\r';
}

std::string TCustomXVCSQLGenerator::GenerateSelectValuesSQL(std::string_view values) {
  return Format("SELECT %s FROM RDB$DATABASE", values);
}

bool TCustomXVCSQLGenerator::HasPlanOrder(std::string_view sql) {
  TXVCParser parser(sql);
  parser.OmitComment = true;
  bool in_plan = false;
  int depth = 0;
  for (int code = parser.GetNextCode(); code != lcEnd && code != lxSemicolon;
       code = parser.GetNextCode()) {
    in_plan = in_plan || code == lxPLAN;
    if (!in_plan) continue;
    if (code == lxORDER && depth > 0) return true;
    if (code == lxLeftBracket) ++depth;
    if (code == lxRightBracket && --depth == 0) in_plan = false;
  }
  return false;
}

std::string TCustomXVCSQLGenerator::GenerateRecCountSQL(bool use_sql) {
  Clear();
  const std::string sql = use_sql ? Service().GetSQL() : Service().GetFinalSQL();
  const TQueryTail query(sql);
  if (!query.IsQuery()) return {};

  // Counting needs no order, but parameters are bound by position and must all stay.
  const bool keeps_order = HasPlanOrder(sql) || query.HasMarker(query.Order, query.Limit);
  if (!IsFirebirdAtLeast(2)) return header_ = CountInPlace(sql, query, keeps_order);
  const size_t limit_begin = query.EndBefore(query.Limit);
  header_ = Format("SELECT COUNT(*) FROM (\r%s%s\r) q%s",
                   sql.substr(0, keeps_order ? limit_begin : query.EndBefore(query.Order)),
                   sql.substr(limit_begin, query.EndBefore(query.Lock) - limit_begin),
                   ColumnList(RecordSet()));
  return header_;
}

std::string TCustomXVCSQLGenerator::GenerateEmptyResultSQL() {
  std::string sql = RecordSet() ? RecordSet()->GetCommand().SQL() : Service().GetSQL();
  const TQueryTail query(sql);
  if (!query.IsQuery()) return sql;

  // FIRST limits only its own branch of a union, and cannot stand beside ROWS.
  if (query.Find(0, lxUNION) == query.Count() && query.Limit == query.Lock) {
    if (query[1].Code == lxFIRST && query.From > 2) {
      const size_t next = std::min(query.SkipValue(2), query.From);
      return query.Splice(query[2].Begin, query.EndBefore(next), "0");
    }
    if (IsFirebirdAtLeast(0)) return query.Splice(query[0].End, query[0].End, " FIRST 0");
  }
  return query.Splice(query.EndBefore(query.Limit), query.EndBefore(query.Lock), " ROWS 0");
}

std::string TCustomXVCSQLGenerator::MakeFieldAlias(std::string_view text) const {
  return std::string(kAliasPrefix).append(text);
}

int TCustomXVCSQLGenerator::FieldIndexFromAlias(std::string_view alias) {
  if (!alias.starts_with(kAliasPrefix)) return -1;
  return TryStrToInt(alias.substr(kAliasPrefix.size())).value_or(-1);
}

bool TCustomXVCSQLGenerator::FieldIsNull(const TCRFieldDesc& field, bool use_old) {
  uint8_t* record = use_old ? Service().GetOldRecBuf() : Service().GetNewRecBuf();
  Require(RecordSet() && record, "There is no record");
  return FieldIsNullInRecord(field, *RecordSet(), record);
}

bool TCustomXVCSQLGenerator::FieldModified(const TCRFieldDesc& field) {
  TSharedObject* object = field.DataType() == dtArray ? Service().GetFieldObject(field) : nullptr;
  const auto* array = dynamic_cast<TCustomXVCArray*>(object);
  return array ? array->NeedsStoring() : TDASQLGenerator::FieldModified(field);
}

void TCustomXVCSQLGenerator::GenerateLockSQL(TDAParamsInfo& params_info,
                                             const TKeyAndDataFields& fields, int param_index) {
  if (IsFirebirdAtLeast(1, 5)) {
    header_ = "SELECT NULL FROM " + QuotedTableName() + "\rWHERE\r";
    footer_part_ = "\rFOR UPDATE WITH LOCK";
  } else if (fields.DataFieldDescs.size() >= 2) {
    header_ = "UPDATE " + QuotedTableName() + "\rSET\r  ";
    TCRFieldDesc& field = *fields.DataFieldDescs.front();
    fields_part_ = GetActualFieldName(field) + " = ";
    AddParam(params_info, fields_part_, field, _stLock, pdInput, param_index, /*old=*/false);
    middle_part_ = "\rWHERE\r  ";
  } else {
    return;
  }

  TCRFieldDescArray terms = fields.KeyFieldDescs;
  if (!LockByKeyFields) {
    // The data fields, and those of the key that are no data fields because they cannot be written.
    std::erase_if(terms, [](const TCRFieldDesc* field) { return !field->ReadOnly; });
    terms.insert(terms.begin(), fields.DataFieldDescs.begin(), fields.DataFieldDescs.end());
  }
  GenerateConditions(params_info, condition_part_, _stUpdate, {{}, terms}, kNoParamIndex);
}

// The field whose value the server makes: the identity field, or else the key that a sequence
// fills.
TCRFieldDesc* TCustomXVCSQLGenerator::KeyField(const TKeyAndDataFields& fields) const {
  if (TCRFieldDesc* identity = RecordSet()->IdentityField()) return identity;
  return UsesSequence() && fields.KeyFieldDescs.size() == 1 ? fields.KeyFieldDescs[0] : nullptr;
}

void TCustomXVCSQLGenerator::GenerateInsertSQL(TDAParamsInfo& params_info,
                                               const TKeyAndDataFields& fields,
                                               bool modified_fields_only, int param_index) {
  if (IsFirebirdAtLeast(2) && (KeyField(fields) || ReturnAllFields || UsesSequence())) {
    TCRCommand* command = Service().GetUpdateCommand();
    if (command) command->SetProp(prParsedSQLType, qtUnparsed);
    AddInsertFields(params_info, fields, modified_fields_only, param_index);
    if (!fields_part_.empty() && AddReturning(params_info, fields, modified_fields_only) &&
        command) {
      command->SetProp(prParsedSQLType, kReturningStatement);
    }
  } else {
    TDASQLGenerator::GenerateInsertSQL(params_info, fields, modified_fields_only, param_index);
  }

  if (!fields_part_.empty()) return;
  Clear();
  TDASQLGenerator::GenerateInsertSQL(params_info, fields, /*modified_fields_only=*/false,
                                     param_index);
}

void TCustomXVCSQLGenerator::AddInsertFields(TDAParamsInfo& params_info,
                                             const TKeyAndDataFields& fields,
                                             bool modified_fields_only, int param_index) {
  const TCRFieldDesc* generated = UsesSequence() ? KeyField(fields) : nullptr;
  for (TCRFieldDesc* field : fields.DataFieldDescs) {
    if (field == generated && FieldIsNull(*field, /*use_old=*/false)) {
      const char* separator = fields_part_.empty() ? "" : ", ";
      fields_part_ += separator + GetActualFieldName(*field);
      values_part_ += Format("%sNEXT VALUE FOR %s", separator, NormalizeName(KeySequence));
    } else if (!modified_fields_only || !FieldIsNull(*field, /*use_old=*/false)) {
      AddFieldToInsertSQL(params_info, *field, param_index);
    }
  }
  header_ = "INSERT INTO " + QuotedTableName() + "\r  (";
  middle_part_ = ")\rVALUES\r  (";
  footer_part_ = ")";
}

// False when there is nothing to return.
bool TCustomXVCSQLGenerator::AddReturning(TDAParamsInfo& params_info,
                                          const TKeyAndDataFields& fields,
                                          bool modified_fields_only) {
  TCRFieldDesc* key = KeyField(fields);
  TCRFieldDescArray returned;
  for (TCRFieldDesc* field : fields.DataFieldDescs) {
    const bool is_candidate =
        (ReturnAllFields && !field->IsBlob()) || (UsesSequence() && field == key);
    if (is_candidate &&
        (!modified_fields_only || UsesSequence() || !FieldIsNull(*field, /*use_old=*/false))) {
      returned.push_back(field);
    }
  }
  if (key && std::count(returned.begin(), returned.end(), key) == 0) returned.push_back(key);

  for (TCRFieldDesc* field : returned) {
    footer_part_ += field == returned.front() ? "\rRETURNING \r  " : ", ";
    footer_part_ += GetActualFieldName(*field);
    params_info.push_back(
        {.ParamName = QuoteName("RET_" + field->Name), .Field = field, .ParamType = pdOutput});
  }
  return !returned.empty();
}

}  // namespace xelvantis
