#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "binding/database_test_base.h"
#include "binding/values/timestamp_tz.h"

namespace xelvantis::test {

// What the Firebird 4 tests share: the Firebird client, in a transaction, handing out zoned values
// as objects and wide numbers as BCD.
class TZonedTestBase : public TDatabaseTestBase {
 protected:
  // Sets the process's time zone, runs `schema` and connects; an empty `client_library` is the
  // Firebird client's own.
  void ConnectInZone(const char* zone, const std::string& schema,
                     const std::string& client_library = {}) {
    setenv("TZ", zone, 1);
    tzset();
    database_.Isql(schema);
    connection_ = NewConnection(Client::kFirebird);
    if (!client_library.empty()) connection_->SetProp(prClientLibrary, client_library);
    connection_->SetProp(prTimeZoneObjects, true);
    connection_->EnableFMTBCD = true;
    connection_->Connect();
    Transaction().StartTransaction();
  }

  Ref<TXVCTimeStampTZ> ZonedValue(TDataType type, std::string_view text) {
    auto value = MakeRef<TXVCTimeStampTZ>(connection_.get(), type);
    value->SetAsString(text);
    return value;
  }
};

}  // namespace xelvantis::test
