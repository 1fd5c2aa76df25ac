/*
 * Drives the reply reader, the statement and table scanners, the SQL generator and the text
 * conversion with one input. The reply reader runs outside the try, so an exception from it fails
 * the run, while the others may refuse the text.
 */
#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/info_reader.h"
#include "binding/sql/statement_scanner.h"
#include "binding/sql/table_scanner.h"
#include "binding/sql/xvc_parser.h"
#include "binding/sql/xvc_sql_generator.h"
#include "binding/sql/xvc_sql_info.h"

using namespace xelvantis;

namespace {

// The generator is given a class, not an object, so TService finds its text here. This views the
// fuzzer's buffer and is set anew on each run.
std::string_view sql;

struct TService : TSQLGeneratorService {
  std::string GetSQL() override { return std::string(sql); }
  std::string GetFinalSQL() override { return GetSQL(); }
};

}  // namespace

// The same bytes as an information reply, as a statement and as text from the server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TInfoReader({data, size}).Find(0);
  sql = AsText({data, size});
  try {
    ScanStatement(sql, size % 2 == 0);
    TCRTablesInfo tables;
    const TXVCSQLInfo info(CreateParser<TXVCParser>);
    AddFromTables(ReadFromClauses(sql, info), info, tables);
    TCustomXVCSQLGenerator(ClassOf<TService>).GenerateEmptyResultSQL();
    TCustomXVCSQLGenerator::HasPlanOrder(sql);
    ClientBytesToWideString(sql);
  } catch (const Exception&) {
  }
  return 0;
}
