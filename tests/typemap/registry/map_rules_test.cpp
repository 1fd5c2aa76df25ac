/*
 * Checks how rules that map database columns to data types are added, refused, searched and
 * copied. Each test gets a fixture with a fresh rule list, while the database types are registered
 * in the table shared through DBTypeInfos(). Rules are added before the lookups, and the order of
 * adding decides which of several fitting rules is found.
 */
#include "typemap/map_rules.h"

#include <gtest/gtest.h>

#include "support/raises.h"
#include "typemap/converter_manager.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

constexpr uint16_t kBoolean = 401;
constexpr uint16_t kVarchar = 413;

class MapRules : public testing::Test {
 protected:
  // Runs anew for each test and may register the same codes again, which works because a second
  // Add for a known code changes nothing.
  MapRules() {
    DBTypeInfos().Add(kBoolean, "Boolean", /*has_length=*/false, /*has_scale=*/false);
    DBTypeInfos().Add(kVarchar, "Varchar", /*has_length=*/true, /*has_scale=*/false);
  }

  TMapRulePtr Add(std::string_view field, uint16_t db_type, int min_length = kAnySize,
                  int max_length = kAnySize, int max_scale = kAnySize) {
    return rules_.AddRule(field, db_type, min_length, max_length, kAnySize, max_scale, dtInt32,
                          kAnySize, kAnySize, /*ignore_errors=*/false);
  }

  TCRMapRules rules_;
};

TEST_F(MapRules, FindDatabaseTypesByCodeAndByName) {
  DBTypeInfos().Add(kBoolean, "Other", /*has_length=*/true, /*has_scale=*/true);
  EXPECT_EQ(DBTypeInfos().FindTypeInfo(kBoolean)->Name, "Boolean");
  // Names match without regard to case or outer blanks. The second argument narrows the search:
  // Boolean (401) is found with 400 but not with 500.
  EXPECT_EQ(DBTypeInfos().FindTypeInfoByName(" boolean ", 400)->DBType, kBoolean);
  EXPECT_EQ(DBTypeInfos().FindTypeInfoByName("VARCHAR", 0)->DBType, kVarchar);
  EXPECT_EQ(DBTypeInfos().FindTypeInfoByName("Boolean", 500), nullptr);
}

TEST_F(MapRules, RefuseWhatTheDatabaseTypeDoesNotAllow) {
  EXPECT_RAISES(Add("", 0), EInvalidDBTypeMapping, "Database type is not defined");
  EXPECT_RAISES(Add("ID", 999), EInvalidDBTypeMapping, "Unsupported database type: 999");
  EXPECT_RAISES(Add("", kBoolean, 10), EInvalidDBTypeMapping,
                "Length can't be specified for the \"Boolean\" database type");
  EXPECT_RAISES(Add("", kVarchar, 1, 2, 3), EInvalidDBTypeMapping,
                "Scale can't be specified for the \"Varchar\" database type");
  // Turns refusal into a null result. The count of 0 also shows that the four failed additions
  // above left nothing behind.
  rules_.IgnoreInvalidRules = true;
  EXPECT_EQ(Add("", 999), nullptr);
  EXPECT_EQ(rules_.Count(), 0);
}

TEST_F(MapRules, GiveTheFirstRuleThatFits) {
  const TMapRulePtr short_name = Add("größe", kVarchar, 5, 10);
  const TMapRulePtr any_name = Add("Größe", 0);
  const TMapRulePtr any_varchar = Add("", kVarchar);

  // An open length fits the bounds, and 5 and 10 show that both ends of the range belong to it.
  for (const int length : {kAnySize, 5, 10}) {
    EXPECT_EQ(rules_.FindByFieldName("GRÖßE", kVarchar, length, 0), short_name);
    EXPECT_EQ(rules_.FindByDBType(kVarchar, length, 0), short_name);
  }
  // Outside 5 to 10 the first rule drops out: by name the next is any_name, by type any_varchar,
  // as any_name carries no type.
  for (const int length : {4, 11}) {
    EXPECT_EQ(rules_.FindByFieldName("größe", kVarchar, length, 0), any_name);
    EXPECT_EQ(rules_.FindByDBType(kVarchar, length, 0), any_varchar);
  }
  // Field names are not trimmed, and an empty name or type 0 finds nothing although rules with
  // those values exist.
  EXPECT_EQ(rules_.FindByFieldName(" größe", kVarchar, 5, 0), nullptr);
  EXPECT_EQ(rules_.FindByFieldName("", kVarchar, 5, 0), nullptr);
  EXPECT_EQ(rules_.FindByDBType(0, 5, 0), nullptr);
}

TEST_F(MapRules, TakeADateFormatFromTheDriver) {
  struct TManager : TConverterManager {
    std::string GetDateTimeFormat() const override { return "yyyy hh"; }
  };
  struct TDriverRules : TCRMapRules {
    TConverterManager& GetConverterManager() const override { return Manager; }
    mutable TManager Manager;
  } driver_rules;
  const auto format = [](TCRMapRules& rules, TDataType type, std::string_view given) {
    return rules.AddRule("F", 0, -1, -1, -1, -1, type, -1, -1, /*ignore_errors=*/false, given)
        ->Format;
  };

  EXPECT_EQ(format(driver_rules, dtSQLTimeStamp, ""), "yyyy hh");
  EXPECT_EQ(format(driver_rules, dtDateTime, "dd"), "dd");
  // dtDate takes no format from the driver, yet the manager is still asked for, as the next check
  // shows.
  EXPECT_EQ(format(driver_rules, dtDate, ""), "");
  EXPECT_RAISES(format(rules_, dtDate, ""), Exception,
                "The TCRMapRules.GetConverterManager function must be overriden");
}

TEST_F(MapRules, AssignWhatBothClassesHave) {
  const TMapRulePtr rule = Add("ID", kVarchar, 5, 10);
  TCRMapRule same_kind;
  TMapRule base;
  rule->AssignTo(same_kind);
  rule->AssignTo(base);
  EXPECT_EQ(same_kind.FieldType, dtInt32);
  EXPECT_EQ(same_kind.DBLengthMax, 10);
  EXPECT_EQ(base.FieldName, "ID");
}

}  // namespace
}  // namespace xelvantis
