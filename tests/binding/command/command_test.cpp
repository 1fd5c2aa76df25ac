/*
 * Checks a single command from its text to its results: errors, row counts, parameter scanning,
 * types described by the server, procedure calls, RETURNING and cancelling. Setting the text
 * builds the parameter list, Prepare sends the final text and can fill in types, and Execute sends
 * the inputs and stores outputs back into the same list. CreateProcCall writes the text of a call
 * itself, with or without a description from the server. Most tests run for each client, and the
 * last one needs Firebird for functions and packages.
 */
#include <thread>

#include "binding/database_test_base.h"
#include "binding/values/xvc_blob.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

class Command : public test::TEachClientTest {
 protected:
  // Lists the names in parameter order, without the quotes that the statement's text may have
  // around them.
  static std::vector<std::string> NamesOf(TGDSCommand& command) {
    std::vector<std::string> names;
    for (const auto& param : command.Params) names.push_back(param->GetName());
    return names;
  }
};
FOR_EACH_CLIENT(Command);

TEST_P(Command, ReportsWhatIsWrongAndStaysUsable) {
  EXPECT_RAISES(Execute(" \n"), Exception, "SQL statement cannot be empty");
  EXPECT_RAISES(Execute("SET TRANSACTION"), Exception, "Unsupported SQL type");
  // The explicit length keeps the zero byte and what follows it in the string, where a plain
  // literal would end at the zero.
  EXPECT_RAISES(Execute(std::string("DELETE FROM T /* \0 */ WHERE 1 = 0", 32)), Exception,
                "zero character");
  EXPECT_RAISES(TGDSCommand().Prepare(), Exception, "Connection is not defined");
  try {
    Execute("SELECT * FROM MISSING");
    FAIL();
  } catch (const EXVCError& error) {
    // A carriage return joins the parts of the server's message, and the three codes below are the
    // SQL code, the engine's own code and the SQL state.
    EXPECT_THAT(error.Message(),
                HasSubstr("Dynamic SQL Error\rSQL error code = -204\rTable unknown\rMISSING"));
    EXPECT_EQ(std::tuple(error.ErrorCode(), error.IscErrorCode(), error.SqlState()),
              std::tuple(-204, 335544569, "42S02"));
    EXPECT_EQ(error.SqlErrorMessage(), "Undefined name");
  }
  // In "WHERE A B" the B is the ninth character of the third line, which is the place reported.
  EXPECT_RAISES(Execute("SELECT 1\nFROM RDB$DATABASE\nWHERE A B"), EXVCError,
                "Token unknown - line 3, column 9");
  EXPECT_RAISES(Execute("SELECT 1\nFROM"), EXVCError,
                "Unexpected end of command - line 2, column 1");
  // The engine gives no place for a string that is never closed: the end of the text is it.
  EXPECT_RAISES(Execute("SELECT 1\nFROM RDB$DATABASE\nWHERE 'A = 1"), EXVCError,
                "Unexpected end of command - line 3, column 13");
  // Text too long for a 16-bit length is read up to its terminator.
  Execute("SELECT 1 FROM RDB$DATABASE /*" + std::string(70000, ' ') + "*/");

  const auto command = NewCommand("SELECT 1 FROM RDB$DATABASE");
  command->Prepare();
  // Ending the transaction does not unprepare the command: it fails while none is active, then
  // runs twice in a new one without another Prepare. Disconnecting does unprepare it.
  Execute("COMMIT");
  EXPECT_RAISES(command->Execute(), Exception, "inactive transaction");
  Transaction().StartTransaction();
  command->Execute();
  command->Execute();
  connection_->Disconnect();
  EXPECT_FALSE(command->GetPrepared());
  EXPECT_RAISES(command->Execute(), Exception, "on an closed connection");
}

TEST_P(Command, CountsRowsByKind) {
  Define({"CREATE TABLE T (N INTEGER PRIMARY KEY)"});
  // The ask flag sets whether Execute also fetches the row counts.
  const auto counts = [&](std::string_view sql, bool ask = true) {
    const auto command = NewCommand(sql);
    command->SetProp(prQueryRowsAffected, ask);
    command->Execute();
    // The statement's handle is already gone here, so the counts must have been taken before
    // Execute let it go.
    EXPECT_EQ(command->GetStatementHandle(), 0U);
    return std::vector<Variant>{command->GetProp(prRowsInserted), command->GetProp(prRowsUpdated),
                                command->GetProp(prRowsDeleted), command->GetProp(prAffectedRows)};
  };
  EXPECT_THAT(counts("INSERT INTO T SELECT RDB$RELATION_ID FROM RDB$RELATIONS ROWS 5"),
              ElementsAre(5, 0, 0, 5));
  EXPECT_THAT(counts("UPDATE T SET N = N + 100 ROWS 2"), ElementsAre(0, 2, 0, 2));
  EXPECT_THAT(counts("DELETE FROM T ROWS 3"), ElementsAre(0, 0, 3, 3));
  // Of five rows three were deleted above, so this removes the last two, yet with counting turned
  // off it reports zeros.
  EXPECT_THAT(counts("DELETE FROM T", false), ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(counts("CREATE TABLE U (N INTEGER)"), ElementsAre(0, 0, 0, 0));

  // The query runs over the primary key, so the plan must name an index on T. The cursor's name is
  // an A followed by 32 hexadecimal digits.
  const auto query = NewCommand("SELECT * FROM T WHERE N = 1 FOR UPDATE");
  query->Prepare();
  query->Execute();
  EXPECT_EQ(query->GetProp(prParsedSQLType), qtSelect);
  EXPECT_THAT(query->CursorName(), MatchesRegex("A[0-9a-f]{32}"));
  EXPECT_THAT(query->GetProp(prPlan).AsString(), testing::ContainsRegex("^\n?PLAN \\(T INDEX"));
  EXPECT_THAT(query->GetProp(prDetailedPlan).AsString(),
              testing::ContainsRegex("Select Expression\r?\n"));
}

// Each statement's text as the engine gets it, and the row that it stored: a literal keeps
// every quote and marker it holds, and a "?" leaves the word after it to the statement.
TEST_P(Command, SendsLiteralsAndTheWordsAfterMarkersAsWritten) {
  Define({"CREATE TABLE T (N INTEGER, S VARCHAR(20), V VARCHAR(20))"});
  // A colon inside a literal makes no parameter, so the first row has only p0. The later rows show
  // that the word after a marker did its work: three days after 2020-01-01 is 2020-01-04, "a#%"
  // with # as the escape matches the trimmed "a%", and FIRST 1 SKIP 1 over r1 and r2 leaves r2.
  const struct {
    std::string SQL;
    std::string Sent;
    std::vector<std::string> Names;
    std::vector<Variant> Values;
    const char* S;  // what the row stores
    const char* V;
  } cases[] = {
      {"INSERT INTO T VALUES (1, q'(it's :x)', ?)",
       "INSERT INTO T VALUES (1, q'(it's :x)', ?)",
       {"p0"},
       {"P"},
       "it's :x",
       "P"},
      {"INSERT INTO T VALUES (2, q'[it's :x]', :b)",
       "INSERT INTO T VALUES (2, q'[it's :x]', ?)",
       {"b"},
       {"B"},
       "it's :x",
       "B"},
      {"INSERT INTO T VALUES (3, Q'{it's :x}', ?)",
       "INSERT INTO T VALUES (3, Q'{it's :x}', ?)",
       {"p0"},
       {"P"},
       "it's :x",
       "P"},
      {"INSERT INTO T VALUES (4, q'<it's :x>', :b)",
       "INSERT INTO T VALUES (4, q'<it's :x>', ?)",
       {"b"},
       {"B"},
       "it's :x",
       "B"},
      {"INSERT INTO T VALUES (5, q'!it's :x!', ?)",
       "INSERT INTO T VALUES (5, q'!it's :x!', ?)",
       {"p0"},
       {"P"},
       "it's :x",
       "P"},
      {"INSERT INTO T VALUES (6, q'(it's :x 'y)', :b)",
       "INSERT INTO T VALUES (6, q'(it's :x 'y)', ?)",
       {"b"},
       {"B"},
       "it's :x 'y",
       "B"},
      {"INSERT INTO T VALUES (7, q'(it's)', :b)",
       "INSERT INTO T VALUES (7, q'(it's)', ?)",
       {"b"},
       {"B"},
       "it's",
       "B"},
      {"INSERT INTO T VALUES (8, dateadd(?day to date '2020-01-01'), 'day')",
       "INSERT INTO T VALUES (8, dateadd(?day to date '2020-01-01'), 'day')",
       {"p0"},
       {3},
       "2020-01-04",
       "day"},
      {"INSERT INTO T SELECT 9, 'escape', ? FROM RDB$DATABASE WHERE TRIM('a%  ') LIKE ?escape '#'",
       "INSERT INTO T SELECT 9, 'escape', ? FROM RDB$DATABASE WHERE TRIM('a%  ') LIKE ?escape '#'",
       {"p0", "p1"},
       {"E", "a#%"},
       "escape",
       "E"},
      {"INSERT INTO T SELECT FIRST ?skip ? 10, 'skip', R FROM (SELECT 'r1' R FROM RDB$DATABASE "
       "UNION ALL SELECT 'r2' FROM RDB$DATABASE) ORDER BY R",
       "INSERT INTO T SELECT FIRST ?skip ? 10, 'skip', R FROM (SELECT 'r1' R FROM RDB$DATABASE "
       "UNION ALL SELECT 'r2' FROM RDB$DATABASE) ORDER BY R",
       {"p0", "p1"},
       {1, 1},
       "skip",
       "r2"},
      {"INSERT INTO T SELECT 11, 'starting', ? FROM RDB$DATABASE WHERE ?starting WITH 'a'",
       "INSERT INTO T SELECT 11, 'starting', ? FROM RDB$DATABASE WHERE ?starting WITH 'a'",
       {"p0", "p1"},
       {"S", "a"},
       "starting",
       "S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SQL);
    const auto command = NewCommand(c.SQL);
    // The values below are set without a type, so the types have to come from the server.
    command->DescribeParams = true;
    command->Prepare();
    EXPECT_EQ(command->FinalSQL(), c.Sent);
    ASSERT_THAT(NamesOf(*command), testing::ElementsAreArray(c.Names));
    for (size_t i = 0; i < c.Values.size(); ++i) command->Params[i].SetValue(c.Values[i]);
    command->Execute();
    EXPECT_EQ(command->RowCounts().Total(), 1);
    // Each statement stores its place in the table, counted from 1, as N. A case put in the middle
    // must renumber the ones after it.
    const int n = static_cast<int>(&c - cases) + 1;
    EXPECT_EQ(Query("SELECT S, V FROM T WHERE N = " + std::to_string(n)), (TQueryRows{{c.S, c.V}}));
  }
  // Firebird 3 takes no type for a marker under a collation, but it reads the whole clause.
  const auto collate = NewCommand("SELECT 1 FROM RDB$DATABASE WHERE 'a' = ?collate NONE");
  // A server may refuse this text or take it. The checks that follow hold either way, since the
  // final text and the parameter are there even when Prepare raises.
  try {
    collate->Prepare();
  } catch (const EXVCError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("Data type unknown"));
  }
  EXPECT_EQ(collate->FinalSQL(), "SELECT 1 FROM RDB$DATABASE WHERE 'a' = ?collate NONE");
  EXPECT_THAT(NamesOf(*collate), ElementsAre("p0"));
}

TEST_P(Command, TakesParameterTypesFromTheServer) {
  Define(
      {"CREATE TABLE T (A SMALLINT, B NUMERIC(9,2), C NUMERIC(18,6), D CHAR(10), "
       "E CHAR(16) CHARACTER SET OCTETS, F FLOAT, G BOOLEAN, H BLOB SUB_TYPE TEXT, I DATE)"});
  connection_->EnableBCD = connection_->EnableMemos = true;
  // The wide types expected below depend on the Unicode property, which is set through a new
  // connection.
  Reconnect(prUseUnicode, true);
  const auto insert = NewCommand("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert->DescribeParams = true;
  insert->Prepare();
  std::vector<int> types;
  for (const auto& param : insert->Params) types.push_back(param->GetDataType());
  // NUMERIC(9,2) becomes a currency, but NUMERIC(18,6) a double, as a currency keeps only four
  // decimals. The CHAR column of OCTETS gives bytes and not wide text.
  EXPECT_THAT(types, ElementsAre(dtInt16, dtCurrency, dtDouble, dtFixedWideString, dtBytes,
                                 dtDouble, dtBoolean, dtWideTextBlob, dtDate));
  EXPECT_EQ(insert->Params[1].GetScale(), 2);
  // The size is in characters, not in the bytes that the server may reserve for them.
  EXPECT_EQ(insert->Params[3].GetSize(), 10);
  EXPECT_EQ(insert->Param(4).DBType, xvcBinary);
}

TEST_P(Command, CallsAProcedureByItsDescription) {
  Define(
      {"CREATE PROCEDURE P (A INTEGER, \"type\" VARCHAR(5)) RETURNS (N NUMERIC(9,2), S CHAR(7), "
       "B BLOB SUB_TYPE TEXT, F BOOLEAN, Z TIMESTAMP) AS BEGIN N = A / 4.00; S = \"type\" || '!'; "
       "B = \"type\"; F = A > 0; END"});
  const auto call = NewCommand("");
  call->TrimFixedChar = true;
  // The name is trimmed and put in upper case. The parameter "type" keeps its quotes in the text,
  // as it is in lower case, but not in the list, where the inputs come before the outputs.
  EXPECT_EQ(call->CreateProcCall(" p ", true, false), "EXECUTE PROCEDURE P(:A, :\"type\")");
  EXPECT_THAT(NamesOf(*call), ElementsAre("A", "type", "N", "S", "B", "F", "Z"));

  // The second text is shorter than the first, so anything left over from the first run would show
  // in the outputs. 5 / 4.00 gives 1.25, and Z, which the procedure does not set, stays null.
  for (const char* text : {"été", "b"}) {
    call->Params[0].SetValue(5);
    call->Params[1].SetValue(text);
    call->Execute();
    EXPECT_EQ(call->Params[2].GetValue(), 1.25);
    // S is a CHAR(7) and comes padded with spaces; TrimFixedChar takes them off.
    EXPECT_EQ(call->Params[3].GetValue(), std::string(text) + '!');
    // A blob parameter holds an object, not a plain value, so its text is read through TBlob.
    EXPECT_EQ(static_cast<TBlob*>(call->Params[4].GetObject())->AsString(), text);
    EXPECT_EQ(call->Params[5].GetValue(), true);
    EXPECT_TRUE(call->Params[6].GetNull());
  }
  EXPECT_NO_THROW(Execute("EXECUTE PROCEDURE P(1, 'a')"));
  // The whole text is looked up as one name, so the server finds no such procedure and the part
  // after the semicolon is not run as a statement.
  EXPECT_RAISES(call->CreateProcCall("P; DROP TABLE \"T", true, false), EXVCError,
                "Procedure unknown");

  Reconnect(prUseUnicode, true);
  const auto unicode_call = NewCommand("");
  unicode_call->TrimFixedChar = true;
  unicode_call->CreateProcCall("P", /*need_describe=*/true, /*is_query=*/false);
  unicode_call->Params[0].SetValue(5);
  // The emoji takes two UTF-16 units but is one character, so the padding of the CHAR(7) has to be
  // measured in characters for the trimmed text to come out whole.
  unicode_call->Params[1].SetValue("Ж😀");
  unicode_call->Execute();
  EXPECT_EQ(unicode_call->Params[3].GetValue().AsString(), "Ж😀!");
}

TEST_P(Command, CountsInputsAndOutputsApart) {
  Define(
      {"CREATE PROCEDURE P (A INTEGER, B INTEGER) RETURNS (X INTEGER, Y INTEGER) "
       "AS BEGIN X = A - B; Y = A * 100 + B; END"});
  const auto call = NewCommand("");
  // With scanning off the list is built by hand, and setting the text leaves it to the caller.
  call->SetProp(prScanParams, false);
  call->SetSQL("EXECUTE PROCEDURE P(?, ?)");
  for (const TParamDirection direction : {pdOutput, pdInput, pdInput, pdInputOutput}) {
    call->AddParam().SetParamType(direction);
  }
  // The unbound 99 is passed over, so the two markers get 7 and "3". The outputs are X = 7 - 3 = 4
  // in the first parameter and Y = 7 * 100 + 3 = 703 in the last, which is both input and output.
  Bind(*call, {{dtDecimal, {}}, {dtInt32, 99}, {dtInt32, 7}, {dtString, "3"}});
  call->Params[1].SetBound(false);
  call->Execute();
  EXPECT_EQ(call->Params[0].GetValue(), StrToBcd("4"));
  EXPECT_EQ(call->Params[3].GetValue(), "703");
}

// A text's parameters start as new ones when it is set, whatever those of the text before had
// become, the same text again included, and the values that they take reach the server whole.
TEST_P(Command, GivesTheParametersOfANewTextAsNewOnes) {
  Define({"CREATE TABLE T (N INTEGER, S VARCHAR(300))"});
  // Gathers what can differ between a used parameter and a new one, including whether it belongs
  // to the command that lists it.
  const auto state = [](const TGDSCommand& owner, int index) {
    const TXVCParamDesc& param = owner.Param(index);
    return std::tuple(param.GetName(), param.GetDataType(), param.GetSubDataType(),
                      param.GetParamType(), param.GetSize(), param.GetPrecision(), param.GetScale(),
                      param.GetBound(), param.GetArraySize(), param.GetNull(),
                      param.GetValue().IsEmpty(), param.IsEncrypted(), param.DBType,
                      param.Owner == &owner);
  };
  const struct {
    const char* next;
    bool adds_param;  // One more descriptor in the list before the text is set.
  } cases[] = {{"INSERT INTO T VALUES (?, ?)", false},
               {"INSERT INTO T VALUES (:N, ?)", false},
               {"INSERT INTO T VALUES (:N, ?)", true}};
  int key = 0;
  for (const auto& [next, adds_param] : cases) {
    SCOPED_TRACE(testing::Message() << next << adds_param);
    const auto command = NewCommand("INSERT INTO T VALUES (:N, ?)");
    command->DescribeParams = true;
    command->Prepare();
    // From here to the new text the old parameters are changed in many ways, so that whatever is
    // carried over shows up in the comparison.
    TParamDesc& before = command->Params[1];
    before.SetArraySize(2);
    before.SetItemValue(0, std::string(300, 'x'));
    before.SetEncryptMethod([](TByteView, TDataType) { return TEncryptedValue{"", 0}; });
    before.SetBound(false);
    before.SetParamType(pdInputOutput);
    before.SetName("M");
    command->Params[0].SetValue(1);
    if (adds_param) command->AddParam().SetName("EXTRA");

    command->SetSQL(next);
    // A command that has never had another text sets the standard for what new parameters look
    // like.
    const auto fresh = NewCommand(next);
    // The descriptor added by hand must be gone, and the two markers leave two parameters.
    ASSERT_EQ(command->Params.Count(), 2);
    for (int i = 0; i < command->Params.Count(); ++i) {
      EXPECT_EQ(state(*command, i), state(*fresh, i));
    }
    Bind(*command, {{dtInt32, ++key}, {dtString, "yy"}});
    command->Execute();
    // Setting the same text again must reset the list as well. An empty value is then stored as
    // null, not as the "yy" of the run before.
    command->SetSQL(next);
    Bind(*command, {{dtInt32, ++key}, {dtString, {}}});
    command->Execute();
  }
  // Three cases of two rows each give six keys: the odd ones hold "yy" and the even ones null.
  EXPECT_EQ(Query("SELECT N, S FROM T ORDER BY N"), (TQueryRows{{1, "yy"},
                                                                {2, Variant::Null()},
                                                                {3, "yy"},
                                                                {4, Variant::Null()},
                                                                {5, "yy"},
                                                                {6, Variant::Null()}}));
}

// Each type of fixed width goes in and comes back in its own form, with a date as a timestamp in
// dialect 1, which has no DATE.
TEST_P(Command, PassesEachFixedWidthTypeBothWays) {
  Define(
      {"CREATE PROCEDURE P (A SMALLINT, B INTEGER, C BIGINT, D FLOAT, E DOUBLE PRECISION, "
       "F NUMERIC(18,4), G TIME, H DATE, I TIMESTAMP) RETURNS (Q SMALLINT, R INTEGER, S BIGINT, "
       "T FLOAT, U DOUBLE PRECISION, V NUMERIC(18,4), W TIME, X DATE, Y TIMESTAMP) AS BEGIN "
       "Q = A; R = B; S = C; T = D; U = E; V = F; W = G; X = H; Y = I; END"});
  // The unsigned values exceed the signed type of their own width, so they go into the next wider
  // column: 40,000 into an INTEGER and 3,000,000,000 into a BIGINT.
  const std::vector<test::TTypedValue> values = {
      {dtInt8, -100},
      {dtUInt16, 40'000},
      {dtUInt32, int64_t{3'000'000'000}},
      {dtSingle, 1.5},
      {dtDouble, 2.25},
      {dtCurrency, TCurrency{-15'000}},
      {dtTime, Variant::FromDateTime(EncodeDateTime(1899, 12, 30, 13, 14, 15, 0))},
      {dtDate, Variant::FromDateTime(EncodeDate(2024, 2, 29))},
      {dtDateTime, Variant::FromDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 58, 0))},
  };
  for (const int dialect : {3, 1}) {
    SCOPED_TRACE(dialect);
    // The dialect belongs to the connection, so changing it takes a new one.
    Reconnect(prSQLDialect, dialect);
    const auto call = NewCommand("");
    call->SetProp(prScanParams, false);
    call->SetSQL("EXECUTE PROCEDURE P(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The inputs are added first, so the output that answers input i stands at nine plus i.
    for (const TParamDirection direction : {pdInput, pdOutput}) {
      for (const auto& value : values) {
        auto& param = call->AddParam();
        param.SetParamType(direction);
        param.SetDataType(value.Type);
        if (direction == pdInput) param.SetValue(value.Value);
      }
    }
    call->Execute();
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(call->Params[static_cast<int>(values.size() + i)].GetValue(), values[i].Value) << i;
    }
    // 40,000 does not fit a SMALLINT, whose maximum is 32,767. The parameter was added without a
    // name, which leaves two spaces in the message.
    call->Params[0].SetValue(40'000);
    EXPECT_RAISES(call->Execute(), ERangeError, "The value of parameter  is out of range");
  }
}

TEST_P(Command, ReturningGivesOutputParameters) {
  Define(
      {"CREATE TABLE T (ID INTEGER DEFAULT 7, G CHAR(16) CHARACTER SET OCTETS, NAME VARCHAR(9))"});
  // The column holds the 16 raw bytes, while the parameter takes and returns this text form with
  // its braces.
  const char guid[] = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
  const auto insert =
      NewCommand("INSERT INTO T (G, NAME) VALUES (:g, :n) RETURNING ID, T.NAME AS N, G");
  insert->DescribeParams = !OnFirebird();  // Only Firebird's RETURNING is read from the text.
  insert->Prepare();
  Bind(*insert, {{dtGuid, guid}, {dtString, "x"}});
  // The output exists once the command is prepared. It needs its type before Execute, or the 16
  // bytes would not come back as the text of a GUID.
  insert->Params[4].SetDataType(dtGuid);
  insert->Execute();
  if (OnFirebird()) {
    // Outputs follow the inputs and are named RET_ and the column's name or its alias, so T.NAME
    // AS N gives RET_N.
    EXPECT_THAT(NamesOf(*insert), ElementsAre("g", "n", "RET_ID", "RET_N", "RET_G"));
    EXPECT_EQ(insert->RowCounts().Inserted, 1);
  }
  // ID is not in the insert list, so its default of 7 comes back.
  EXPECT_EQ(insert->Params[2].GetValue(), 7);
  EXPECT_EQ(insert->Params[3].GetValue(), "x");
  EXPECT_EQ(insert->Params[4].GetValue(), guid);
}

TEST_P(Command, AnotherThreadCancelsARunningStatement) {
  const auto endless =
      NewCommand("EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I >= 0) DO I = I + 1; END");
  // Preparing before the thread starts leaves only the execution for the canceller to meet.
  endless->Prepare();
  endless->CancelExecution();  // Nothing runs yet.
  // One cancel could arrive before the statement runs and be lost, so the thread repeats it every
  // 20 ms. It is declared after the command, so its destructor stops and joins it before the
  // command goes away.
  std::jthread canceller([&](const std::stop_token& stop) {
    for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      endless->CancelExecution();
    }
  });
  EXPECT_RAISES(endless->Execute(), EXVCError, "operation was cancelled");
}

using FirebirdCommand = test::TDatabaseTestBase;

TEST_F(FirebirdCommand, CallsFunctionsAndPackagedRoutines) {
  Connect(test::Client::kClassic);
  Define({"CREATE FUNCTION F (A INTEGER, B INTEGER) RETURNS INTEGER AS BEGIN RETURN A + B; END",
          "CREATE PACKAGE K AS BEGIN FUNCTION G RETURNS INTEGER; PROCEDURE \"a\"\"b\" (X INTEGER); "
          "END"});
  const auto call = NewCommand("");
  // The server describes F as a function, so the call becomes a SELECT and not an EXECUTE
  // PROCEDURE. The returned text has the names, while the final text has plain markers.
  EXPECT_EQ(call->CreateProcCall("F", true, false), "SELECT F(:A, :B) FROM RDB$DATABASE");
  EXPECT_EQ(call->FinalSQL(), "SELECT F(?, ?) FROM RDB$DATABASE");
  // Q does not exist. Without a description the parameters left from the call of F are used, and
  // asking for a query gives SELECT * FROM.
  EXPECT_EQ(call->CreateProcCall("Q", false, true), "SELECT * FROM Q(:A, :B)");
  Define(
      {"CREATE PACKAGE BODY K AS BEGIN FUNCTION G RETURNS INTEGER AS BEGIN RETURN 1; END "
       "PROCEDURE \"a\"\"b\" (X INTEGER) AS BEGIN END END"});
  // Each part of a packaged name is put in upper case on its own. A part that needs quotes gets
  // them, with the quote inside it doubled.
  EXPECT_EQ(call->CreateProcCall("k.g", true, false), "SELECT K.G() FROM RDB$DATABASE");
  EXPECT_EQ(call->CreateProcCall("K.a\"b", true, false), "EXECUTE PROCEDURE K.\"a\"\"b\"(:X)");

  // Dialect 1 has no quoted names, so a name that would need quotes is refused, here without
  // asking the server for a description.
  connection_->SetProp(prSQLDialect, 1);
  EXPECT_RAISES(call->CreateProcCall("P(1); --", false, false), Exception,
                "Invalid procedure name");
}

}  // namespace
}  // namespace xelvantis
