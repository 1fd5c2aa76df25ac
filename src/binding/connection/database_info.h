#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

class TGDSConnection;

// Asks an attached database for facts. The items are the kInfo... codes of isc_database_info.
class TGDSDatabaseInfo {
 public:
  // Lines of a table's id, "=" and how often this attachment has done something to the table.
  using TCounts = std::vector<std::string>;

  explicit TGDSDatabaseInfo(TGDSConnection* connection) : connection_(connection) {}

  // The whole reply to one item.
  TBytes QueryInfo(uint8_t item) const;

  // An item that the server does not know gives 0, false or no text; the dialect gives 1.
  int64_t GetInfoInt(uint8_t item) const;
  bool GetInfoBool(uint8_t item) const;
  std::string GetInfoString(uint8_t item) const { return GetText(item, 0); }

  std::string GetDBFileName() const;
  std::string GetDBSiteName() const;
  bool IsRemoteConnect() const;
  int GetImplementationCode() const;
  int GetImplementationClass() const;
  std::vector<std::string> GetUserNames() const;
  // Transaction numbers, in decimal.
  std::vector<std::string> GetActiveTransactions() const;

  TCounts GetBackoutCount() const;
  TCounts GetDeleteCount() const;
  TCounts GetExpungeCount() const;
  TCounts GetInsertCount() const;
  TCounts GetPurgeCount() const;
  TCounts GetReadIdxCount() const;
  TCounts GetReadSeqCount() const;
  TCounts GetUpdateCount() const;

  int GetServerMajorVersion() const;
  int GetServerMinorVersion() const;

 private:
  TGDSConnection& Connection() const;
  // The values of the reply's clusters of this item.
  std::vector<TBytes> GetValues(uint8_t item) const;
  int GetByte(uint8_t item, size_t index) const;
  std::string GetText(uint8_t item, int index) const;
  TCounts GetOperationCounts(uint8_t item) const;

  TGDSConnection* connection_;
};

}  // namespace xelvantis
