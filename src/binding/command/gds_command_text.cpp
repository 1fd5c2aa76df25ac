// The text of a command: its markers, and the calls of stored procedures and functions.

#include <typeinfo>

#include "access/sql/quoting.h"
#include "binding/command/gds_command.h"
#include "binding/messages.h"
#include "binding/sql/statement_scanner.h"
#include "binding/sql/xvc_sql_info.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// The name of a routine with that of its package, if it has one, as Firebird 3 stores them.
std::string QualifiedNameColumn(std::string_view column) {
  // The argument %0:s is used twice. PROC in package PKG becomes PKG.PROC, and PROC alone stays
  // PROC. The trims remove the blanks that pad system names, which would otherwise stand before
  // the point.
  return Format(
      "CASE WHEN P.RDB$PACKAGE_NAME IS NOT NULL THEN TRIM(P.RDB$PACKAGE_NAME)||'.'||TRIM(%0:s) "
      "ELSE TRIM(%0:s) END",
      column);
}

// The package column exists only from Firebird 3 on, so older servers get the bare name and no
// functions. Both halves of the union must keep the same three columns, because the order is by
// the third and DescribeRoutine reads the first two by index.
std::string ArgumentsQuery(std::string_view stored_name, bool has_packages) {
  constexpr char kProcedureName[] = "P.RDB$PROCEDURE_NAME";
  const std::string name = QuotedStr(stored_name);
  std::string sql = Format(
      "SELECT P.RDB$PARAMETER_NAME AS PARAMETER_NAME, 'PROCEDURE' AS OBJ_TYPE, "
      "P.RDB$PARAMETER_NUMBER AS PARAM_POSITION\r\nFROM RDB$PROCEDURE_PARAMETERS P\r\n"
      "WHERE %s = %s\r\n  AND P.RDB$PARAMETER_TYPE = 0 \r\n",
      has_packages ? QualifiedNameColumn(kProcedureName) : kProcedureName, name);
  if (has_packages) {
    sql += Format(
        "UNION ALL SELECT P.RDB$ARGUMENT_NAME AS PARAMETER_NAME , 'FUNCTION' AS OBJ_TYPE, "
        "P.RDB$ARGUMENT_POSITION AS PARAM_POSITION \r\nFROM RDB$FUNCTION_ARGUMENTS P \r\n"
        "WHERE %s = %s\r\n  AND P.RDB$ARGUMENT_POSITION <> 0 \r\n",
        QualifiedNameColumn("P.RDB$FUNCTION_NAME"), name);
  }
  return sql + " ORDER BY 3";
}

// Splits a name at its first point outside quotes.
std::vector<std::string_view> SplitPackage(std::string_view name) {
  // The search starts behind a quoted first part, so "A.B".C splits into "A.B" and C. There are at
  // most two parts: A.B.C gives A and B.C. The views point into `name`, which must outlive them.
  const size_t point = name.find('.', QuotedLength(name, '"', '"'));
  if (point == std::string_view::npos) return {name};
  return {name.substr(0, point), name.substr(point + 1)};
}

}  // namespace

std::string TGDSCommand::ParseSQL(std::string_view sql, TParamDescs* params,
                                  std::string_view /*rename_prefix*/) {
  return ScanSQL(sql, params);
}

const std::string& TGDSCommand::ScanSQL(std::string_view sql, TParamDescs* params) {
  Require(params != nullptr, "The parameter list is not assigned");
  one_row_written_ = false;  // the descriptors are renewed
  // Reset before the scan, so that a text that fails to scan does not keep the type of the one
  // before.
  SQLType = qtUnknown;
  auto* connection = static_cast<TGDSConnection*>(GetConnection());
  // Without an open connection RETURNING is taken as known. The answer is part of the key of the
  // kept scan, so connecting to another kind of server scans the same text again.
  const bool knows_returning =
      !connection || !connection->GetConnected() || connection->IsFirebirdServer();
  bool cleared = false;
  const TScannedStatement& scanned = scans_.Get(std::tuple(sql, knows_returning), [&] {
    // A text that cannot be scanned still leaves no parameters of the last one.
    ClearScan(*params);
    cleared = true;
    return ScanStatement(sql, knows_returning);
  });
  SQLType = scanned.Type;
  // `cleared` tells that the scan was made anew and the old descriptors are already gone. With a
  // kept scan they are still there, and are renewed in place or else cleared and added.
  if (cleared || !RenewScannedParams(scanned, *params)) {
    if (!cleared) ClearScan(*params);
    AddScannedParams(scanned, *params);
  }
  return scanned.Text;
}

void TGDSCommand::ClearScan(TParamDescs& params) {
  ParamsInfo.clear();
  // With scan_params_ off, the descriptors stay as they are and only the marker records go.
  if (scan_params_) ClearScannedParams(params);
}

void TGDSCommand::AddScannedParams(const TScannedStatement& scanned, TParamDescs& params) {
  if (!scan_params_) return;
  for (const TMarker& marker : scanned.Markers) {
    TParamDesc& param = AddScannedParam(params);
    param.SetName(marker.Name);
    // Offsets from 0 are recorded as positions from 1. In "WHERE ID = :ID" the marker spans
    // offsets 11 to 14, the end excluded, and is recorded as 12 and 15.
    AddParamInfo(marker.Name, &param, static_cast<int>(marker.Begin) + 1,
                 static_cast<int>(marker.End) + 1);
  }
  for (const std::string& name : scanned.ReturnNames) {
    TParamDesc& param = AddScannedParam(params);
    param.SetName(name);
    param.SetParamType(pdOutput);
  }
}

// The same text scanned again, over as many descriptors as it has and the records of its markers:
// clearing and adding them again would renew each of these descriptors into the place that it
// holds, so each is renewed where it stands. The list, the markers' records and the spare
// descriptors end just as they would.
bool TGDSCommand::RenewScannedParams(const TScannedStatement& scanned, TParamDescs& params) {
  const size_t markers = scanned.Markers.size();
  const size_t count = markers + scanned.ReturnNames.size();
  // The spare limit matters because clearing would destroy what does not fit: with two spares and
  // seven descriptors, only six of the seven would be kept, and the outcome would differ from
  // renewing in place.
  if (!scan_params_ || static_cast<size_t>(params.Count()) != count ||
      ParamsInfo.size() != markers || spare_params_.size() + count > kSpareParams) {
    return false;
  }
  // All descriptors are checked before the first is changed, so a false answer leaves everything
  // for ClearScan as it was.
  for (size_t i = 0; i < count; ++i) {
    TParamDesc* param = &params[static_cast<int>(i)];
    if (typeid(*param) != typeid(TXVCParamDesc) ||
        (i < markers && ParamsInfo[i].ParamRef != param)) {
      return false;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    TParamDesc& param = params[static_cast<int>(i)];
    param.Renew();
    // Owner, name and direction are set after Renew, in the same order as when a spare descriptor
    // is added.
    param.Owner = this;
    if (i < markers) {
      param.SetName(scanned.Markers[i].Name);
    } else {
      param.SetName(scanned.ReturnNames[i - markers]);
      param.SetParamType(pdOutput);
    }
  }
  return true;
}

// As Clear does, the last descriptor goes first. A few are renewed for the next text instead of
// destroyed, which spares their allocations at each statement.
void TGDSCommand::ClearScannedParams(TParamDescs& params) {
  while (params.Count() > 0) {
    std::unique_ptr<TParamDesc> param = params.Extract(params.Count() - 1);
    const TParamDesc& desc = *param;
    // Only the exact class is kept, since a spare may later stand for any marker. Going from last
    // to first puts the first descriptor on top of the spares, so it is the first to be taken
    // again.
    if (spare_params_.size() < kSpareParams && typeid(desc) == typeid(TXVCParamDesc)) {
      param->Renew();
      spare_params_.push_back(std::move(param));
    }
  }
}

TParamDesc& TGDSCommand::AddScannedParam(TParamDescs& params) {
  // Without a spare, AddParam creates the descriptor. A spare enters the list directly, so its
  // owner is set here.
  if (spare_params_.empty()) return AddParam(&params);
  TParamDesc& param = params.Add(std::move(spare_params_.back()));
  spare_params_.pop_back();
  param.Owner = this;
  return param;
}

// Answers the name as the call writes it, and in `stored_name` as the system tables hold it. In
// dialect 3 without QuoteNames, pkg.calc gives PKG.CALC for both, while my proc is quoted in the
// call and stored without quotes. Without a connection, dialect 3 is assumed.
std::string TGDSCommand::QuoteRoutineName(std::string_view name, std::string& stored_name) {
  const auto* connection = static_cast<const TGDSConnection*>(GetConnection());
  const bool has_quotes = !connection || connection->SQLDialect() == 3;
  const TSQLInfo& info = GetSQLInfo();
  std::vector<std::string> quoted;
  std::vector<std::string> stored;
  for (const std::string_view part : SplitPackage(Trim(name))) {
    const bool plain = IsPlainIdentifier(part);
    // An empty part, as in "PKG.", is refused in every dialect.
    if (part.empty() || (!has_quotes && !plain)) {
      throw Exception(Format(SInvalidProcedureName, name));
    }
    const bool as_written = has_quotes && (QuoteNames || !plain);
    quoted.push_back(as_written ? info.Quote(part) : UpperCase(part));
    stored.push_back(info.UnQuote(quoted.back()));
  }
  stored_name = Join(stored, ".");
  return Join(quoted, ".");
}

// Needs an open connection and a running transaction, and replaces all parameters that the command
// had.
bool TGDSCommand::DescribeRoutine(const std::string& stored_name) {
  ClearParams();
  TGDSConnection& connection = Connection();
  const bool has_packages = connection.IsFirebirdServerAtLeast(3);
  const TQueryRows arguments =
      connection.QueryRows(Transaction(), ArgumentsQuery(stored_name, has_packages));
  for (const std::vector<Variant>& argument : arguments) {
    TParamDesc& param = AddParam();
    param.SetParamType(pdInput);
    param.SetName(std::string(Trim(argument[0].AsString())));
  }
  // The kind is trimmed because FUNCTION is a letter shorter than PROCEDURE, and the union may pad
  // it.
  if (!arguments.empty()) return Trim(arguments[0][1].AsString()) == "FUNCTION";
  // A routine without arguments yields no rows above, so the functions are searched by name. A
  // name found nowhere answers false and is called as a procedure.
  return has_packages &&
         !connection
              .QueryRows(Transaction(),
                         Format("SELECT P.RDB$FUNCTION_NAME FROM RDB$FUNCTIONS P WHERE %s = %s",
                                QualifiedNameColumn("P.RDB$FUNCTION_NAME"), QuotedStr(stored_name)))
              .empty();
}

std::string TGDSCommand::CreateProcCall(std::string_view name, bool need_describe, bool is_query) {
  std::string stored_name;
  // The name is settled first, so a refused one throws while the statement and parameters are
  // still untouched.
  const std::string routine = QuoteRoutineName(name, stored_name);
  FreeStatement();
  ParamsInfo.clear();
  SQLType = qtUnknown;
  const bool is_function = need_describe && DescribeRoutine(stored_name);

  std::vector<std::string> markers;
  const TSQLInfo& info = GetSQLInfo();
  for (const auto& param : Params) {
    // Without `need_describe` these are the parameters that the caller left here. Only those that
    // are purely inputs and bound become arguments.
    if (param->GetParamType() != pdInput || !param->GetBound()) continue;
    const std::string& argument = param->GetName();
    // An external function's arguments have no names.
    markers.push_back(argument.empty() ? "?"
                      : QuoteNames     ? ':' + info.Quote(argument)
                                       : ':' + info.QuoteIfNeeded(argument));
  }
  const auto call = [&](const std::vector<std::string>& arguments) {
    const std::string list = '(' + Join(arguments, ", ") + ')';
    // A function keeps its parentheses even without arguments, and is selected from RDB$DATABASE,
    // which has a single row. `is_query` matters only for procedures.
    if (is_function) return Format("SELECT %s%s FROM RDB$DATABASE", routine, list);
    return Format("%s %s%s", is_query ? "SELECT * FROM" : "EXECUTE PROCEDURE", routine,
                  arguments.empty() ? std::string() : list);
  };
  // Both texts are assigned directly, so no scan renews the descriptors just made. For arguments A
  // and B, sql_ ends in (:A, :B) and final_sql_ in (?, ?), with the markers in the order of the
  // inputs.
  sql_ = call(markers);
  final_sql_ = call(std::vector<std::string>(markers.size(), "?"));

  if (need_describe) {
    // Restores the caller's setting even when Prepare throws. The prepare serves only to describe
    // the parameters, so the statement is let go at once.
    const TScopeExit restore([this, saved = DescribeParams] { DescribeParams = saved; });
    DescribeParams = true;
    Prepare();
    Unprepare();
  }
  return sql_;
}

}  // namespace xelvantis
