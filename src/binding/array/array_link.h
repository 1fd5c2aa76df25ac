#pragma once

#include <string>

#include "binding/array/array_desc.h"
#include "binding/client/client_types.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TGDS;
class TGDSConnection;
class TGDSTransaction;

// The way from an array to its server: a borrowed connection and transaction or, in their place,
// bare handles of the default client library. Server failures throw EXVCError.
struct TArrayLink {
  TArrayLink(TGDSConnection* connection, TGDSTransaction* transaction)
      : Connection(connection), Transaction(transaction) {}
  TArrayLink(TClientHandle database, TClientHandle transaction)
      : BareDatabase(database), BareTransaction(transaction) {}

  TClientHandle DatabaseHandle() const;
  TClientHandle TransactionHandle() const;

  // The column's descriptor, normalised, with a scale that is not negative.
  TArrayDesc Lookup(const std::string& table_name, const std::string& column_name) const;
  // What was never written, the whole of a null array included, reads as zeros.
  TBytes GetSlice(ISC_QUAD id, const TArrayDesc& slice) const;
  // Answers the identifier of the array that results; the null identifier starts a new one.
  ISC_QUAD PutSlice(ISC_QUAD id, const TArrayDesc& slice, TBytes elements) const;

  TGDSConnection* Connection = nullptr;
  TGDSTransaction* Transaction = nullptr;
  TClientHandle BareDatabase = 0;
  TClientHandle BareTransaction = 0;
};

}  // namespace xelvantis
