// Runs one statement for many rows of parameter values.

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "binding/command/gds_command.h"
#include "binding/command/param_transfer.h"
#include "binding/sql/statement_scanner.h"
#include "foundation/base/text/functions.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// What a parameter costs beside its value in a message, and as a declaration in a block's text.
constexpr int kEntryOverhead = 28;
constexpr int kDeclarationSize = 200;

// A block may open 256 streams of records; an update takes two, and an upsert four.
constexpr int kMaxContexts = 256;

// The type that the server gives `entry`, as a declaration; empty when there is no way to say it.
std::string DeclaredType(const TSQLVARAccessor& entry, TGDSCommand& command) {
  const int sql_type = entry.SqlType();
  const auto find_charset = [&](int id) {
    return command.Connection().FindCharset(id & 0xFF, command.Transaction());
  };
  if (IsTextSqlType(sql_type)) {
    const TCharsetInfo* charset = find_charset(entry.CharsetID());
    if (!charset) return {};
    return Format("%s(%d) CHARACTER SET %s", sql_type == kSqlText ? "CHAR" : "VARCHAR",
                  entry.SqlLen() / std::max(charset->BytesPerChar, 1), charset->Name);
  }
  if (IsBlobSqlType(sql_type)) {
    std::string blob = Format("BLOB SUB_TYPE %d", entry.SqlSubType());
    if (entry.SqlSubType() != kSubTypeTextBlob) return blob;
    const TCharsetInfo* charset = find_charset(entry.SqlScale());  // A blob's lies there.
    return charset ? blob + " CHARACTER SET " + charset->Name : std::string();
  }

  const bool is_exact = IsIntegerSqlType(sql_type) || sql_type == kSqlInt128;
  const bool is_numeric = is_exact && (entry.SqlScale() != 0 || entry.SqlSubType() > 0);
  TDataType type =
      is_numeric || IsWideNumberSqlType(sql_type) ? dtDecimal : PlainDataType(sql_type);
  if (type == dtUnknown) type = TimeZoneDataType(sql_type);
  if (type == dtUnknown || type == dtArray) return {};
  return GetSQLTypeName(type, 0, is_numeric ? StoragePrecision(sql_type) : 0,
                        std::abs(entry.SqlScale()), sql_type, entry.SqlSubType());
}

}  // namespace

void TGDSCommand::CreateBatchCommand() {
  TCRCommand::CreateBatchCommand();
  GetBatchCommand()->SetTransaction(transaction_);
}

void TGDSCommand::ExecuteBatch(int iters, int offset) {
  if (cursor_state_ == csExecuting) return;
  CheckBatch(iters, offset);
  CreateBatchCommand();
  const bool was_prepared = GetPrepared();
  Executing = true;
  try {
    const TScopeExit done([this, saved = DescribeParams] {
      Executing = false;
      DescribeParams = saved;
    });
    DescribeParams = false;  // The parameters keep the types of their values.
    Prepare();
    RunBatch(iters, offset);
  } catch (...) {
    if (!was_prepared) DropStatement();
    if (AfterExecute) AfterExecute(false);
    throw;
  }
  if (!was_prepared) Unprepare();
  if (AfterExecute) AfterExecute(true);
}

void TGDSCommand::RunBatch(int iters, int offset) {
  counts_ = {};
  RowsAffected = 0;
  if (iters == 0) return;
  int block = BlockSize(iters);
  if (block > 1 && !PrepareBlock(block)) block = 1;

  // One block succeeds or fails as a whole by itself.
  const bool needs_savepoint = block == 1 || block < iters;
  if (needs_savepoint) Transaction().Savepoint(BatchSavepointName());
  TRowCounts total;
  try {
    int done = 0;
    for (; block > 1 && done + block <= iters; done += block) {
      total += ExecuteBlock(offset + done, block);
    }
    const int rest = iters - done;
    const bool as_block = block > 1 && rest > 1 && PrepareBlock(rest);
    total += as_block ? ExecuteBlock(offset + done, rest) : ExecuteRowByRow(offset + done, rest);
  } catch (...) {
    counts_ = {};
    try {
      if (needs_savepoint) Transaction().RollbackToSavepoint(BatchSavepointName());
    } catch (const Exception&) {
      // The caller needs the first error; this one only follows from it.
    }
    throw;
  }
  counts_ = total;
  RowsAffected = iters;
}

TRowCounts TGDSCommand::ExecuteBlock(int first_row, int rows) {
  auto& child = static_cast<TGDSCommand&>(*GetBatchCommand());
  child.QueryRowsAffected = QueryRowsAffected;
  child.ExecuteRows(*this, first_row, rows);
  return child.counts_;
}

// What stays the same from row to row is made ready once: which parameters are sent, the input
// area, and the output area when nothing comes back.
TRowCounts TGDSCommand::ExecuteRowByRow(int first_row, int rows) {
  std::vector<TParamTransfer> inputs = PrepareInputRow();
  const bool has_outputs = WantsOutputs();
  if (!has_outputs) FillOutputSQLDA();
  TRowCounts total;
  for (int row = first_row; row < first_row + rows; ++row) {
    StartExecution();
    FillInputRow(inputs, row);
    if (has_outputs) FillOutputSQLDA();
    FinishExecution();
    if (has_outputs) ReadOutputParams(row);
    total += counts_;
  }
  return total;
}

// How many rows one EXECUTE BLOCK should carry; 1 means that rows go one by one.
int TGDSCommand::BlockSize(int iters) {
  TGDSConnection& connection = Connection();
  if (!connection.IsFirebirdServerAtLeast(2) || SQLType == qtCallProc ||
      SQLType == qtInsertReturning) {
    return 1;
  }
  const TSQLDA& inputs = InputDescription();
  int row_size = 0;
  for (int i = 0; i < inputs.Count(); ++i) row_size += kEntryOverhead + inputs.Vars(i).SqlLen();
  const int row_text = inputs.Count() * kDeclarationSize + 4 + static_cast<int>(final_sql_.size());
  const int contexts = statement_type_ == stmtUpdate ? 2 : SQLType == qtUpdateOrInsert ? 4 : 1;

  const int limit = connection.GetMaxStringSize();
  const int size = std::min({limit / std::max(row_size, row_text), iters, kMaxContexts / contexts});
  if (size < 2 || size == iters) return std::max(size, 1);
  // Blocks of one size need only one statement.
  const int divisor = FindDivisorBelow(iters, size);
  return divisor > 1 && size / 5 <= divisor ? divisor : size;
}

// False when the server refuses the block, as it does one that opens too many streams.
bool TGDSCommand::PrepareBlock(int rows) {
  const std::string text = BuildExecuteBlock(rows);
  if (text.empty()) return false;
  auto& child = static_cast<TGDSCommand&>(*GetBatchCommand());
  if (!child.GetPrepared() || child.SQL() != text) {
    child.SetSQL(text);
    child.SQLType = qtExecuteBlock;
  }
  try {
    child.Prepare();
  } catch (const EXVCError& error) {
    const int32_t code = error.IscErrorCode();
    if (code == kIscCancelled || EXVCError::IsLostConnection(code, /*session_held=*/true)) throw;
    return false;
  }
  BatchProcessed = rows;
  return true;
}

std::string TGDSCommand::BuildExecuteBlock(int rows) {
  const TScannedStatement statement = ScanStatement(sql_, /*detect_returning=*/false);
  const TSQLDA& inputs = InputDescription();
  const size_t count = statement.Markers.size();
  if (count != static_cast<size_t>(inputs.Count()) || count != InputParams().size()) return {};
  std::vector<std::string> types;
  for (int i = 0; i < inputs.Count(); ++i) {
    types.push_back(DeclaredType(inputs.Vars(i), *this));
    if (types.back().empty()) return {};
  }

  std::string declarations;
  std::string body;
  for (size_t row = 0, number = 0; row < static_cast<size_t>(rows); ++row) {
    size_t copied = 0;
    for (size_t i = 0; i < count; ++i, ++number) {
      const TMarker& marker = statement.Markers[i];
      const std::string name = 'p' + std::to_string(number);
      declarations += (number == 0 ? "(" : ",") + name + ' ' + types[i] + " = ?";
      body.append(sql_, copied, marker.Begin - copied).append(':' + name);
      copied = marker.End;
      if (IsAsciiLetter(sql_[copied])) body += ' ';  // As in "?AND".
    }
    body.append(sql_, copied, statement.End - copied).push_back(';');
  }
  if (!declarations.empty()) declarations += ") ";
  return "EXECUTE BLOCK " + declarations + "AS BEGIN " + body + " END";
}

}  // namespace xelvantis
