/*
 * Converts between text and the two time-of-day types, and registers the conversions with the
 * converter manager. Reading text goes through ParseText to ParseTimeOfDay, which parses a full
 * date and time and stores what the target type keeps of it. Writing formats a timestamp and hands
 * the text to WriteValueText.
 */
#include "python/values/time_converters.h"

#include <optional>
#include <string>

#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"
#include "typemap/converter_manager.h"
#include "typemap/converters/dates/date_text.h"
#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/text/texts.h"

namespace xelvantis {
namespace {

using namespace TDataConverters;

// A time alone falls on today.
template <TDataType kType>
TConvertStatus ParseTimeOfDay(std::string_view source, TConvertInfo& info) {
  const TFormatSettings& settings = FormatSettingsOf(info);
  std::string text(Trim(source));
  // The pattern below wants a date, so 10:30:00, which has no blank, gets today's date and a blank
  // in front; text with a blank inside is parsed as it stands.
  if (text.find(' ') == text.npos) text = DateToStr(Now(), settings) + " " + text;
  const std::optional<TSQLTimeStamp> parsed =
      StrToSQLTimeStamp(text, settings.ShortDateFormat + " " + settings.LongTimeFormat);
  // When errors are ignored, bad text stores the zero timestamp but still returns
  // csInvalidDateTimeValue; otherwise the destination is left as it was.
  if (parsed || info.IgnoreErrors) {
    const TSQLTimeStamp stamp = parsed.value_or(kZeroSQLTimeStamp);
    if constexpr (kType == dtPythonTime) {
      Store(info.Dest, TPythonTime{stamp.Hour, stamp.Minute, stamp.Second, stamp.Fractions});
    } else {
      Store(info.Dest, stamp);
    }
  }
  return parsed ? csSuccess : csInvalidDateTimeValue;
}

template <TDataType kText, TDataType kType>
TConvertStatus TextToTime(TConvertInfo& info) {
  return ParseText(kText, ParseTimeOfDay<kType>, info);
}

TConvertStatus TimeToText(TConvertInfo& info) {
  const auto time = Load<TPythonTime>(info.Source);
  // A time that cannot be encoded gives empty text along with the error status.
  if (!TryEncodeTimeEx(time.Hour, time.Minute, time.Second)) {
    WriteValueText("", dtString, info);
    return csInvalidDateTimeValue;
  }
  const TFormatSettings& settings = FormatSettingsOf(info);
  return WriteValueText(
      SQLTimeStampToText(time.ToTimeStamp(), info.SourceScale, settings.LongTimeFormat, settings),
      dtString, info);
}

// Only the time of day is shown, which is what follows the first blank.
template <TDataType kText>
TConvertStatus TimeStampToText(TConvertInfo& info) {
  const std::string text =
      SQLTimeStampToText(Load<TSQLTimeStamp>(info.Source), info.SourceScale,
                         TruncateDateTimeFormat(info.Format, info.DestLen), FormatSettingsOf(info));
  // In 2024-05-01 10:30:00 the blank is at index 10 and Trim drops it, leaving 10:30:00; text
  // without a blank is kept whole.
  const size_t blank = text.find(' ');
  return WriteValueText(Trim(std::string_view(text).substr(blank == text.npos ? 0 : blank)), kText,
                        info);
}

}  // namespace

void TPythonConverterManager::RegisterConverters(TConverterManager& manager) {
  const auto add = [&](TDataType time, TDataType text, TConvertProcedure to_text,
                       TConvertProcedure from_text) {
    // The converters swap places along with the types, so one call of this lambda covers both
    // directions.
    manager.AddOnDemandConverter(time, text, to_text, from_text);
    manager.AddOnDemandConverter(text, time, from_text, to_text);
  };
  add(dtPythonTime, dtString, TimeToText, TextToTime<dtString, dtPythonTime>);
  add(dtPythonTimeStamp, dtString, TimeStampToText<dtString>,
      TextToTime<dtString, dtPythonTimeStamp>);
  add(dtPythonTimeStamp, dtWideString, TimeStampToText<dtWideString>,
      TextToTime<dtWideString, dtPythonTimeStamp>);
}

}  // namespace xelvantis
