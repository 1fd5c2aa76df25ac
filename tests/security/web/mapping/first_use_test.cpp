/*
 * Lists a few first uses of property lists and of the shared ping as named checks, and hands them
 * to a helper that runs them in forks.
 */
#include <gtest/gtest.h>

#include "security/web/mapping/nullable.h"
#include "security/web/signalr/hub_messages.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

bool ListNullableProperties() {
  const IntegerNullable value;
  const TPropertyList& properties = value.Properties();
  return properties.Find("IsNull") != nullptr && properties.Find("Value") != nullptr;
}

// The rows hold functions, so building the table calls no Properties(); that work starts when a
// row runs.
const test::TFirstUseRow kFirstUses[] = {
    {"the properties of a nullable value", ListNullableProperties},
    {"the properties of a plain object",
     [] { return TSerializable().Properties().begin() == TSerializable().Properties().end(); }},
    {"the shared ping", [] { return !TScPingMessage::Instance().ToString().empty(); }},
};

TEST(FirstUse, ServesTheForksOfAProcessMakingItsMappings) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
