#include "binding/connection/database_info.h"

#include "access/messages.h"
#include "binding/client/exchange/info_reader.h"
#include "binding/connection/gds_connection.h"
#include "binding/messages.h"
#include "runtime/text/text.h"

namespace xelvantis {

TGDSConnection& TGDSDatabaseInfo::Connection() const {
  if (!connection_) throw Exception(kConnectionNotDefined);
  return *connection_;
}

TBytes TGDSDatabaseInfo::QueryInfo(uint8_t item) const {
  TGDSConnection& connection = Connection();
  return xelvantis::QueryInfo(1024, [&](int16_t size, uint8_t* reply) {
    TStatusVector status{};
    connection.Check(
        status, connection.GDS().isc_database_info(status.data(), connection.DatabaseHandle(), 1,
                                                   &item, size, reply));
  });
}

std::vector<TBytes> TGDSDatabaseInfo::GetValues(uint8_t item) const {
  const TBytes reply = QueryInfo(item);
  TInfoReader reader(reply);
  std::vector<TBytes> values;
  while (const std::optional<TInfoCluster> cluster = reader.Find(item)) {
    values.push_back(ToBytes(cluster->Value));
  }
  return values;
}

int TGDSDatabaseInfo::GetByte(uint8_t item, size_t index) const {
  const std::vector<TBytes> values = GetValues(item);
  return !values.empty() && index < values[0].size() ? values[0][index] : 0;
}

// The value is a count, then texts that each have a length byte.
std::string TGDSDatabaseInfo::GetText(uint8_t item, int index) const {
  const std::vector<TBytes> values = GetValues(item);
  if (values.empty() || values[0].empty()) return {};
  TByteView texts = TByteView(values[0]).subspan(1);
  for (; index > 0; --index) TakeCountedText(texts);
  return std::string(TakeCountedText(texts).value_or(""));
}

int64_t TGDSDatabaseInfo::GetInfoInt(uint8_t item) const {
  if (item == kInfoBaseLevel) return GetByte(item, 1);
  const std::vector<TBytes> values = GetValues(item);
  if (values.empty()) return item == kInfoDbSqlDialect ? 1 : 0;
  return TInfoCluster{item, values[0]}.AsInteger();
}

bool TGDSDatabaseInfo::GetInfoBool(uint8_t item) const {
  constexpr int kFirstOdsWithReadOnly = 10;
  if (item == kInfoDbReadOnly && GetInfoInt(kInfoOdsVersion) < kFirstOdsWithReadOnly) return false;
  return static_cast<uint8_t>(GetInfoInt(item)) != 0;
}

std::string TGDSDatabaseInfo::GetDBFileName() const { return GetText(kInfoDbId, 0); }

std::string TGDSDatabaseInfo::GetDBSiteName() const { return GetText(kInfoDbId, 1); }

bool TGDSDatabaseInfo::IsRemoteConnect() const {
  constexpr int kRemoteNameCount = 4;
  return GetByte(kInfoDbId, 0) == kRemoteNameCount;
}

int TGDSDatabaseInfo::GetImplementationCode() const { return GetByte(kInfoImplementation, 0); }

int TGDSDatabaseInfo::GetImplementationClass() const { return GetByte(kInfoImplementation, 1); }

std::vector<std::string> TGDSDatabaseInfo::GetUserNames() const {
  std::vector<std::string> names;
  for (const TBytes& value : GetValues(kInfoUserNames)) {
    TByteView rest = value;
    if (const std::optional<std::string_view> name = TakeCountedText(rest)) {
      names.emplace_back(*name);
    }
  }
  return names;
}

std::vector<std::string> TGDSDatabaseInfo::GetActiveTransactions() const {
  std::vector<std::string> numbers;
  for (const TBytes& value : GetValues(kInfoActiveTransactions)) {
    numbers.push_back(std::to_string(TInfoCluster{kInfoActiveTransactions, value}.AsInteger()));
  }
  return numbers;
}

TGDSDatabaseInfo::TCounts TGDSDatabaseInfo::GetOperationCounts(uint8_t item) const {
  constexpr size_t kEntrySize = sizeof(uint16_t) + sizeof(uint32_t);
  TCounts counts;
  for (const TBytes& value : GetValues(item)) {
    for (size_t at = 0; at + kEntrySize <= value.size(); at += kEntrySize) {
      counts.push_back(Format("%d=%d", LoadLE<uint16_t>(&value[at]),
                              LoadLE<uint32_t>(&value[at + sizeof(uint16_t)])));
    }
  }
  return counts;
}

using TCounts = TGDSDatabaseInfo::TCounts;

TCounts TGDSDatabaseInfo::GetBackoutCount() const { return GetOperationCounts(kInfoBackoutCount); }
TCounts TGDSDatabaseInfo::GetDeleteCount() const { return GetOperationCounts(kInfoDeleteCount); }
TCounts TGDSDatabaseInfo::GetExpungeCount() const { return GetOperationCounts(kInfoExpungeCount); }
TCounts TGDSDatabaseInfo::GetInsertCount() const { return GetOperationCounts(kInfoInsertCount); }
TCounts TGDSDatabaseInfo::GetPurgeCount() const { return GetOperationCounts(kInfoPurgeCount); }
TCounts TGDSDatabaseInfo::GetReadIdxCount() const { return GetOperationCounts(kInfoReadIdxCount); }
TCounts TGDSDatabaseInfo::GetReadSeqCount() const { return GetOperationCounts(kInfoReadSeqCount); }
TCounts TGDSDatabaseInfo::GetUpdateCount() const { return GetOperationCounts(kInfoUpdateCount); }

int TGDSDatabaseInfo::GetServerMajorVersion() const { return Connection().GetServerMajorVersion(); }

int TGDSDatabaseInfo::GetServerMinorVersion() const { return Connection().GetServerMinorVersion(); }

}  // namespace xelvantis
