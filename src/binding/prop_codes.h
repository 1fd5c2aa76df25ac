#pragma once

#include "access/prop_codes.h"  // IWYU pragma: export

// The property codes that the binding adds to the driver model's.

namespace xelvantis {

enum : int {
  // Connections.
  prDatabaseReadOnly = 30,  // Read only.
  prCharset = 1001,
  prRole = 1003,
  prDBSQLDialect = 1004,  // Read only.
  prSQLDialect = 1005,
  prCharLength = 1006,  // Bytes per character; 0 asks the server.
  prReserved1007 = 1007,
  prEnableMemos = 1008,  // Text blobs become text fields rather than binary ones.
  prClientLibrary = 1022,
  prExactNumerics = 1023,  // A NUMERIC or DECIMAL of scale 0 is mapped like a scaled one.
  prProtocol = 1024,
  prReserved1029 = 1029,
  prTrustedAuthentication = 1034,
  prNoDBTriggers = 1035,
  prAlwaysAddPort = 1036,  // Shared by every connection of the process.
  prReserved1037 = 1037,
  prWireCompression = 1038,
  prConnectionParams = 1040,
  prSSLServerPublicFile = 1041,
  prSSLServerPublicPath = 1042,
  prSSLClientCertFile = 1043,
  prSSLClientPassPhraseFile = 1044,
  prSSLClientPassPhrase = 1045,
  prTimeZoneObjects = 1047,  // Zoned values keep their zone rather than become local times.

  // Transactions.
  prTransactionParams = 1033,

  // Commands.
  prPlan = 1011,               // Read only.
  prQueryRowsAffected = 1012,  // Also a record set's.
  prParsedSQLType = 1013,
  prStreamedBlobs = 1016,
  prCacheBlobs = 1017,
  prCacheArrays = 1019,
  prRowsInserted = 1026,  // Read only, like the next three.
  prRowsUpdated = 1027,
  prRowsDeleted = 1028,
  prDetailedPlan = 1046,

  // Loaders.
  prInsertMode = 1030,
  prRowsPerBatch = 1031,

  // Record sets.
  prAutoUnprepare = 1009,
  prCursorName = 1010,  // Read only.
  prDeferredBlobRead = 1015,
  prComplexArrayFields = 1018,
  prDeferredArrayRead = 1020,
  prBooleanDomainFields = 1021,
  prQueryFieldSources = 1032,
};

}  // namespace xelvantis
