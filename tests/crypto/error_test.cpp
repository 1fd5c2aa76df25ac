#include "crypto/error.h"

#include <gmock/gmock.h>

#include <thread>

namespace xelvantis::test {
namespace {

auto IsError(int code, const std::string& message) {
  return testing::AllOf(testing::Field(&EScError::ErrorCode, code),
                        testing::Property(&Exception::Message, message));
}

TEST(SecurityError, CarriesItsCodeAndFillsPlaceholdersOnlyWhenGivenArguments) {
  EXPECT_THAT(EScError(seInvalidInputArgs), IsError(2, "Invalid input arguments"));
  EXPECT_THAT(EScError(sePropertyNotDefined), IsError(301, "The %s property is not defined"));
  EXPECT_THAT(EScError(seFailureAlert, 40),
              IsError(114, "The other side has sent a failure alert: [40]"));
  EXPECT_THAT(EScError::CreateMsg("100%s"), IsError(1, "100%s"));
  EXPECT_THAT(EScError::CreateFmt(seObjectNotFound, scconsts::sobjnamenotfound, "Key", "k"),
              IsError(168, "Key \"k\" not found"));
}

TEST(SecurityError, ADerivedErrorCrossesThreadsWithItsClassAndCode) {
  XELVANTIS_EXCEPTION(EDerived, EScError);
  std::exception_ptr clone = CloneException();
  EXPECT_FALSE(clone);
  std::thread([&] {
    try {
      throw EDerived(seWrongDataFormat);
    } catch (const Exception&) {
      clone = CloneException();
    }
  }).join();
  EXPECT_THAT([&] { std::rethrow_exception(clone); },
              testing::Throws<EDerived>(IsError(167, "Wrong data format")));
}

}  // namespace
}  // namespace xelvantis::test
