#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace xelvantis::test {

// Rules in POSIX form, which need no zone files.
inline constexpr char kNewYorkZone[] = "EST5EDT,M3.2.0,M11.1.0";

// Puts the process in a time zone for as long as it lives.
class TScopedTimeZone {
 public:
  explicit TScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TScopedTimeZone() {
    previous_ ? setenv("TZ", previous_->c_str(), 1) : unsetenv("TZ");
    tzset();
  }
  TScopedTimeZone(const TScopedTimeZone&) = delete;
  TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace xelvantis::test
