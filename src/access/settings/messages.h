/*
 * Holds the fixed texts of connection string errors, some of them patterns whose placeholders must
 * agree in number, order and type with the arguments given to the formatting call.
 */
#pragma once

namespace xelvantis {

inline constexpr char kConnectParamNameMissing[] = "Connection parameter name missing";
// Most often a bare path or name, where a pair was meant.
inline constexpr char kConnectParamValueMissing[] =
    "Connection parameter at position %d has no value: a connect string is name=value pairs "
    "separated by \";\", such as \"Database=/data/shop.gdb\"";
inline constexpr char kConnectParamBadQuotes[] =
    "Connection parameter at position %d has a wrongly quoted value";
inline constexpr char kConnectParamAddedTwice[] = "Connection parameter can't be added twice: %s";
inline constexpr char kConnectParamNameUnknown[] = "Connection parameter name is unknown: %s";
// Takes the name, the value and a further line of text, in that order. The value is printed as
// passed, so a secret must be withheld by the caller for the message to stay free of passwords.
inline constexpr char kInvalidConnectParamValue[] =
    "Invalid connection parameter or value:\n  %s=%s\n%s";
inline constexpr char kConnectParamInternalError[] =
    "Internal error\r\nConnection parameter: %s\r\n%s";

// From here on the texts have no placeholders and don't tell which keyword was at fault.
inline constexpr char kUnknownParameterType[] = "Unknown parameter type";
inline constexpr char kValueIsEmpty[] = "Value can't be Empty";
inline constexpr char kValueIsNull[] = "Value can't be Null";
inline constexpr char kValueIsUnknown[] = "Value can't be Unknown";
inline constexpr char kValueIsNotOrdinal[] = "Could not convert into ordinal value";
inline constexpr char kValueIsNotBoolean[] = "Could not convert into boolean value";
inline constexpr char kValueIsNotEnumeration[] = "Could not convert into enumeration";

}  // namespace xelvantis
