#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/time/date_time.h"

namespace xelvantis {

// "2024-01-31T06:00:00.000". Milliseconds are never written.
std::string FormatJSONDateTime(TDateTime value);

// Cuts the fields from their fixed places, ignoring separators, fraction and zone. Empty text is 0.
// Where the Try form gives nothing, the plain form throws EConvertError.
std::optional<TDateTime> TryParseJSONDateTime(std::string_view text);
TDateTime ParseJSONDateTime(std::string_view text);

}  // namespace xelvantis
