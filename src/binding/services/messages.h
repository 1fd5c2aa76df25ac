#pragma once

namespace xelvantis {

inline constexpr char SSendEventNotSupported[] =
    "Sending events is supported starting with Firebird 2";
inline constexpr char SEventNameTooLong[] =
    "Event name is too long. Maximum event name length is %d";

}  // namespace xelvantis
