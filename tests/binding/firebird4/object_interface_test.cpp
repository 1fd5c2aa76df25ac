// The binding's declarations of the object interface, against the real Firebird client.

#include "binding/client/exchange/conversions.h"
#include "binding/database_test_base.h"
#include "binding/firebird4/real_statement.h"
#include "binding/values/timestamp_tz.h"

namespace xelvantis {
namespace {

// These tests call the real client through the binding's own declarations, so a method declared in
// the wrong place of a table shows up as a wrong result.
class ObjectInterface : public test::TDatabaseTestBase {
 protected:
  void SetUp() override { Connect(test::Client::kFirebird); }
  const TOOApi& Api() { return connection_->GDS().OOApi(); }
};

TEST_F(ObjectInterface, ReadsTheColumnsAndThePlanOfAStatement) {
  // Runs while the statement is still prepared. The metadata is held by a local reference, which
  // is gone before the statement is freed.
  const auto use = [&](void* real) {
    auto* statement = static_cast<IStatement*>(real);
    const TInterfaceRef<IMessageMetadata> metadata = Api().GetOutputMetadata(statement);
    EXPECT_THAT(
        Api().GetColumnNames(*metadata, true),
        testing::ElementsAre(testing::FieldsAre("RDB$RELATION_ID", "RDB$DATABASE", "SYSDBA", "N")));
    EXPECT_THAT(Api().GetPlan(*statement, false, true), testing::HasSubstr("RDB$DATABASE NATURAL"));
    // The second argument switches from the short plan to the explained one, which words the same
    // scan differently.
    EXPECT_THAT(Api().GetPlan(*statement, true, true), testing::HasSubstr("Full Scan"));

    const TOOStatus status = Api().GetStatus();
    // The statement has one column, with index 0, so index 1 is the first invalid one. The call
    // only records the error; Check raises it.
    metadata->Call().getField(metadata.get(), status.Get(), 1);
    EXPECT_RAISES(status.Check(), EXVCError, "Invalid index 1");
    // A newly requested status must not carry over the error just recorded.
    EXPECT_FALSE(Api().GetStatus().HasErrors());
  };
  test::WithRealStatement(connection_->GDS().fb_get_master_interface(), database_.Path(),
                          "select RDB$RELATION_ID as N from RDB$DATABASE", use);
}

#if XELVANTIS_FIREBIRD_MAJOR < 4
TEST_F(ObjectInterface, NeverCallsWhatThisVersionLacks) {
  EXPECT_EQ(connection_->GDS().GetOOApiLevel(), 1);
  IUtil& util = Api().GetUtil();
  // Day zero of TDateTime, 1899-12-30, has to match the constant by which the binding converts
  // dates.
  EXPECT_EQ(util.Call().encodeDate(&util, 1899, 12, 30), kClientDateDelta);

  std::array<uint8_t, 16> number{};
  // The refusal has to come from the binding, before it reaches for a method that the older
  // interface does not have.
  EXPECT_RAISES(Api().Int128ToString(number.data(), 0), Exception, "GDS function is not linked");
  EXPECT_RAISES(Api().StrToDecFloat(kSqlDec34, "1", number.data()), Exception, "not linked");
  EXPECT_FALSE(TTimeZoneUtils(Api()).UseClientTimeZones());
  EXPECT_RAISES(TXVCTimeStampTZ(connection_.get(), dtTimeTZ).SetAsString("12:00"), Exception,
                "does not support time zones");
}
#else
TEST_F(ObjectInterface, FirebirdFourConvertsTheNewTypesItself) {
  EXPECT_EQ(connection_->GDS().GetOOApiLevel(), 2);
  IUtil& util = Api().GetUtil();
  EXPECT_EQ(util.Call().encodeDate(&util, 1899, 12, 30), kClientDateDelta);

  std::array<uint8_t, 16> number{};
  // The digits are those of 2^127 - 1, the largest INT128, negated; scale -2 only places the
  // point.
  Api().StrToInt128(-2, "-1701411834604692317316873037158841057.27", number.data());
  EXPECT_EQ(Api().Int128ToString(number.data(), -2), "-1701411834604692317316873037158841057.27");
  // The largest finite 16-digit value, the smallest positive 34-digit one and an infinity, which
  // must come back in the same spelling. The 16-byte buffer holds either size.
  for (const auto& [type, text] : {std::pair{kSqlDec16, "-9.999999999999999E+384"},
                                   {kSqlDec34, "1E-6176"},
                                   {kSqlDec34, "-Infinity"}}) {
    Api().StrToDecFloat(type, text, number.data());
    EXPECT_EQ(Api().DecFloatToString(number.data(), type), text);
  }
  EXPECT_THROW(Api().StrToDecFloat(kSqlDec16, "twelve", number.data()), EXVCError);
  EXPECT_TRUE(TTimeZoneUtils(Api()).UseClientTimeZones());
}
#endif

}  // namespace
}  // namespace xelvantis
