#pragma once

// The numbers that the client library's interface gives a meaning.

#include <cstdint>

#include "binding/client/client_types.h"

namespace xelvantis {

// Types of descriptor-area entries, without the low bit that marks an entry as nullable.
inline constexpr int kSqlVarying = 448;
inline constexpr int kSqlText = 452;
inline constexpr int kSqlDouble = 480;
inline constexpr int kSqlFloat = 482;
inline constexpr int kSqlLong = 496;
inline constexpr int kSqlShort = 500;
inline constexpr int kSqlTimeStamp = 510;
inline constexpr int kSqlBlob = 520;
inline constexpr int kSqlArray = 540;
inline constexpr int kSqlQuad = 550;
inline constexpr int kSqlTime = 560;
inline constexpr int kSqlDate = 570;
inline constexpr int kSqlInt64 = 580;
inline constexpr int kSqlBoolean = 590;  // Two bytes.
inline constexpr int kSqlTimeStampTZEx = 32748;
inline constexpr int kSqlTimeTZEx = 32750;
inline constexpr int kSqlInt128 = 32752;
inline constexpr int kSqlTimeStampTZ = 32754;
inline constexpr int kSqlTimeTZ = 32756;
inline constexpr int kSqlDec16 = 32760;
inline constexpr int kSqlDec34 = 32762;
inline constexpr int kSqlFirebirdBoolean = 32764;  // One byte.
inline constexpr int kSqlNullable = 1;

inline constexpr int16_t kIndicatorNull = -1;
inline constexpr int16_t kIndicatorNotNull = 0;

constexpr bool IsTextSqlType(int type) { return type == kSqlText || type == kSqlVarying; }
constexpr bool IsIntegerSqlType(int type) {
  return type == kSqlShort || type == kSqlLong || type == kSqlInt64;
}
constexpr bool IsBlobSqlType(int type) { return type == kSqlBlob || type == kSqlQuad; }
constexpr bool IsBooleanSqlType(int type) {
  return type == kSqlBoolean || type == kSqlFirebirdBoolean;
}
constexpr bool IsTimeTZSqlType(int type) { return type == kSqlTimeTZ || type == kSqlTimeTZEx; }
constexpr bool IsTimeStampTZSqlType(int type) {
  return type == kSqlTimeStampTZ || type == kSqlTimeStampTZEx;
}
// The numbers that only the client library can turn into text.
constexpr bool IsWideNumberSqlType(int type) {
  return type == kSqlInt128 || type == kSqlDec16 || type == kSqlDec34;
}

// Sub-types of integer and blob entries. The sub-type of a text entry is its character set.
inline constexpr int kSubTypeNumeric = 1;
inline constexpr int kSubTypeDecimal = 2;
inline constexpr int kSubTypeTextBlob = 1;

inline constexpr int kCharsetNone = 0;
inline constexpr int kCharsetOctets = 1;
inline constexpr int kCharsetUnicodeFss = 3;
inline constexpr int kCharsetFirebirdUtf8 = 4;
inline constexpr int kCharsetUtf8 = 59;

// What a prepared statement says that it is.
enum TStatementType : uint16_t {
  stmtNone = 0,
  stmtSelect = 1,
  stmtInsert = 2,
  stmtUpdate = 3,
  stmtDelete = 4,
  stmtDDL = 5,
  stmtGetSegment = 6,
  stmtPutSegment = 7,
  stmtExecProcedure = 8,
  stmtStartTransaction = 9,
  stmtCommit = 10,
  stmtRollback = 11,
  stmtSelectForUpdate = 12,
  stmtSetGenerator = 13,
  stmtSavepoint = 14,
};

// Options of isc_dsql_free_statement and fb_cancel_operation.
inline constexpr uint16_t kDsqlClose = 1;
inline constexpr uint16_t kDsqlDrop = 2;
inline constexpr uint16_t kDsqlCancel = 4;
inline constexpr uint16_t kCancelRaise = 3;

// Results of client calls that are not plain failures.
inline constexpr ISC_STATUS kFetchEndOfData = 100;
inline constexpr ISC_STATUS kIscSegment = 335544366;  // Only part of the segment fitted.
inline constexpr ISC_STATUS kIscSegmentEof = 335544367;
inline constexpr ISC_STATUS kIscFieldNotDefined = 335544396;
inline constexpr ISC_STATUS kIscCursorAlreadyClosed = 335544577;
inline constexpr ISC_STATUS kIscLostDbConnection = 335544741;
inline constexpr ISC_STATUS kIscCancelled = 335544794;
inline constexpr ISC_STATUS kIscNothingToCancel = 335544933;
// "Unexpected end of command", with the line and the column as numbers.
inline constexpr ISC_STATUS kIscCommandEnd = 335544851;
// A failure whose message is its one text argument.
inline constexpr ISC_STATUS kIscRandom = 335544382;

// Kinds of the entries of a status vector; a counted string takes two words, the others one.
inline constexpr ISC_STATUS kArgEnd = 0;
inline constexpr ISC_STATUS kArgGds = 1;
inline constexpr ISC_STATUS kArgString = 2;
inline constexpr ISC_STATUS kArgCountedString = 3;
inline constexpr ISC_STATUS kArgNumber = 4;
inline constexpr ISC_STATUS kArgInterpreted = 5;
inline constexpr ISC_STATUS kArgSqlState = 19;

// Items of every information reply.
inline constexpr uint8_t kInfoEnd = 1;
inline constexpr uint8_t kInfoTruncated = 2;

// Items of isc_database_info.
inline constexpr uint8_t kInfoDbId = 4;
inline constexpr uint8_t kInfoImplementation = 11;
inline constexpr uint8_t kInfoIscVersion = 12;
inline constexpr uint8_t kInfoBaseLevel = 13;
inline constexpr uint8_t kInfoReadSeqCount = 23;
inline constexpr uint8_t kInfoReadIdxCount = 24;
inline constexpr uint8_t kInfoInsertCount = 25;
inline constexpr uint8_t kInfoUpdateCount = 26;
inline constexpr uint8_t kInfoDeleteCount = 27;
inline constexpr uint8_t kInfoBackoutCount = 28;
inline constexpr uint8_t kInfoPurgeCount = 29;
inline constexpr uint8_t kInfoExpungeCount = 30;
inline constexpr uint8_t kInfoOdsVersion = 32;
inline constexpr uint8_t kInfoUserNames = 53;
inline constexpr uint8_t kInfoDbSqlDialect = 62;
inline constexpr uint8_t kInfoDbReadOnly = 63;
inline constexpr uint8_t kInfoAttachmentCharset = 101;
inline constexpr uint8_t kInfoFirebirdVersion = 103;
inline constexpr uint8_t kInfoActiveTransactions = 109;

// Item of isc_transaction_info.
inline constexpr uint8_t kInfoTransactionId = 4;

// Items of isc_dsql_sql_info, and those inside its kInfoSqlRecords cluster.
inline constexpr uint8_t kInfoSqlSelect = 4;
inline constexpr uint8_t kInfoSqlDescribeVars = 7;
inline constexpr uint8_t kInfoSqlDescribeEnd = 8;
inline constexpr uint8_t kInfoSqlSqldaSeq = 9;
inline constexpr uint8_t kInfoSqlStatementType = 21;
inline constexpr uint8_t kInfoSqlGetPlan = 22;
inline constexpr uint8_t kInfoSqlRecords = 23;
inline constexpr uint8_t kInfoSqlRelationAlias = 25;
inline constexpr uint8_t kInfoSqlExplainPlan = 26;
inline constexpr uint8_t kInfoReqSelectCount = 13;
inline constexpr uint8_t kInfoReqInsertCount = 14;
inline constexpr uint8_t kInfoReqUpdateCount = 15;
inline constexpr uint8_t kInfoReqDeleteCount = 16;

// Items of isc_blob_info.
inline constexpr uint8_t kInfoBlobNumSegments = 4;
inline constexpr uint8_t kInfoBlobMaxSegment = 5;
inline constexpr uint8_t kInfoBlobTotalLength = 6;
inline constexpr uint8_t kInfoBlobType = 7;

}  // namespace xelvantis
