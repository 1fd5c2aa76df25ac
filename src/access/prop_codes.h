#pragma once

#include <string_view>

// The property codes that the driver model's `SetProp` and `GetProp` understand. Drivers number
// their own from 1001 and the Python layer from 50002. The numbers are part of the interface.

namespace xelvantis {

enum : int {
  // Connections.
  prUsername = 1,
  prPassword = 2,
  prServer = 3,
  prDisconnectedMode = 4,  // Raised around the disconnection that precedes a reconnection.
  prAutoCommit = 5,        // Also a command's and an alerter's.
  prConvertEOL = 16,
  prKeepServerInfo = 19,
  prIsolationLevel = 22,  // Also a transaction's.
  prDatabase = 24,
  prPort = 25,
  prMaxStringSize = 26,
  prEnableBCD = 27,     // Also a command's.
  prEnableFMTBCD = 28,  // Also a command's.
  prDefaultSortType = 34,
  prReserved35 = 35,
  prOption47 = 47,
  prIPVersion = 83,   // Answered by drivers only.
  prUseUnicode = 93,  // Answered by drivers only.
  prTimeKind = 101,

  // The transport options of connections and pool keys.
  prUseHttp = 50,
  prHttpUrl = 51,
  prHttpUsername = 52,
  prHttpPassword = 53,
  prHttpToken = 54,
  prHttpAuthenticationType = 55,
  prHttpTrustServerCertificate = 56,
  prProxyHostname = 57,
  prProxyPort = 58,
  prProxyUsername = 59,
  prProxyPassword = 60,
  prProxySocksVersion = 61,
  prProxyResolveDNS = 62,
  prProxyUseSystemSettings = 63,
  prUseSSL = 64,
  prSSLCA = 65,
  prSSLCert = 66,
  prSSLKey = 67,
  prSSLCipher = 68,
  prSSLIgnoreServerCertificateValidity = 69,
  prSSLIgnoreServerCertificateConstraints = 70,
  prSSLTrustServerCertificate = 71,
  prSSLIgnoreServerCertificateInsecurity = 72,
  prSSLKeyPassword = 73,
  prUseSSH = 74,
  prSSHHostname = 75,
  prSSHPort = 76,
  prSSHUsername = 77,
  prSSHPassword = 78,
  prSSHClientKey = 79,
  prSSHServerKey = 80,
  prSSHPath = 81,
  prSSHClientKeyPassword = 82,

  // Transactions.
  prTransactionReadOnly = 23,

  // Commands.
  prScanParams = 7,
  prStatementType = 8,  // Answered by drivers only.
  prAffectedRows = 9,   // Answered by drivers only: inserted, updated and deleted rows together.
  prIsBatchCommand = 20,
  prQuoteNames = 21,  // Also a loader's.
  prReserved29 = 29,
  prOption31 = 31,
  prReserved32 = 32,
  prDescribeParams = 40,
  prParamsChanged = 49,
  prRowsAffected = 91,
  prReserved92 = 92,
  prReserved95 = 95,
  prBatchIters = 96,
  prBatchOffset = 97,

  // Record sets.
  prUniDirectional = 10,
  prFetchRows = 11,
  prFetchAll = 12,
  prLongCharsAsStrings = 14,
  prInlineStrings = 15,
  prIndexFieldNames = 17,
  prOption30 = 30,  // Like `prOption84`, makes refresh statements reuse the query's text.
  prFetchAllLocked = 33,
  prFieldsAsString = 36,  // Answered by drivers only.
  prDetectComputedColumns = 37,
  prOption38 = 38,
  prFieldOrigins = 39,
  prReserved41 = 41,
  prEncryptedFields = 42,
  prOption84 = 84,
  prOption85 = 85,
  prKeyFields = 86,
  prUpdatingTable = 87,
  prOption89 = 89,
  prOption90 = 90,
  prFieldStates = 94,

  // Loaders.
  prClearValuesAfterRow = 98,

  // The one code that `TCRConnectionStringBuilder` accepts in a text but never applies or prints.
  prIgnoredParam = -8,
};

// Refuses a property code on behalf of `method`, as in "TCRCommand.SetProp".
[[noreturn]] void RaiseInvalidProp(std::string_view method, int prop);

}  // namespace xelvantis
