#pragma once

#include <cstdint>
#include <string>

// What the security library asks of the process and its clock.
namespace xelvantis {

// The value of HOME; empty when it is not set.
std::string GetHomePath();

// The calling thread's last system error number.
int GetOSErrorCode();

// How far local time is ahead of UTC, in days.
double GetLocalTimeZoneOffset();

// Seconds since 1970-01-01 UTC.
int64_t GetUtcUnixTime();

// The same in the 32 bits that TLS carries. Despite its name it ignores the time zone, so that
// lifetimes do not jump with daylight saving.
uint32_t GetLocalUnixTime();

}  // namespace xelvantis
