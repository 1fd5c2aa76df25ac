/*
 * Holds the texts of the errors that the access code raises. Those with `%s` or `%d` are patterns,
 * so a change to their placeholders must be matched by the arguments at each place that formats
 * them.
 */
#pragma once

namespace xelvantis {

// Takes three strings in this order: the place that failed, the kind of value, and the value
// itself.
inline constexpr char kInternalErrorInvalidValue[] = "Internal error in %s.\r\nInvalid %s: %s";
inline constexpr char kOperationNotSupported[] = "Operation is not supported by the database";
inline constexpr char kConnectionNotDefined[] = "Connection is not defined";
// Raised by `CheckActive`; the next text is its opposite, raised by `CheckInactive`.
inline constexpr char kNotInTransaction[] = "Can't perform operation on inactive transaction";
inline constexpr char kInTransaction[] = "Can't perform operation on active transaction";

inline constexpr char kInvalidBatchOperation[] =
    "The SQL statement is not allowable for a bulk operation";
inline constexpr char kInvalidBatchParameters[] = "Invalid batch parameters count";
inline constexpr char kInvalidParamIndex[] = "Array index out of range";
inline constexpr char kParamNotFound[] = "Parameter %s not found";

// Only the upper bound is an argument: 500 gives "1 - 500".
inline constexpr char kInvalidFetchRows[] = "FetchRows must be in range 1 - %d";
inline constexpr char kOpeningWasCanceled[] = "Query opening was canceled during data fetching";
inline constexpr char kIndexFieldNamesWithUniDirectional[] =
    "IndexFieldNames must be empty when UniDirectional is True";
inline constexpr char kBadUpdatingTable[] = "Wrong UpdatingTable value - table %s is unknown";

inline constexpr char kEmptySQLStatement[] = "No SQL statement provided";
inline constexpr char kBadTableInfoName[] = "TableInfo name must be provided";
inline constexpr char kBadStatementType[] = "Bad statement type";
inline constexpr char kNoKeyFields[] = "Key fields not found";

// A local pool raises this when `MaxPoolSize` is zero or less; with a positive limit, a full pool
// makes the caller wait instead.
inline constexpr char kMaxConnectionsReached[] = "Maximum connections reached in pool";

inline constexpr char kUnsupportedMetaDataKind[] = "Unsupported metadata kind";
inline constexpr char kTableNameNotDefined[] = "TableName must be defined";
inline constexpr char kInvalidColumnNumber[] = "Invalid column number";
inline constexpr char kInvalidRowNumber[] = "Invalid row number";
inline constexpr char kPutColumnDataNotAllowed[] =
    "The PutColumnData method must be called from the OnPutData event only";

}  // namespace xelvantis
