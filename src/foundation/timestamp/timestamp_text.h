#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/timestamp/timestamp.h"
#include "runtime/format/format_settings.h"

// Timestamps to and from text, in the forms of runtime/time/date_time_text.h. A fraction is read to
// the microsecond. Where a Try form gives nothing, the plain form throws EConvertError.
namespace xelvantis {

std::optional<TSQLTimeStamp> TryStrToSQLTimeStamp(std::string_view text);
std::optional<TSQLTimeStamp> TryStrToSQLTimeStampFmt(std::string_view text,
                                                     const TFormatSettings& settings);
TSQLTimeStamp StrToSQLTimeStamp(std::string_view text);

// The time may be followed by a blank and an offset such as "-05:30"; without one the offset is 0.
std::optional<TSQLTimeStampOffset> TryStrToSQLTimeStampOffset(std::string_view text);
TSQLTimeStampOffset StrToSQLTimeStampOffset(std::string_view text);

// The microseconds written in `text`; 0 when it has none or does not read.
uint32_t ParseSQLTimeStampFractions(std::string_view text,
                                    const TFormatSettings& settings = DefaultFormatSettings());

// The value is not validated.
std::string SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& value,
                              const TFormatSettings& settings = DefaultFormatSettings());

// The offset alone: "-05:30".
std::string SQLTimeStampZoneToStr(const TSQLTimeStampOffset& value);

}  // namespace xelvantis
