/*
 * Converts between the date-time double that a record holds and the caller's TDateFormat forms,
 * passing through a timestamp of day number and milliseconds except for dfDateTime, which is
 * copied as it is.
 */
#include "foundation/record/date_format.h"

#include <cmath>

#include "runtime/text/bytes.h"
#include "runtime/time/date_time.h"

namespace xelvantis {

void DateTimeToInternal(double date_time, void* dest, TDateFormat format) {
  switch (format) {
    case dfMSecs:
      return Store(dest, static_cast<double>(TimeStampToMSecs(DateTimeToTimeStamp(date_time))));
    case dfDateTime: return Store(dest, date_time);
    case dfTime: return Store(dest, DateTimeToTimeStamp(date_time).Time);
    case dfDate: return Store(dest, DateTimeToTimeStamp(date_time).Date);
  }
}

double InternalToDateTime(const void* source, TDateFormat format) {
  switch (format) {
    // A fraction of a millisecond is dropped here, not rounded.
    case dfMSecs: return TimeStampToDateTime(MSecsToTimeStamp(std::trunc(Load<double>(source))));
    case dfDateTime: return Load<double>(source);
    case dfTime: return TimeStampToDateTime({.Time = Load<int32_t>(source), .Date = kDateDelta});
    case dfDate: return TimeStampToDateTime({.Time = 0, .Date = Load<int32_t>(source)});
  }
  // Reached only by a format outside the four enumerators.
  return 0;
}

}  // namespace xelvantis
