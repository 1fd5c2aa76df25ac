#include "security/web/mapping/date_text.h"

#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/time/date_time_text.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {

std::string FormatJSONDateTime(TDateTime value) {
  return FormatDateTime(R"(yyyy-mm-dd"T"hh:nn:ss".000")", value);
}

std::optional<TDateTime> TryParseJSONDateTime(std::string_view text) {
  if (text.empty()) return 0.0;
  if (text.size() < std::string_view("yyyy-mm-ddThh:nn:ss").size()) return std::nullopt;
  // No field can be -1, so one that is no number makes the whole invalid.
  const auto field = [text](size_t start, size_t length = 2) {
    return TryStrToInt(text.substr(start, length)).value_or(-1);
  };
  return TryEncodeDateTime(field(0, 4), field(5), field(8), field(11), field(14), field(17));
}

TDateTime ParseJSONDateTime(std::string_view text) {
  return OrRaise(TryParseJSONDateTime(text), mapping_messages::kInvalidDateTime, text);
}

}  // namespace xelvantis
