/*
 * Keeps the wording of the binding's errors in one place, as constant character arrays that the
 * raising code names. Texts with %s, %d or %.2d are printf patterns: whoever formats one must pass
 * as many arguments as it has placeholders, in the same order and of fitting types, so changing a
 * pattern means changing its users too. The holder texts are not messages by themselves but
 * openings for the character set patterns. Since the arrays are inline, every source that includes
 * them shares one definition.
 */
#pragma once

namespace xelvantis {

// The client library.
inline constexpr char SCannotLoadLibrary[] = "Cannot load library: %s";
// The library's name, then what the dynamic linker said.
inline constexpr char SCannotLoadClientLibrary[] =
    "Cannot load client library: %s (%s); set LD_LIBRARY_PATH to the folder that holds it, or give "
    "its whole path as ClientLibrary";
inline constexpr char SNoClientLibraryNamed[] = "no library named";
inline constexpr char SFunctionNotLinked[] = "GDS function is not linked";
inline constexpr char SSQLInfoError[] = "SQL information exception";
inline constexpr char SUnsupportedLength[] = "Unsupported length";
// In UTF-8 a trail byte lies between 80 and BF. The bytes E2 82 at the end of a text are therefore
// an incomplete character, while C3 28 has a malformed trail byte.
inline constexpr char SUtf8Incomplete[] = "Utf8ToWs: Incomplete multibyte char";
inline constexpr char SUtf8OutOfRange[] = "Utf8ToWs: Malformed trail byte or out of range char";
inline constexpr char SUtf8MalformedTrail[] = "Utf8ToWs: Malformed trail byte";
inline constexpr char SCharsetNotConvertible[] =
    "Text in character set %s cannot be converted here: iconv does not know %s";
// What holds the text, and its name, begin these two.
inline constexpr char SCharacterNotInCharset[] =
    "%s%s holds the character %s, which character set %s cannot hold";
// Takes four strings. The holder "Parameter ", the name P1, the bytes FF and the set UTF8 give
// "Parameter P1 holds the bytes FF, which are no character of character set UTF8".
inline constexpr char SBytesNotInCharset[] =
    "%s%s holds the bytes %s, which are no character of character set %s";
// The space at the end is needed, because the patterns put nothing between the holder and its
// name.
inline constexpr char SParameterHolder[] = "Parameter ";
inline constexpr char SColumnHolder[] = "Column ";
// No name follows this holder or the next, so neither ends in a space; the pattern's second %s
// then has to be an empty string.
inline constexpr char SSQLTextHolder[] = "The SQL text";
inline constexpr char STextBlobHolder[] = "A text blob";

// Connections and transactions.
inline constexpr char SConnectionOpen[] = "Cannot perform this operation on an opened connection";
inline constexpr char SConnectionClosed[] = "Cannot perform this operation on an closed connection";
inline constexpr char SConnectionNotConnected[] = "Connection is not connected";
inline constexpr char SSessionEnded[] =
    "connection lost: the client library ended the session (%s)";
inline constexpr char SSessionLost[] = "connection lost: close it and connect again (%s)";
inline constexpr char SNoConnectionsInTransaction[] = "There are no connections in the transaction";
inline constexpr char SUnsupportedIsolationLevel[] = "Unsupported transaction isolation level";
inline constexpr char STransactionNotAssigned[] = "Transaction not assigned";
inline constexpr char SSSLNeedsTCPPath[] =
    "SSL can be used only with the TCP protocol and the IP version ivIPBoth";
inline constexpr char SSSLNeedsServer[] =
    "SSL can be used only when the server is named apart from the database";
inline constexpr char SDPBConstantUnknown[] = "Unknown DPB constant (%s)";
// The pattern supplies the isc_dpb_ prefix, so the argument is the bare name; a full constant name
// would show the prefix twice. The TPB counterpart below works the same way.
inline constexpr char SDPBConstantNotSupported[] = "Unsupported DPB constant (isc_dpb_%s)";
inline constexpr char STPBConstantUnknown[] = "Unknown TPB constant (%s)";
inline constexpr char STPBConstantNotSupported[] = "Unsupported TPB constant (isc_tpb_%s)";
// 255 is the largest length that a single byte can state.
inline constexpr char SItemTooLong[] = "The value of %s is longer than 255 bytes";
inline constexpr char SAttachRequestTooLong[] = "The database path or its parameters are too long";
inline constexpr char SInvalidDumpArgument[] = "Invalid AdditionalDumpFiles argument";
inline constexpr char SInvalidDBObjectType[] = "Invalid object type";
inline constexpr char SConnClosedOnTrStart[] = "Can't start transaction with closed connection";
inline constexpr char SUnsupportedTransactionIdLength[] =
    "Unsupported length of TransactionID (isc_info_tra_id)";
inline constexpr char SInvalidSavepointName[] = "Invalid savepoint name: %s";

// Commands and record sets.
inline constexpr char SNotRows[] = "SQL statement doesn't return rows";
inline constexpr char SUnknownDataType[] = "Unknown data type";
inline constexpr char SUnknownParamDataType[] = "Unknown data type of parameter %s";
// TColumnMapper::MapByDefault throws this for a column whose database type is 0, once no rule has
// mapped it.
inline constexpr char SDataTypeNotSupported[] = "Data type is not supported";
inline constexpr char SCursorNotOpened[] = "Cursor must be opened";
inline constexpr char SEmptySQL[] = "SQL statement cannot be empty";
inline constexpr char SWrongSQLType[] = "Unsupported SQL type";
// UNICODE_FSS has at most three bytes for a character, and UTF-8 needs four for those beyond
// U+FFFF.
inline constexpr char SBeyondUnicodeFss[] =
    "Characters beyond U+FFFF cannot be sent as UNICODE_FSS; set the character set to UTF8";
// Code that reads the statement as a C string would take a zero character for its end.
inline constexpr char SZeroInSQL[] = "SQL statement cannot contain a zero character";
inline constexpr char SInvalidProcedureName[] = "Invalid procedure name: %s";
inline constexpr char SNameNeedsQuotes[] = "The name %s cannot be written without quotes";
// The quotes keep an empty value, or one with spaces around it, visible in the message.
inline constexpr char SInvalidGuid[] = "'%s' is not a valid GUID value";
inline constexpr char SUnknownValueType[] = "Unknown value type";
inline constexpr char SParamValueTooLong[] = "The value of parameter %s is longer than %d bytes";
inline constexpr char SParamValueOutOfRange[] = "The value of parameter %s is out of range";
inline constexpr char SInvalidParamValue[] = "invalid parameter value";
// The first %s is the whole text of the underlying error, which gives for example "Data type is
// not supported (column C, row 7)".
inline constexpr char SLoaderValueFailed[] = "%s (column %s, row %d)";
inline constexpr char SColumnDoesNotFit[] = "The values of column %s do not fit its field";

// Blobs.
inline constexpr char SCannotChangeStreamed[] = "Can't change Streamed mode with non-cached BLOB";
inline constexpr char SCannotDisableBlobCache[] = "Can't disable BLOB cache";
inline constexpr char SCantReadEmptyBlobID[] = "Invalid BLOB ID";
inline constexpr char SBlobNotAllocated[] = "BLOB is not allocated";
inline constexpr char SCantSetReadPosition[] = "Can't set BLOB read position";

// Time zones.
inline constexpr char SInvalidTimeZoneID[] = "Invalid Time Zone ID: (%d)";
inline constexpr char SInvalidTimeZoneName[] = "Invalid Time Zone Name: %s";
// The sign is an argument of its own, as an offset such as -00:30 has zero hours that cannot carry
// it. Hours and minutes are passed without sign and padded to two digits: "+", 15 and 0 begin the
// offset as +15:00.
inline constexpr char SInvalidTimeZoneOffset[] =
    "Invalid Time Zone offset: %s%.2d:%.2d: - must use format +/-hours:minutes and be between "
    "-14:00 and +14:00";
// The numbers are not padded: 25, 0, 0 and 0 read 25:0:0.0.
inline constexpr char SInvalidTimeSpecification[] = "%d:%d:%d.%d is not a valid time specification";
inline constexpr char SInvalidClientDataConversion[] = "Invalid data conversion";
inline constexpr char STimeZonesNotSupported[] = "The client library does not support time zones";
inline constexpr char STimeZoneNeedsConnection[] = "Time zone %s needs an open connection";
inline constexpr char SBadTimeStampTZObject[] =
    "The TXVCTimeStampTZ object was not created. Please check the DataType of the object";

}  // namespace xelvantis
