/*
 * Checks the filter language from text to result: a condition is parsed against the fields of a
 * table, evaluated for each record, and decides which records stay visible. The same language
 * serves calculated expressions, aggregates and constraints, each with its own error message.
 * Expected results come from fixed lists or from SQLite, run through Python. Other tests make sure
 * that a failing text or record leaves the earlier state in place, and that oversized conditions
 * are refused.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "foundation/filter/condition.h"
#include "foundation/filter/evaluator.h"
#include "foundation/record/table.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using test::TTable;

// Gives each test a fresh table of five records. Record 3 has no value but its id, so its number
// in a result shows how a condition treats null. The names contain a quote, a percent sign and a
// letter outside ASCII, and one field is called "It's and" to test quoted field names.
class Filter : public ::testing::Test {
 protected:
  Filter() {
    const Variant null = Variant::Null();
    table_.Add({1, 1, "Apple", "2020-02-29 10:20:30", true, 2020, "x"});
    table_.Add({2, 5, "O'Brien", "1899-12-29 06:00:00", false, 1999});
    table_.Add({3, null, null, null, null, null});
    table_.Add({4, -3, "", "2021-01-01", true, 0});
    table_.Add({5, 0, " 100% é ", "2021-01-02", false, 0});
  }

  // Applies the condition and returns the ids still visible, in table order. The filter stays set
  // on the table, which later tests rely on when a second text fails.
  std::string Select(std::string_view text) {
    table_.Filter(text);
    return table_.Column("id");
  }

  // Evaluates the expression on the first record only, so results follow from Apple, a = 1 and
  // 2020-02-29 10:20:30.
  Variant Calculate(std::string_view text) {
    TInternalCalcExpression expression(table_.Fields(), text);
    expression.Parse();
    table_.SetEvalRecBuf(table_.GetFirstItem()->Record());
    return table_.EvalNode(*expression.Root());
  }

  TClosing<TTable> table_{{{"id", dtInt32},
                           {"a", dtInt32},
                           {"name", dtString, 20},
                           {"t.hired", dtDateTime},
                           {"ok", dtBoolean},
                           {"Year", dtInt32},
                           {"It's and", dtTextBlob}}};
};

TEST_F(Filter, SelectsRecords) {
  // Logic here has two values: a comparison with null is false and NOT turns it to true, so "NOT
  // ok" and "a NOT IN (1, 5)" select record 3. "name = NULL" acts as IS NULL. The equals sign also
  // takes wildcards, * as well as %, which is why a literal percent sign needs a backslash. The
  // date in 1899 lies before day zero of TDateTime, 1899-12-30: there 06:00 is -1.25 and 05:00 is
  // about -1.21, so comparing the raw numbers would miss record 2.
  const std::pair<const char*, const char*> cases[] = {
      {" ", "1 2 3 4 5"},
      {"a >= 1 AND NOT a = 5 OR a < 0", "1 4"},
      {"a IN (1, 2.5, -3, +0)", "1 4 5"},
      {"a NOT IN (1, 5)", "3 4 5"},
      {"a IS NULL", "3"},
      {"name = NULL", "3"},
      {"name IS NOT NULL", "1 2 4 5"},
      {"name LIKE '%'", "1 2 4 5"},
      {"name LIKE NULL", ""},
      {"name = ''", "4"},
      {"a + 1 < 5", "1 4 5"},
      {"a * 0 IS NULL", "3"},
      {"(a = 1) = TRUE", "1"},
      {"(a > 0) = ok", "1 5"},
      {"ok", "1 4"},
      {"NOT ok", "2 3 5"},
      {"name = 'A*'", "1"},
      {"name = 'a*'", ""},
      {"name <> '*e*'", "3 4 5"},
      {"name IN ('A%', 'O''Brien', ',')", "1 2"},
      {"name = \"O'Brien\"", "2"},
      {"(NOT name) LIKE 'A%'", "2 3 4 5"},
      {"a LIKE '-%'", "4"},
      {"[it's AND] = 'x'", "1"},
      {"Year = 2020", "1"},
      {"t.hired = '2020-02-29 10:20:30'", "1"},
      {"'2021-01-01' <= t.hired", "4 5"},
      {"t.hired BETWEEN '1899-12-29 05:00' AND '1899-12-29 07:00'", "2"},
      {"t.hired < GETDATE", "1 2 4 5"},
      {"Year(t.hired) = '2021'", "4 5"},
      {"Date(t.hired) = '2020-02-29'", "1"},
      {"Hour(t.hired) = 6", "2"},
      {"Upper(Trim(name)) = '100\\% É'", "5"},
      {"Lower(name) IS NULL", "3"},
      {"SUBSTRING(name, id, 2) = '''B'", "2"},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(Select(text), ids) << text;
}

TEST_F(Filter, AgreesWithSqliteWhereNoNullIsNegated) {
  // In SQL the negation of null is null and drops the row, while this filter would keep it, so NOT
  // is not applied here to a comparison that is null for record 3. The rows in the script must
  // stay equal to those of the fixture.
  const std::vector<std::string> conditions = {
      "a BETWEEN 0 AND 1",           "a NOT BETWEEN -1 AND 2",    "-a + 2 * id > 7",
      "(id - a) * 2 <= 0",           "id - 1 - 1 = a + 3",        "a / 2.0 = 2.5",
      "a = 1 OR a = 5 AND id = 1",   "name LIKE '_pp%e'",         "name LIKE '%B%n'",
      "name LIKE '%% _ '",           "name LIKE 'apple'",         "name > 'B'",
      "name BETWEEN '' AND 'Apple'", "SUBSTR(name, 2, 2) = 'pp'", "TRIM(name) <> name"};
  std::vector<std::string> ours;
  for (const std::string& condition : conditions) ours.push_back(Select(condition));
  // SQLite's LIKE ignores the case of ASCII letters by default, so the script turns that off to
  // match the filter.
  const std::string theirs = test::RunCommand(test::Python(R"py(
import sqlite3, sys
db = sqlite3.connect(":memory:")
db.execute("PRAGMA case_sensitive_like = ON")
db.execute("CREATE TABLE t (id, a, name)")
db.executemany("INSERT INTO t VALUES (?, ?, ?)", [
    (1, 1, "Apple"), (2, 5, "O'Brien"), (3, None, None), (4, -3, ""), (5, 0, " 100% \u00e9 ")])
for condition in sys.argv[1:]:
    print(*(row[0] for row in db.execute("SELECT id FROM t WHERE " + condition)))
)py",
                                                           conditions));
  // print ends each line, even one without ids, so the joined text needs a final line break too.
  EXPECT_EQ(Join(ours, "\n") + "\n", theirs);
}

TEST_F(Filter, CalculatesValues) {
  // Division by zero gives an infinity or Nan and raises nothing. The numbers come from the first
  // record: month 2 * 100 + day 29 = 229, and minute 20 * 100 + second 3 = 2003. A substring that
  // starts past the end is empty.
  const std::pair<const char*, const char*> cases[] = {
      {"1 / 0", "+Inf"},
      {"-a / 0", "-Inf"},
      {"0 / 0", "Nan"},
      {"name + 's'", "Apples"},
      {"Month(t.hired) * 100 + Day(t.hired)", "229"},
      {"Minute(t.hired) * 100 + Second('01:02:03')", "2003"},
      {"Time(t.hired) = Time('10:20:30')", "True"},
      {"TrimLeft(' a ') + TrimRight(' b ')", "a  b"},
      {"Substring(name, 4)", "le"},
      {"Substring((name, 9, 9))", ""},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Calculate(text).AsString(), value) << text;
  EXPECT_RAISES(Calculate("1 +"), Exception, "Illegal internal calc expression");
}

TEST_F(Filter, ComparesABooleanFieldAsABoolean) {
  // The literal is turned into a boolean first, so any nonzero number such as 2 equals True.
  EXPECT_EQ(Select("ok = +2"), "1 4");
  EXPECT_EQ(Select("ok = 'False'"), "2 5");
}

TEST_F(Filter, ABadTextLeavesTheOldFilterInForce) {
  // This filter has to survive all the failures below; its text and its selection, records 1 and
  // 2, are checked at the end.
  Select("a > 0");
  for (const char* text : {"a =",
                           "a = 1)",
                           "(a = 1",
                           "a = 1 /* note */",
                           "a IS 1",
                           "a IS NOT 1",
                           "a NOT 1",
                           "a IN ()",
                           "a IN 1",
                           "a IN (1",
                           "a IN (id)",
                           "a BETWEEN 1 AND id",
                           "a NOT BETWEEN id AND 1",
                           "--1 = a",
                           "Upper(1)",
                           "Upper(name, 1)",
                           "Upper((name) = 1",
                           "Substr(name)",
                           "Substr(name, 1, 2, 3)",
                           "Month = 1",
                           "a = 1 = 1",
                           "a."}) {
    EXPECT_RAISES(Select(text), Exception, "Illegal filter expression") << text;
  }
  EXPECT_RAISES(TAggregateExpression(table_.Fields(), "(").Parse(), Exception, "Illegal aggregate");
  EXPECT_RAISES(Calculate("("), Exception, "Illegal internal calc expression");
  EXPECT_RAISES(TConstraint(table_.Fields(), "(", "", true).Root(), Exception,
                "Illegal constraint");
  EXPECT_RAISES(Select("[no such] = 1"), Exception, "Field no such not found");
  EXPECT_EQ(table_.GetFilterText(), "a > 0");
  EXPECT_EQ(table_.Column("id"), "1 2");
}

TEST_F(Filter, OneThatFailsOnARecordChangesNothing) {
  Select("a > 0");
  // This text parses well and fails only when a name is compared with a number, while the filter
  // is being applied. The old selection must then still stand.
  EXPECT_THROW(Select("id = 2 OR id > 2 AND name > 0"), Exception);
  EXPECT_EQ(table_.Column("id"), "1 2");

  // OR stops at a true left side, so the five records never reach the faulty comparison. Record 6
  // is the first that does.
  Select("id < 6 OR name > 0");
  TBytes record = table_.NewRecord({6, 0, "no number"});
  EXPECT_THROW(table_.AppendRecord(TRecordRefs(record.data())), Exception);
  // The append failed, so the record still belongs to the test, which has to free its strings and
  // BLOBs itself.
  table_.FreeComplexFields(TRecordRefs(record.data()), /*with_blobs=*/true);
  EXPECT_EQ(table_.Column("id"), "1 2 3 4 5");
}

TEST_F(Filter, RefusesWhatCouldNotBeEvaluatedSafely) {
  std::string chain = "a = 1";
  // A chain of 1,901 comparisons is still accepted, but two such chains joined are refused.
  for (int i = 0; i < 1900; ++i) chain += " OR a = 1";
  EXPECT_EQ(Select(chain), "1");

  std::string doubling = "a";
  // If each BETWEEN evaluated its operand once for either bound, 60 nested levels would mean 2^60
  // evaluations, so the parser has to refuse the text. The run of 100,000 brackets does the same
  // for nesting depth.
  for (int i = 0; i < 60; ++i) doubling = "(" + doubling + " BETWEEN -1 AND 1)";
  for (const std::string& text : {chain + " OR " + chain, doubling, std::string(100'000, '(')}) {
    EXPECT_RAISES(Select(text), Exception, "Illegal filter expression");
  }
}

TEST(Like, MatchesWildcardsAndEscapes) {
  // An underscore stands for one character, not one byte, so é matches "_" but not "%__". A
  // backslash makes a following wildcard or backslash literal, and before other characters it
  // stands for itself. For "abab" the first ab is not at the end, so the match has to be tried
  // again further on. The last case would take far too long if each % went back through all its
  // positions.
  const struct {
    std::string Text, Pattern;
    bool Matches;
  } cases[] = {{"", "%*", true},
               {"", "_", false},
               {"é", "_", true},
               {"é", "%__", false},
               {"abab", "%ab", true},
               {"aba", "%ab", false},
               {"100x", "100%", true},
               {"100x", "100\\%", false},
               {"100%", "100\\%", true},
               {"a\\b", "a\\b", true},
               {"a\\", "a\\\\", true},
               {"ab", "a\\_", false},
               {std::string(5000, 'a'), "%a%a%a%a%a%a%a%a%a%a%b", false}};
  for (const auto& c : cases) EXPECT_EQ(MatchesLike(c.Text, c.Pattern), c.Matches) << c.Pattern;
}

TEST(Constraint, JudgesTheValueThatIsBeingWritten) {
  TClosing<TTable> table({{"s", dtHeapString, 9}, {"n", dtInt32}});
  uint8_t* record = table.Add({"ab", 1});
  TFieldDesc& field = table.Fields()[0];
  // VALUE is not a field of the table; it becomes the alias for the value being written, and its
  // case does not matter.
  TFieldConstraint constraint(table.Fields(), "VALUE LIKE 'a%' AND value <> 'a'", "Bad s", field,
                              /*parse_now=*/true);
  field.Constraint = &constraint;
  EXPECT_EQ(constraint.AliasName(), "VALUE");

  // The new value is judged before it is stored, so the field still holds "ab" after both
  // failures. Null is refused because it does not match LIKE.
  EXPECT_RAISES(table.PutField(field, record, "b", 1, {}), Exception, "Bad s");
  EXPECT_RAISES(table.PutField(field, record, nullptr, 0, {}), Exception, "Bad s");
  EXPECT_EQ(table.Get("s"), "ab");
  table.PutField(field, record, "ac", 2, {});
  EXPECT_EQ(table.Get("s"), "ac");

  // The first unknown name, x, is taken as the alias of the value. A second one cannot be, so y is
  // reported as a missing field.
  constraint.Text = "x = 'a' OR y = 'b'";
  EXPECT_RAISES(constraint.Parse(), Exception, "Field y not found");
  constraint.Text = "s = 'z' AND n = 1";
  constraint.Parse();
  EXPECT_TRUE(constraint.ReferencesOtherFields());
  // A constraint that refers to other fields is not judged when a single field is written: "b" is
  // accepted although the condition asks for 'z'.
  EXPECT_NO_THROW(table.PutField(field, record, "b", 1, {}));
}

TEST(Constraint, OfARecordRaisesItsOwnMessage) {
  TClosing<TTable> table({{"low", dtInt32}, {"high", dtInt32}});
  TConstraints& constraints = table.RecordConstraints();
  constraints.push_back(std::make_unique<TConstraint>(table.Fields(), "low < high", "Empty", true));
  EXPECT_NO_THROW(table.CheckRecordConstraints(table.Add({1, 2}), constraints));
  // 2 < 2 is false, and the exception carries the constraint's own message, not a general one.
  EXPECT_RAISES(table.CheckRecordConstraints(table.Add({2, 2}), constraints), Exception, "Empty");
  EXPECT_RAISES(TConstraint(table.Fields(), "low <", "", true), Exception, "Illegal constraint");
  EXPECT_RAISES(TAggregateExpression(table.Fields(), ")").Parse(), Exception, "Illegal aggregate");
}

}  // namespace
}  // namespace xelvantis
