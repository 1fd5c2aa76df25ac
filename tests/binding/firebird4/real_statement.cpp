/*
 * Attaches to a database with the real client, prepares one statement, lends it to a callback and
 * then takes everything down in reverse order; the throwing status turns a failed call into an
 * exception.
 */
#include "binding/firebird4/real_statement.h"

#include <firebird/Interface.h>

namespace xelvantis::test {

void WithRealStatement(void* master, const std::string& database, const char* sql,
                       const std::function<void(void* statement)>& use) {
  auto& firebird = *static_cast<Firebird::IMaster*>(master);
  Firebird::ThrowStatusWrapper status(firebird.getStatus());
  Firebird::IProvider* provider = firebird.getDispatcher();
  Firebird::IAttachment* attachment =
      provider->attachDatabase(&status, database.c_str(), 0, nullptr);
  Firebird::ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
  Firebird::IStatement* statement =
      attachment->prepare(&status, transaction, 0, sql, SQL_DIALECT_V6, 0);
  use(statement);
  // Free, commit and detach also release their interfaces when they succeed, so only the provider
  // and the status are let go explicitly.
  statement->free(&status);
  transaction->commit(&status);
  attachment->detach(&status);
  provider->release();
  status.dispose();
}

}  // namespace xelvantis::test
