/*
 * Thin wrappers over the C library and the system clock for process and time queries.
 */
#include "security/core/utils/environment.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "runtime/time/date_time.h"

namespace xelvantis {

std::string GetHomePath() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

int GetOSErrorCode() { return errno; }

double GetLocalTimeZoneOffset() {
  // Dividing two durations gives a plain number: 7200 seconds ahead is 7200 / 86400, about 0.083.
  return std::chrono::duration<double>(GetUtcOffsetSeconds()) / std::chrono::days(1);
}

int64_t GetUtcUnixTime() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

uint32_t GetLocalUnixTime() { return static_cast<uint32_t>(GetUtcUnixTime()); }

}  // namespace xelvantis
