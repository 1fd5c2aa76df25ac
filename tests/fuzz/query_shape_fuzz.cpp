// What the driver model reads out of SQL text: markers, statement kind, tables, columns and names.

#include "access/command/command.h"

namespace {

using namespace xelvantis;

class TScanningCommand : public TCRCommand {
 public:
  TSQLParserClass GetParserClass() const override { return CreateParser<TSQLParser>; }
  std::string CreateProcCall(std::string_view, bool, bool) override { return {}; }
  TCursorState GetCursorState() const override { return csInactive; }
  void SetCursorState(TCursorState) override {}
  bool GetPrepared() const override { return false; }
  void Execute() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = AsText({data, size});
  TScanningCommand command;
  const TSQLInfo& info = command.GetSQLInfo();
  info.NormalizeName(text);
  info.SplitObjectName(text);
  try {
    command.SetSQL(text);
    command.ParseSQLType();
    TCRTablesInfo tables;
    info.ParseTablesInfo(text, tables);
    info.ParseColumnsInfo(text);
  } catch (const Exception&) {
    // The lexer refuses control characters.
  }
  return 0;
}
