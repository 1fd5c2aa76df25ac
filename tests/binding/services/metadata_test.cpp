/*
 * Asks the metadata reader for its lists and compares the rows, flattened to text, with a schema
 * made for the purpose. A script creates one or more objects of many kinds, then a reader from the
 * connection answers each request by kind and restrictions. Names with quotes, lower case and
 * blanks check that restrictions are matched as names and never read as SQL.
 */
#include "access/services/metadata.h"

#include "binding/database_test_base.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class MetaData : public test::TEachClientTest {
 protected:
  void SetUp() override {
    // Goes through isql because SET TERM is a command of that tool, not of the server. The primary
    // key lists PART before ID, against the order of the columns, so that key order and column
    // order can be told apart.
    database_.Isql(R"(
      create domain AMOUNT as numeric(12,2) default 1.5 not null;
      create table "O'Hara" (ID integer constraint NOT_NULL_ID not null,
        PART varchar(5) default 'a b' constraint NOT_NULL_PART not null, TOTAL AMOUNT,
        constraint PK primary key (PART, ID), constraint POSITIVE check (TOTAL > 0));
      create table CHILD (ID integer constraint UQ unique, PART varchar(5),
        constraint FK foreign key (PART, ID) references "O'Hara");
      create descending index BY_PART on CHILD (PART);
      create view V as select ID from CHILD;
      comment on table CHILD is 'the children';
      comment on column CHILD.ID is 'a number';
      create role CLERK;
      create generator G;
      set term ^;
      create procedure P (A integer, B AMOUNT) returns (C varchar(3)) as begin end^
      create function F (A smallint) returns bigint as begin return 1; end^
      create package K as begin procedure INSIDE; end^
      set term ;^)");
    TEachClientTest::SetUp();
    reader_ = connection_->GetMetaDataClass()();
  }

  // Each row as the values of `columns`, or of all columns, joined by "|".
  std::vector<std::string> List(std::string_view kind, const TRestrictions& restrictions,
                                std::string_view columns = {}) {
    TData& data = reader_->RequestMetaData(connection_.get(), &Transaction(), kind, restrictions);
    // The commas at both ends make whole names match: ",NAME," is not found in ",TABLE_NAME,".
    const std::string wanted = "," + std::string(columns) + ",";
    std::vector<std::string> rows;
    for (TDataHelper row(data); row.Next();) {
      std::vector<std::string> values;
      for (const auto& field : data.Fields()) {
        // Fields come in the order of the result, whatever the order in `columns`.
        if (!columns.empty() && wanted.find("," + field->Name + ",") == std::string::npos) continue;
        values.push_back(row.GetFieldValue(field->FieldNo).AsString());
      }
      rows.push_back(Join(values, "|"));
    }
    return rows;
  }

  std::unique_ptr<TCRMetaData> reader_;
};
FOR_EACH_CLIENT(MetaData);

TEST_P(MetaData, ListsTablesAndColumns) {
  // The list must not depend on the string mode of the connection.
  for (const bool unicode : {false, true}) {
    Reconnect(prUseUnicode, unicode);
    EXPECT_THAT(List("Tables", {"SCOPE=local"}),
                ElementsAre("||CHILD|TABLE|the children", "||O'Hara|TABLE|", "||V|VIEW|"));
  }
  EXPECT_THAT(List("Tables", {"TABLE_TYPE=view"}, "TABLE_NAME"), ElementsAre("V"));
  // One restriction may hold several types parted by commas, and a name is matched without regard
  // to its case or the blanks around it.
  EXPECT_THAT(List("Tables", {"TABLE_TYPE=TABLE, SYSTEM TABLE", "TABLE_NAME= rdb$roles "}),
              ElementsAre("||RDB$ROLES|SYSTEM TABLE|"));
  // Pasted between quotes, this would become 'x' or ''='' and match each table. As a plain value
  // it matches none.
  EXPECT_THAT(List("Tables", {"TABLE_NAME=x' or ''='"}), IsEmpty());

  // The length of PART is 20 for varchar(5), so it counts four bytes to a character. TOTAL takes
  // precision 12, scale -2 and default 1.5 from its domain.
  EXPECT_THAT(List("Columns", {"TABLE_NAME=\"O'Hara\""}),
              ElementsAre("||O'Hara|ID|0|8|0|4|0|0|0||", "||O'Hara|PART|1|37|0|20||0|0|'a b'|",
                          "||O'Hara|TOTAL|2|16|1|8|12|-2|0|1.5|"));
  EXPECT_THAT(List("Columns", {"TABLE_NAME=child", "COLUMN_NAME=id"}, "NULLABLE,DESCRIPTION"),
              ElementsAre("1|a number"));
}

TEST_P(MetaData, ListsRoutinesAndTheirParameters) {
  // With OnFirebird() each row has one more column, for the package, which is empty for a routine
  // outside of any.
  const std::string package = OnFirebird() ? "|" : "";
  // The closing 2 and 1 count the inputs A and B and the output C.
  EXPECT_THAT(List("Procedures", {"PROCEDURE_NAME=p"}), ElementsAre(package + "||P|PROCEDURE|2|1"));
  EXPECT_THAT(List("ProcedureParameters", {"PROCEDURE_NAME=p"}),
              ElementsAre(package + "||P|A|0|IN|8|0|4|0|0", package + "||P|B|1|IN|16|1|8|12|-2",
                          package + "||P|C|0|OUT|37|0|12||0"));
  // Both spellings of the restriction must work.
  for (const char* restriction : {"PARAM_NAME=b", "PARAMETER_NAME=b"}) {
    EXPECT_THAT(List("ProcedureParameters", {restriction}, "PARAMETER_NAME"), ElementsAre("B"));
  }
  if (!OnFirebird()) return;

  // Firebird 4 has a system package with a function of its own.
  std::vector<std::string> functions = {"|||F|FUNCTION|1|1"};
  std::vector<std::string> parameters = {"A|IN", "Result|OUT"};
  if (test::kFirebirdMajor >= 4) {
    functions.emplace_back("||RDB$TIME_ZONE_UTIL|DATABASE_VERSION|FUNCTION|0|1");
    // The result of the system function comes ahead of the parameters of F, although the list of
    // functions has F first.
    parameters.insert(parameters.begin(), "Result|OUT");
  }
  EXPECT_THAT(List("Procedures", {"PROCEDURE_TYPE=function"}),
              testing::ElementsAreArray(functions));
  EXPECT_THAT(List("Procedures", {"PROCEDURE_PACKAGE=k"}), ElementsAre("||K|INSIDE|PROCEDURE|0|0"));
  EXPECT_THAT(List("ProcedureParameters", {"PROCEDURE_TYPE=FUNCTION"}, "PARAMETER_NAME,DIRECTION"),
              testing::ElementsAreArray(parameters));
}

TEST_P(MetaData, ListsIndexesAndConstraints) {
  // Only BY_PART was created by name. The other two are the indexes that the server makes for the
  // foreign key and the unique constraint.
  EXPECT_THAT(List("Indexes", {"TABLE_NAME=child"}),
              ElementsAre("||CHILD|||BY_PART|0|DESC", "||CHILD|||FK|0|ASC", "||CHILD|||UQ|1|ASC"));
  // UNIQUE=0 leaves out UQ. The columns of FK follow the key, PART before ID, with positions from
  // 0, whereas constraint columns below count from 1.
  EXPECT_THAT(List("IndexColumns", {"TABLE_NAME=child", "UNIQUE=0"}),
              ElementsAre("||CHILD|||BY_PART|PART|0|DESC", "||CHILD|||FK|PART|0|ASC",
                          "||CHILD|||FK|ID|1|ASC"));

  EXPECT_THAT(List("Constraints", {"TABLE_NAME=child"}),
              ElementsAre("||CHILD|FK|FOREIGN KEY|||FK", "||CHILD|UQ|UNIQUE|||UQ"));
  // NOT NULL constraints are listed as checks. An unknown type beside a known one is passed over.
  for (const char* types : {"CONSTRAINT_TYPE=check", "CONSTRAINT_TYPE=UNKNOWN, CHECK"}) {
    EXPECT_THAT(List("Constraints", {types}, "CONSTRAINT_NAME,CONSTRAINT_TYPE"),
                ElementsAre("NOT_NULL_ID|CHECK", "NOT_NULL_PART|CHECK", "POSITIVE|CHECK"));
  }
  // With no known type at all the answer is empty, rather than a list without the filter.
  EXPECT_THAT(List("Constraints", {"CONSTRAINT_TYPE=other"}), IsEmpty());
  EXPECT_THAT(List("ConstraintColumns", {"CONSTRAINT_NAME=pk"}),
              ElementsAre("||O'Hara|PK|PART|1", "||O'Hara|PK|ID|2"));
}

TEST_P(MetaData, AddsRolesAndGenerators) {
  EXPECT_THAT(List("Roles", {"ROLE_NAME=clerk"}), ElementsAre("CLERK"));
  // G stands alone here, so the local scope leaves out the generators of the system.
  EXPECT_THAT(List("Generators", {"SCOPE=LOCAL"}), ElementsAre("G"));
  EXPECT_THAT(List("Restrictions", {"METADATA_NAME=roles"}), ElementsAre("roles|ROLE_NAME"));

  const std::vector<std::string> kinds = List("MetaDataKinds", {});
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  EXPECT_THAT(kinds, Contains("Generators"));
  // Every kind must answer without restrictions and find something, so a new kind needs an object
  // of its own in the script above, unless the system supplies one.
  for (const std::string& kind : kinds) EXPECT_FALSE(List(kind, {}).empty()) << kind;
}

}  // namespace
}  // namespace xelvantis
