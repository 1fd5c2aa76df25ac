/*
 * Holds the help texts of the module's functions, types, attributes and exceptions as constant
 * character arrays. A text that shows a call goes through `XELVANTIS_DOC`, which joins four
 * literals at compile time into a summary and the sections SYNTAX, ARGUMENTS and RETURN VALUE; the
 * others are plain strings. The arrays have static storage, which the interpreter's method and
 * attribute tables need, since they keep the bare pointer and copy nothing. Both helper macros are
 * undefined at the end, so a text that uses them has to be written in this header.
 */
#pragma once

// What help() shows. Lines end in CR LF.
#define XELVANTIS_DOC(summary, syntax, arguments, result)                               \
  summary "\r\n\r\nSYNTAX\r\n\r\n    " syntax "\r\n\r\nARGUMENTS\r\n\r\n    " arguments \
          "\r\n\r\nRETURN VALUE\r\n\r\n    " result
// Breaks a line inside a section. Its four spaces match the indent that `XELVANTIS_DOC` gives a
// section's first line; a bare CR LF would start the next line at the margin. Keep a space between
// a closing quote and this name: without it C++ reads the name as the suffix of a user-defined
// literal, and the macro is not expanded.
#define XELVANTIS_NEXT_LINE "\r\n    "

namespace xelvantis::docs {

// `XELVANTIS_VERSION` must be defined before this header is read, and as a string literal: a
// number would not join with the literal before it.
inline constexpr char kModule[] =
    "xelvantis: Python access to Xelvantis database servers\r\n\r\n"
    "A DB-API 2.0 (PEP 249) driver that works through the server's client library.\r\n"
    "Start with `connect`.\r\n\r\n"
    "Version: " XELVANTIS_VERSION;

// The commas between literals split the macro's four arguments, while those inside quotes do not.
// Leaving one out joins two sections, and the compiler then rejects the call for having three
// arguments. The defaults named here are plain text, tied to no constant, so a changed default
// must be changed here too.
inline constexpr char kConnect[] = XELVANTIS_DOC(
    "Opens a connection to a database.", "connect(connectstring, **keywords)",
    "`connectstring`: name=value pairs between semicolons. Each can be a keyword "
    "instead:" XELVANTIS_NEXT_LINE "`Server`: the host's name or address." XELVANTIS_NEXT_LINE
    "`Port`: the server's port; `3050` by default." XELVANTIS_NEXT_LINE
    "`UserId`, `Password`: the login. `Role`: the role to take." XELVANTIS_NEXT_LINE
    "`Database`: the database's path or alias on the server." XELVANTIS_NEXT_LINE
    "`ClientLibrary`: the path of the client library; `libgds.so` by default." XELVANTIS_NEXT_LINE
    "`Charset`: the character set in which text travels, such as `UTF8`; none by "
    "default, which writes each column in its own." XELVANTIS_NEXT_LINE
    "`UseUnicode`: asks for UNICODE_FSS unless `Charset` is `UTF8`; `False` by "
    "default." XELVANTIS_NEXT_LINE
    "`SQLDialect`: `3` by default, or the database's when that is lower." XELVANTIS_NEXT_LINE
    "`Protocol`: `TCP` by default, or `NetBEUI`, `SPX`, `Local`." XELVANTIS_NEXT_LINE
    "`IPVersion`: `ivIPBoth` by default, or `ivIPv4`, `ivIPv6`." XELVANTIS_NEXT_LINE
    "`WireCompression`: `False` by default." XELVANTIS_NEXT_LINE
    "`UseSSL`, `SSLServerPublicFile`, `SSLServerPublicPath`, `SSLClientCertFile`, "
    "`SSLClientPassPhraseFile`, `SSLClientPassPhrase`: the client library's own "
    "SSL." XELVANTIS_NEXT_LINE
    "`TimeKind`: `Local` by default, or `UTC`; kept, but no value depends on "
    "it." XELVANTIS_NEXT_LINE
    "`Autocommit`: commits each call as it ends; `True` by default." XELVANTIS_NEXT_LINE
    "`PoolId`: the pool to use when pooling is enabled." XELVANTIS_NEXT_LINE
    "`DisablePooling`: keeps this connection out of the pools; `False` by default.",
    "A `connection`.");
inline constexpr char kDate[] =
    XELVANTIS_DOC("Makes a date value.", "Date(year, month, day)",
                  "`year`, `month`, `day`: integers.", "A `datetime.date`.");
// A fraction ends up in the microseconds of the `datetime.time`: 3.5 seconds are 3 seconds and
// 500000 microseconds.
inline constexpr char kTime[] = XELVANTIS_DOC(
    "Makes a time value.", "Time(hour, minute, seconds[, tzinfo])",
    "`hour`, `minute`: integers. `seconds`: may have a fraction.", "A `datetime.time`.");
// The nested brackets mean that each optional argument needs those before it: a `tzinfo` by
// position takes hour, minute and seconds as well.
inline constexpr char kTimestamp[] = XELVANTIS_DOC(
    "Makes a timestamp value.",
    "Timestamp(year, month, day[, hour[, minute[, seconds[, tzinfo]]]])",
    "As for `Date` and `Time`. The time is midnight by default.", "A `datetime.datetime`.");
// Local matters near midnight: tick 0 is 1970-01-01 in UTC, but still 1969-12-31 on a machine set
// to New York time.
inline constexpr char kDateFromTicks[] =
    XELVANTIS_DOC("Gives the local date of a moment.", "DateFromTicks(ticks)",
                  "`ticks`: seconds since the epoch.", "A `datetime.date`.");
inline constexpr char kTimeFromTicks[] =
    XELVANTIS_DOC("Gives the local time of a moment.", "TimeFromTicks(ticks)",
                  "`ticks`: seconds since the epoch.", "A `datetime.time`.");
inline constexpr char kTimestampFromTicks[] =
    XELVANTIS_DOC("Gives the local date and time of a moment.", "TimestampFromTicks(ticks)",
                  "`ticks`: seconds since the epoch.", "A `datetime.datetime`.");
// The length in bytes can exceed that of the str: "é" is one character, but two bytes in UTF-8.
inline constexpr char kBinary[] =
    XELVANTIS_DOC("Makes a binary value.", "Binary(value)",
                  "`value`: a bytes-like object, or a str, which gives its UTF-8.", "A `binary`.");

// Refers to `kConnect` for the keywords, so that their list stands in one place and a new one
// needs no second entry.
inline constexpr char kConnection[] =
    XELVANTIS_DOC("A session with a database.", "connection(connectstring, **keywords)",
                  "As for `connect`.", "An open connection, with `autocommit` on.");
inline constexpr char kConnectionClose[] = XELVANTIS_DOC(
    "Closes the connection and its cursors. Work that is not committed is rolled back.", "close()",
    "None.", "None.");
inline constexpr char kConnectionCursor[] = XELVANTIS_DOC(
    "Makes a cursor, which lives until it or the connection is closed.", "cursor(name=None)",
    "`name`: a cursor with a name can be executed only once.", "A `cursor`.");
inline constexpr char kCommit[] =
    XELVANTIS_DOC("Commits the transaction. The open results of all cursors are closed.",
                  "commit()", "None.", "None.");
inline constexpr char kRollback[] =
    XELVANTIS_DOC("Rolls the transaction back.", "rollback()", "None.", "None.");
// An attribute is not called, so its text has no sections and skips the macro. Where such a text
// needs a second line, as in `kAutocommit`, it writes the CR LF itself and does not indent.
inline constexpr char kConnectionId[] =
    "A number that identifies the session, also when a pool hands it out again; None once closed.";
inline constexpr char kPooled[] = "Whether the session was taken from a pool; None once closed.";
inline constexpr char kConnectionPoolId[] = "The id of the connection's pool; None once closed.";
inline constexpr char kConnectString[] = "The connection string as given, password included.";
inline constexpr char kAutocommit[] =
    "Whether each statement is committed as it ends; None once closed.\r\n"
    "Turning it on commits the open transaction.";
// Order decides when rules overlap: if a rule for a column's name and one for its type code both
// fit, the earlier one counts, and a cursor's rule beats both if they belong to the connection.
// The dict form carries its own types, which is why `pytype` is in brackets.
inline constexpr char kAddTypeCast[] = XELVANTIS_DOC(
    "Makes columns come back as another Python type, from the next execution on.\r\n"
    "The first rule that fits wins, and a cursor's come before its connection's.",
    "addtypecast(dbtypes[, pytype])",
    "`dbtypes`: a type code, column name, description or type object; a tuple or list "
    "of" XELVANTIS_NEXT_LINE
    "the first three; or a dict from each of them to its `pytype`." XELVANTIS_NEXT_LINE
    "`pytype`: a type, or an int for text of at most that length.",
    "None.");
inline constexpr char kClearTypeCast[] =
    XELVANTIS_DOC("Removes the rules that `addtypecast` added to this object.", "cleartypecast()",
                  "None.", "None.");
// The four arguments are those that `TPythonInformativeObject::Report` passes, in that order.
// `errorvalue` is not always an instance of `errorclass`: for an error raised with
// `RaisePythonErrorText` it is the message as a str, and for a translated C++ exception an
// instance.
inline constexpr char kErrorHandler[] =
    "None, or a callable that gets (connection, cursor, errorclass, errorvalue) for each error.\r\n"
    "Unless it raises another, the error is raised afterwards. A new cursor takes its "
    "connection's.";

inline constexpr char kCursor[] = XELVANTIS_DOC(
    "Runs statements and hands out their rows.", "cursor(conn, name=None)",
    "`conn`: an open connection. `name`: as for `connection.cursor`.", "A new cursor.");
// An int means text here as in `addtypecast`, but there it is the greatest length of what comes
// back and here the length of what is sent.
inline constexpr char kSetInputSizes[] =
    XELVANTIS_DOC("Fixes the types in which parameters are sent.", "setinputsizes(*sizes)",
                  "`sizes`: for each parameter a type, an int for text of that length, or "
                  "None." XELVANTIS_NEXT_LINE "Without any, the values decide again.",
                  "None.");
// The star makes two calls equal: for two ? markers, the values 1 and 2 can come as `execute(sql,
// (1, 2))` or as `execute(sql, 1, 2)`.
inline constexpr char kExecute[] = XELVANTIS_DOC(
    "Runs a statement and fetches its whole result.", "execute(operation, *parameters)",
    "`operation`: SQL with :name or ? markers." XELVANTIS_NEXT_LINE
    "`parameters`: a dict by name, a sequence by position, or the values themselves.",
    "The cursor.");
inline constexpr char kExecuteMany[] = XELVANTIS_DOC(
    "Runs a statement once for each row of parameters.",
    "executemany(operation, seq_of_parameters)",
    "`operation`: as for `execute`. `seq_of_parameters`: an iterable of dicts or sequences.",
    "The cursor.");
// Inputs come back first, so outputs start at the index that equals the number of inputs: with two
// inputs and one output, the output is item 2.
inline constexpr char kCallProc[] =
    XELVANTIS_DOC("Calls a stored procedure.", "callproc(procname, *parameters)",
                  "`procname`: the procedure's name. `parameters`: its inputs, as for `execute`.",
                  "A tuple of the inputs, then the outputs; None if it has neither.");
inline constexpr char kCursorClose[] =
    XELVANTIS_DOC("Closes the cursor and frees its result.", "close()", "None.", "None.");
inline constexpr char kFetchOne[] =
    XELVANTIS_DOC("Gives the next row.", "fetchone()", "None.", "A row, or None at the end.");
// The end shows differently in each fetch: an empty list here, None from `fetchone` and
// StopIteration from `next`.
inline constexpr char kFetchMany[] = XELVANTIS_DOC(
    "Gives the next rows.", "fetchmany([size])",
    "`size`: how many at most; `arraysize` by default.", "A list of rows, empty at the end.");
inline constexpr char kFetchAll[] =
    XELVANTIS_DOC("Gives all remaining rows.", "fetchall()", "None.", "A list of rows.");
inline constexpr char kNext[] = XELVANTIS_DOC(
    "Gives the next row; raises StopIteration at the end.", "next()", "None.", "A row.");
// With `rownumber` at 5, `scroll(2)` makes row 7 the next one, and `scroll(2, mode='absolute')`
// makes it row 2.
inline constexpr char kScroll[] = XELVANTIS_DOC(
    "Moves within the result; raises IndexError outside it.", "scroll(value, mode='relative')",
    "`value`: rows to move by or, when `mode` is 'absolute', the row to fetch next.",
    "The cursor.");
inline constexpr char kSetOutputSize[] =
    XELVANTIS_DOC("Has no effect: large values always come whole.", "setoutputsize(size[, column])",
                  "`size`, `column`: integers.", "None.");
// PEP 249 sets -1 for an unknown count, so a caller must not add these up unchecked.
inline constexpr char kRowCount[] =
    "The rows that the last statement gave or changed; -1 if unknown.";
// PEP 249 asks for None where a database has no row ids, so the attribute exists all the same.
inline constexpr char kLastRowId[] = "Always None: the server has no row ids.";
inline constexpr char kArraySize[] = "The rows that `fetchmany` gives by default; 1 at first.";
inline constexpr char kCursorDescription[] =
    "A tuple with a `description` for each column of the result, or None.";
inline constexpr char kRowNumber[] =
    "The index of the row to be fetched next; None before an execution.";
inline constexpr char kCursorConnection[] =
    "The cursor's connection; None once that object is gone.";
// The three names match the values of `TRowType`; a further row type needs its name here as well.
inline constexpr char kRowType[] =
    "The type of rows: tuple, list or dict. Takes the type or its name.";

inline constexpr char kWarning[] = "An important warning.";
inline constexpr char kError[] = "The base of all errors of this module.";
inline constexpr char kInterfaceError[] = "A use of a closed connection or cursor.";
inline constexpr char kDatabaseError[] = "The base of the errors that concern the database.";
inline constexpr char kDataError[] = "A problem with the data being processed.";
// Serves two classes, `OperationalError` and `XVCOperationalError`, so it must stay true of both.
// The code is a str because `CreateErrorValue` stores it so: compare it with "42", not 42.
inline constexpr char kOperationalError[] =
    "A failed operation. One from the server has its code, as text, in `error_code`.";
inline constexpr char kIntegrityError[] = "A broken constraint of the database.";
inline constexpr char kInternalError[] = "An internal error of the database.";
inline constexpr char kProgrammingError[] = "A wrong use of the interface.";
inline constexpr char kNotSupportedError[] = "A request for something that is not supported.";

inline constexpr char kBinaryType[] =
    "A binary value. It compares with bytes and str, and `bytes(value)` gives its content.";
inline constexpr char kBinaryValue[] = "The content, as bytes.";

// The seven are the texts from `kName` to `kNullOk`, which stand in the order that PEP 249 gives
// the items of a column's description.
inline constexpr char kDescription[] =
    "A column of a result; also a sequence of its seven attributes.";
inline constexpr char kName[] = "The column's name.";
// Points to `in` because a type object stands for a group of codes, as `kDbType` tells, and not
// for a single one.
inline constexpr char kTypeCode[] =
    "The column's database type. Test it with `in` and a type object.";
inline constexpr char kDisplaySize[] = "The length of a text or byte column, or None.";
inline constexpr char kInternalSize[] = "The bytes that a value takes in a record.";
inline constexpr char kPrecision[] = "The digits of a decimal column, or None.";
inline constexpr char kScale[] = "The decimal places of a decimal column, or None.";
inline constexpr char kNullOk[] = "Whether the column can be null.";

inline constexpr char kDbType[] =
    "A group of database types: `code in STRING` tests a type code or name.";
inline constexpr char kDbTypeName[] = "The name of the group.";
inline constexpr char kDbTypeValues[] = "A dict from type code to type name.";
inline constexpr char kSpecific[] = "The metatype of a database's own structured types.";
// Differs from a float here: `float('nan')` does not even equal itself, while this marker can be
// found with `==`.
inline constexpr char kNaN[] =
    "The marker for a value that is not a number. It equals only itself.";
inline constexpr char kInfinity[] = "The marker for positive infinity.";
inline constexpr char kNegInfinity[] = "The marker for negative infinity.";

// Settings do not reach back: a connection made before a change is not covered by it, so they
// belong before the first `connect`.
inline constexpr char kPool[] =
    "The settings of a connection pool. `connection_pool` has those of pool 0 and\r\n"
    "`connection_pool[id]` those of any other. They count for connections made afterwards.";
inline constexpr char kPoolEnabled[] = "Whether connections are pooled at all; False at first.";
inline constexpr char kPoolId[] = "The id that `connect` names as `PoolId`.";
// Works together with `lifetime` and `maxsize`: this many idle connections are kept past the
// lifetime, and `maxsize` caps the idle ones, not those in use.
inline constexpr char kPoolMinSize[] = "The idle connections that outlive `lifetime`; 0 at first.";
inline constexpr char kPoolMaxSize[] =
    "The most idle connections that the pool keeps; 100 at first.";
// Counts milliseconds, so one minute is 60000. Zero means no limit, not immediate expiry.
inline constexpr char kPoolLifetime[] =
    "The milliseconds for which a connection is reused; 0 for no limit.";
inline constexpr char kPoolValidate[] =
    "Whether a connection is tested before it is handed out again.";

}  // namespace xelvantis::docs

#undef XELVANTIS_NEXT_LINE
#undef XELVANTIS_DOC
