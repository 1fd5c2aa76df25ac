/*
 * Defines the error texts of the Python layer as constexpr character arrays. Some are complete
 * sentences; others are printf-style formats whose arguments the caller must give in the same
 * order and with matching types, since nothing here ties a format to its callers. `inline` lets
 * many sources include the header while the program keeps one copy of each array.
 */
#pragma once

namespace xelvantis {

inline constexpr char STypeInitFailed[] = "`%s` type object initialization failed";
// Thrown by TPythonDbTypesType::Create with the type code, so that no type object is handed out
// with part of its codes missing.
inline constexpr char STypeInfoNotFound[] = "cannot find type info for %d";
inline constexpr char SCannotDeleteAttribute[] = "cannot delete the attribute";

inline constexpr char SNoArguments[] = "no arguments specified";
// The `binary` initializer raises this for any number of arguments but one, positional and keyword
// together.
inline constexpr char SIncorrectArgumentCount[] = "incorrect number of arguments";
// Raised by `in` on a database type object when the left operand is neither an int nor a str.
inline constexpr char SIncorrectArgumentType[] = "incorrect argument type";
inline constexpr char SInvalidParamType[] = "invalid param type";
inline constexpr char SIndexOutOfRange[] = "index out of range";

inline constexpr char SInvalidKeyword[] = "a keyword cannot contain a semicolon or an equals sign";
inline constexpr char SZeroInKeyword[] = "a keyword argument cannot contain a zero character";
inline constexpr char SPyConnectionClosed[] = "connection is closed";
inline constexpr char SPyInheritedConnection[] =
    "connection opened before a fork: only the parent process may use it";
inline constexpr char SPyConnectionLost[] = "connection lost: close it and connect again";
// The adjacent literals join into one format that takes seven arguments: three C strings, then
// four ints. A change to the order here has to be made in the argument list as well.
inline constexpr char SClientNotSupported[] =
    "Client library is not supported . PlatformCode:%s . Distribution:%s . VerStr:%s . Major:%d . "
    "Minor:%d . MinorMinor:%d . Build:%d; this module needs a Xelvantis client library of "
    "version 4.0 or later";

inline constexpr char SInvalidPoolSize[] = "Invalid pool size";
inline constexpr char SInvalidPoolValue[] = "Invalid value";
inline constexpr char SInvalidLifetime[] = "Invalid connection lifetime";
inline constexpr char SDetachedPool[] = "a pool is reached through connection_pool[id]";

inline constexpr char SPyCursorClosed[] = "the cursor already closed";
inline constexpr char SNamedCursorReused[] = "named cursor can not be executed more than once";
inline constexpr char SCursorNotExecuted[] = "cannot fetch from a cursor which is not executed yet";
inline constexpr char SCursorHasNoRows[] = "the cursor does not return rows";
inline constexpr char SResultChanged[] = "the result changed while it was being fetched";
inline constexpr char SNoQuery[] = "no query specified";
inline constexpr char SInvalidQuery[] = "invalid query specified";
inline constexpr char SEmptyQuery[] = "cannot execute a cursor with an empty query";
// Takes the Python type name of what was passed instead of rows, so a str gives a text that ends
// in "not str".
inline constexpr char SNotSequenceOfRows[] =
    "the parameters of executemany must be a sequence or an iterable of rows, not %s";
inline constexpr char SNoProcedure[] = "no procedure specified";
inline constexpr char SInvalidProcedure[] = "invalid procedure specified";
inline constexpr char SInvalidRowType[] = "invalid row type";
inline constexpr char SInvalidScrollMode[] = "invalid scroll mode";
inline constexpr char SInvalidScrollValue[] = "invalid scroll value";
inline constexpr char SInvalidPythonType[] = "invalid python type";
inline constexpr char SInvalidDatabaseType[] = "invalid database type";

inline constexpr char SIncorrectInputSizeCount[] = "incorrect number of inputsizes, expected %d";
inline constexpr char SInvalidInputSize[] = "invalid inputsize, must be an `int` or Type Object";
// Takes a text, a number and a type name: SInvalidInputSize, 2 and "str" give "invalid inputsize,
// must be an `int` or Type Object: item 2, of type str".
inline constexpr char SInvalidInputSizeDetail[] = "%s: item %d, of type %s";
// Both numbers are ints, so swapping them would go unnoticed by the compiler. The statement's own
// count comes first: 3 and 2 give "the statement has 3 parameters, 2 given".
inline constexpr char SIncorrectParamCount[] =
    "incorrect number of parameter values: the statement has %d parameters, %d given";
inline constexpr char SPyParamNotFound[] = "parameter `%s` not found";
inline constexpr char SPyParamNotGiven[] = "no value given for parameter `%s`";
inline constexpr char SUnsupportedValueType[] = "unsupported value type";
// Follows one of the two before it: the parameter's name and the value's Python type.
inline constexpr char SParamValueDetail[] = "%s: parameter %s, of type %s";
inline constexpr char SCannotCreateObject[] = "cannot create `%s` from the value";

}  // namespace xelvantis
