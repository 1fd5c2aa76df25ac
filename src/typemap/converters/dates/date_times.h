#pragma once

#include "foundation/record/data_type.h"
#include "foundation/timestamp/timestamp.h"
#include "typemap/converters/outcome.h"

// Dates, times and timestamps into one another. They meet in a TTimeStamp, whose integers keep the
// arithmetic exact on either side of 1899-12-30.
namespace xelvantis::TDataConverters {

// 1899-12-30 00:00:00, which stands in for a value that is invalid.
inline constexpr TTimeStamp kZeroTimeStamp = {0, kDateDelta};
inline constexpr TSQLTimeStamp kZeroSQLTimeStamp = {1899, 12, 30};

// Replace what is neither blank nor a real date and time, and offset minutes outside 0 to 59,
// giving csInvalidSQLTimeStampValue. A time without a date passes.
TChecked<TSQLTimeStamp> CheckSQLTimeStampCopy(const TSQLTimeStamp& value);
TChecked<TSQLTimeStampOffset> CheckSQLTimeStampOffsetCopy(TSQLTimeStampOffset value);

// The same in place.
TConvertStatus CheckSQLTimeStamp(TSQLTimeStamp& value);
TConvertStatus CheckSQLTimeStampOffset(TSQLTimeStampOffset& value);

// The day and time of a value; one with an offset is moved to local time. What names no moment
// gives kZeroTimeStamp and an "invalid" status.
// Whether a date and time in milliseconds lies before the end of 9999-12-31; day 0 counts.
bool IsDateTimeImage(double milliseconds);
TChecked<TTimeStamp> MSecsToTimeStampChecked(double milliseconds);
TChecked<TTimeStamp> SQLTimeStampToTimeStamp(const TSQLTimeStamp& value);
TChecked<TTimeStamp> SQLTimeStampOffsetToTimeStamp(const TSQLTimeStampOffset& value);
// The same for a source of any of the five types.
TChecked<TTimeStamp> LoadTimeStamp(TDataType source, const void* address);

// The day number or the milliseconds; csDataTruncated when the value also has the other.
TChecked<int32_t> SQLTimeStampToDate(const TSQLTimeStamp& value);
TChecked<int32_t> SQLTimeStampToTime(const TSQLTimeStamp& value);

// A day outside the calendar gives csInvalidDateTimeValue; hours beyond 23 run into the next days.
TChecked<TSQLTimeStamp> TimeStampToSQLTimeStamp(const TChecked<TTimeStamp>& stamp);
TChecked<TSQLTimeStampOffset> TimeStampToSQLTimeStampOffset(const TChecked<TTimeStamp>& stamp);

// Attaches the local offset in force at the timestamp, or today's when it names no moment.
TChecked<TSQLTimeStampOffset> SQLTimeStampToOffset(const TChecked<TSQLTimeStamp>& local);
// Moves the clock time to the local zone and keeps the fraction.
TChecked<TSQLTimeStamp> SQLTimeStampOffsetToLocal(const TSQLTimeStampOffset& value);

// Into any of the five types. Dropping a time or a date gives csDataTruncated.
TConvertStatus StoreTimeStamp(const TChecked<TTimeStamp>& stamp, TDataType dest,
                              const TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
