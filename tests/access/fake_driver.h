#pragma once

// The smallest driver there can be, for what a real server will not do on demand: fail at a given
// row, or report exactly which calls it got. The real driver is tested in tests/binding.

#include <atomic>
#include <string>
#include <vector>

#include "access/record_set/record_set.h"

namespace xelvantis::test {

struct TFakeColumn {
  std::string Name;
  TDataType DataType = dtInt32;
  uint16_t Length = 0;
  std::string Table{};  // In SQL form; empty for an expression.
  std::string Alias{};
};

using TFakeRow = std::vector<Variant>;

class TFakeConnection : public TCRConnection {
 public:
  TFakeConnection() { ++Instances; }
  ~TFakeConnection() override;

  TCRCommandClass GetCommandClass() const override;
  TCRRecordSetClass GetRecordSetClass() const override;
  TCRTransactionClass GetTransactionClass() const override;
  TCRMapRulesClass GetMapRulesClass() const override;

  void Connect(std::string_view connect_string = {}) override;
  void Disconnect() override;
  void AssignConnect(TCRConnection* /*source*/) override {}
  void Ping() override {}
  bool CheckIsValid() override;
  std::string GetServerVersion() override { return {}; }
  std::string GetServerVersionFull() override { return {}; }
  std::string GetClientVersion() override { return {}; }

  // Logs a call, and throws if it starts with `FailOn`.
  void Call(const std::string& call);

  static inline std::atomic<int> Instances = 0;
  static inline std::atomic<int> Checks = 0;
  static constexpr char kUnreachable[] = "unreachable";  // A server that refuses to connect.

  std::vector<std::string> Log;
  std::string FailOn;
  std::atomic<bool> ServerAnswers = true;
  std::atomic<bool> InUse = false;

  // What every query returns.
  std::vector<TFakeColumn> Columns;
  std::vector<TFakeRow> Rows;
  int FailAtRow = -1;
};

// Unquoted names are upper case, and RETURNING is known.
class TFakeSQLInfo : public TSQLInfo {
 public:
  using TSQLInfo::TSQLInfo;
  TIdentCase IdentCase() const override { return icUpper; }
  bool IsReturningDetected() const override { return true; }
};

class TFakeCommand : public TCRCommand {
 public:
  TSQLInfoClass GetSQLInfoClass() const override { return ClassOf<TFakeSQLInfo>; }
  TSQLParserClass GetParserClass() const override { return CreateParser<TSQLParser>; }
  TCRMapRulesClass GetMapRulesClass() const override;
  std::string CreateProcCall(std::string_view, bool, bool) override { return {}; }

  TCursorState GetCursorState() const override { return state_; }
  void SetCursorState(TCursorState state) override { state_ = state; }
  bool GetPrepared() const override { return state_ > csParsed; }
  void Execute() override;

  int MaxBatchIters = 1000;

 protected:
  int GetBatchIters(int iters) override { return std::min(iters, MaxBatchIters); }

 private:
  TCursorState state_ = csInactive;
};

class TFakeRecordSet : public TCRRecordSet {
 public:
  TFakeRecordSet() : TCRRecordSet(std::make_unique<TFakeCommand>()) {}
  explicit TFakeRecordSet(TFakeConnection& connection, std::string_view sql = "SELECT * FROM T");

  int BlockCount() const;
  // The first field of each row from here to the end.
  std::vector<int> ReadRest();

 protected:
  void InternalPrepare() override;
  void InternalExecute(bool disable_init_fields) override;
  void CreateFieldDescs() override;
  int FetchBlock(TBlockHeader* block, bool fetch_back) override;

 private:
  TFakeConnection& Server() const;

  int next_row_ = 0;
};

}  // namespace xelvantis::test
