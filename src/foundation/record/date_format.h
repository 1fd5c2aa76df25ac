#pragma once

#include "foundation/record/data_type.h"

namespace xelvantis {

// The forms in which callers and converters exchange the date-time double of a record.
enum TDateFormat {
  dfMSecs,     // double: the day number times 86400000, plus the milliseconds of the day
  dfDateTime,  // double: the date-time itself
  dfTime,      // int32_t: milliseconds of the day
  dfDate,      // int32_t: the day number, 1 for 0001-01-01
};

// The caller's form of dtDate, dtTime or dtDateTime.
constexpr TDateFormat DateFormatOf(TDataType type) {
  if (type == dtDate) return dfDate;
  return type == dtTime ? dfTime : dfMSecs;
}

// The time is rounded to milliseconds, but never into the next day. Addresses need no alignment.
void DateTimeToInternal(double date_time, void* dest, TDateFormat format);
// Throws EConvertError for a value that is no date or time.
double InternalToDateTime(const void* source, TDateFormat format);

}  // namespace xelvantis
