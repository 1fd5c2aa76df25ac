/*
 * Reads and writes the dates of mail and HTTP headers. Parsing takes words off the front of the
 * text one after another, so the order of the steps matters, and what is left at the end is the
 * zone. The zone is kept as text and turned into an offset just when a local time is wanted. Zone
 * names and numeric offsets meet in the form "+hhmm", which the writing functions also produce.
 */
#include "foundation/base/text/internet_date.h"

#include <cstdlib>

#include "foundation/base/text/functions.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

struct TNamedNumber {
  std::string_view Name;
  int Number;
};

// Besides the English ones: Spanish, German, Dutch, Slovene and French, the last in Latin-1.
constexpr TNamedNumber kOtherMonthNames[] = {
    {"JUNE", 6},   {"JULY", 7}, {"SEPT", 9},   {"ENO", 1},     {"FBRO", 2},    {"MZO", 3},
    {"AB", 4},     {"AGTO", 8}, {"SBRE", 9},   {"OBRE", 10},   {"NBRE", 11},   {"DBRE", 12},
    {"MRZ", 3},    {"MAI", 5},  {"OKT", 10},   {"DEZ", 12},    {"MRT", 3},     {"MEI", 5},
    {"MAJ", 5},    {"AVG", 8},  {"JANV", 1},   {"F\311V", 2},  {"MARS", 3},    {"AVR", 4},
    {"JUIN", 6},   {"JUIL", 7}, {"AO\333", 8}, {"D\311C", 12}, {"F\311VR", 2}, {"JUI", 7},
    {"AO\333T", 8}};

// Offsets as hours * 100 + minutes. Where zones share a name, one of RFC 5322 section 4.3 wins.
constexpr TNamedNumber kZones[] = {
    {"A", 100},      {"ACDT", 1030},  {"ACST", 930},  {"ACT", 800},    {"ADT", -300},
    {"AEDT", 1100},  {"AEST", 1000},  {"AFT", 430},   {"AKDT", -800},  {"AKST", -900},
    {"AMST", -300},  {"AMT", -400},   {"ART", -300},  {"AST", -400},   {"AWDT", 900},
    {"AWST", 800},   {"AZOST", -100}, {"AZT", 400},   {"B", 200},      {"BDT", 800},
    {"BIOT", 600},   {"BIT", -1200},  {"BOT", -400},  {"BRT", -300},   {"BST", 100},
    {"BTT", 600},    {"C", 300},      {"CAT", 200},   {"CCT", 630},    {"CDT", -500},
    {"CEDT", 200},   {"CEST", 200},   {"CET", 100},   {"CHADT", 1345}, {"CHAST", 1245},
    {"CHOT", 800},   {"CHST", 1000},  {"CHUT", 1000}, {"CIST", -800},  {"CIT", 800},
    {"CKT", -1000},  {"CLST", -300},  {"CLT", -400},  {"COST", -400},  {"COT", -500},
    {"CST", -600},   {"CT", 800},     {"CVT", -100},  {"CWST", 845},   {"CXT", 700},
    {"D", 400},      {"DAVT", 700},   {"DDUT", 1000}, {"DFT", 100},    {"E", 500},
    {"EASST", -500}, {"EAST", -600},  {"EAT", 300},   {"ECT", -400},   {"EDT", -400},
    {"EEDT", 300},   {"EEST", 300},   {"EET", 200},   {"EGST", 0},     {"EGT", -100},
    {"EIT", 900},    {"EST", -500},   {"F", 600},     {"FET", 300},    {"FJT", 1200},
    {"FKST", -300},  {"FKT", -400},   {"FNT", -200},  {"G", 700},      {"GALT", -600},
    {"GAMT", -900},  {"GET", 400},    {"GFT", -300},  {"GILT", 1200},  {"GIT", -900},
    {"GMT", 0},      {"GST", -200},   {"GYT", -400},  {"H", 800},      {"HAA", -300},
    {"HAC", -500},   {"HADT", -900},  {"HAE", -400},  {"HAEC", 200},   {"HAP", -700},
    {"HAR", -600},   {"HAST", -1000}, {"HAT", -230},  {"HAY", -800},   {"HKT", 800},
    {"HMT", 500},    {"HNA", -400},   {"HNC", -600},  {"HNE", -500},   {"HNP", -800},
    {"HNR", -700},   {"HNT", -330},   {"HNY", -900},  {"HOVT", 700},   {"HST", -1000},
    {"I", 900},      {"ICT", 700},    {"IDT", 300},   {"IOT", 300},    {"IRDT", 430},
    {"IRKT", 900},   {"IRST", 330},   {"IST", 100},   {"JST", 900},    {"K", 1000},
    {"KGT", 600},    {"KOST", 1100},  {"KRAT", 700},  {"KST", 900},    {"L", 1100},
    {"LHST", 1030},  {"LINT", 1400},  {"M", 1200},    {"MAGT", 1200},  {"MART", -930},
    {"MAWT", 500},   {"MDT", -600},   {"MEHSZ", 300}, {"MEST", 200},   {"MESZ", 200},
    {"MET", 100},    {"MEZ", 100},    {"MHT", 1200},  {"MIST", 1100},  {"MIT", -930},
    {"MMT", 630},    {"MSD", 400},    {"MSK", 300},   {"MST", -700},   {"MUT", 400},
    {"MVT", 500},    {"MYT", 800},    {"N", -100},    {"NCT", 1100},   {"NDT", -230},
    {"NFT", 1130},   {"NPT", 545},    {"NST", -330},  {"NT", -330},    {"NUT", -1100},
    {"NZDT", 1300},  {"NZST", 1200},  {"O", -200},    {"OMST", 700},   {"ORAT", 500},
    {"P", -300},     {"PDT", -700},   {"PET", -500},  {"PETT", 1200},  {"PGT", 1000},
    {"PHOT", 1300},  {"PKT", 500},    {"PMDT", -200}, {"PMST", -300},  {"PONT", 1100},
    {"PST", -800},   {"PYST", -300},  {"PYT", -400},  {"Q", -400},     {"R", -500},
    {"RET", 400},    {"ROTT", -300},  {"S", -600},    {"SAKT", 1100},  {"SAMT", 400},
    {"SAST", 200},   {"SBT", 1100},   {"SCT", 400},   {"SGT", 800},    {"SLST", 530},
    {"SRT", -300},   {"SST", -1100},  {"SYOT", 300},  {"T", -700},     {"TAHT", -1000},
    {"THA", 700},    {"TFT", 500},    {"TJT", 500},   {"TKT", 1300},   {"TLT", 900},
    {"TMT", 500},    {"TOT", 1300},   {"TVT", 1200},  {"U", -800},     {"UCT", 0},
    {"ULAT", 800},   {"UT", 0},       {"UTC", 0},     {"UYST", -200},  {"UYT", -300},
    {"UZT", 500},    {"V", -900},     {"VET", -430},  {"VLAT", 1000},  {"VOLT", 400},
    {"VOST", 600},   {"VUT", 1100},   {"W", -1000},   {"WAKT", 1200},  {"WAST", 200},
    {"WAT", 100},    {"WDT", 900},    {"WEDT", 100},  {"WEST", 100},   {"WET", 0},
    {"WIT", 700},    {"WST", 900},    {"X", -1100},   {"Y", -1200},    {"YAKT", 1000},
    {"YEKT", 600},   {"Z", 0}};

std::optional<int> LookUp(std::span<const TNamedNumber> table, std::string_view name) {
  for (const TNamedNumber& entry : table) {
    if (SameText(entry.Name, name)) return entry.Number;
  }
  return std::nullopt;
}

// Counted from 1; 0 when absent.
int PositionOf(std::span<const std::string_view> names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], name)) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string_view TakeWord(std::string_view& text, std::string_view separator = " ") {
  const std::string_view word = ExtractFirstWord(text, separator);
  // Spaces after the separator go too, so the two spaces in "Nov  6" count as one.
  text = TrimLeft(text);
  return word;
}

void SkipDayName(std::string_view& text) {
  constexpr size_t kLength = 3;
  if (DayNameToIndex(text.substr(0, kLength)) == 0) return;
  // Goes by the first three letters. "Sun,06 Nov" is cut at the comma, while "Sunday, 06-Nov-94"
  // is cut at the space, which removes the long name with its comma.
  TakeWord(text, text.substr(kLength).starts_with(',') ? "," : " ");
}

std::optional<TDateTime> EncodeWrittenDate(std::string_view year_text, int month, int day) {
  auto year = TryStrToInt(year_text);
  if (!year) return std::nullopt;
  // Two digits below 50 fall in this century and the rest in the last: 49 is 2049 and 94 is 1994.
  // Three digits count from 1900, so 104 is 2004.
  if (year_text.size() == 2) *year += *year < 50 ? 2000 : 1900;
  if (year_text.size() == 3) *year += 1900;
  return TryEncodeDate(*year, month, day);
}

std::string_view TimeSeparatorOf(std::string_view word) {
  // The separator that comes first wins: "08.49.37" uses dots, while in "08:49:37.25" the dot just
  // starts a fraction. A missing character has the position npos, the largest value, and so loses.
  return word.find('.') < word.find(':') ? "." : ":";
}

bool IsTime(std::string_view word) {
  return !word.empty() && IsDigit(word.front()) && word.find_first_of(":.") != word.npos;
}

// Takes "AM" or "PM" off the end of `clock` or the start of `rest`, and returns the hour at which
// that half of the day starts. A zone such as "AMT" is not mistaken for one.
std::optional<int> TakeHalfOfDay(std::string_view& clock, std::string_view& rest) {
  for (const TNamedNumber& half : {TNamedNumber{"AM", 0}, TNamedNumber{"PM", 12}}) {
    if (EndsText(clock, half.Name)) {
      clock.remove_suffix(half.Name.size());
    } else if (!SameText(GetFirstWord(rest, " "), half.Name)) {
      continue;
    }
    // The remaining text is dropped with the marker, so a time with AM or PM leaves an empty zone,
    // which ZoneOffsetToDays counts as no offset.
    rest = {};
    return half.Number;
  }
  return std::nullopt;
}

std::optional<double> ReadClock(std::string_view clock, std::string_view& rest) {
  // Must come first, as it strips a marker that would keep the last number from being read, as in
  // "8:49PM".
  const auto half = TakeHalfOfDay(clock, rest);
  const std::string_view separator = TimeSeparatorOf(clock);
  // Parts that are absent or are not numbers count as zero, so "10:30" has no seconds and an empty
  // clock is midnight.
  int hour = TryStrToInt(TakeWord(clock, separator)).value_or(0);
  const int minute = TryStrToInt(TakeWord(clock, separator)).value_or(0);
  // Cuts off a fraction of a second: "37.25" is read as 37.
  const int second = TryStrToInt(GetFirstWord(TakeWord(clock, separator), ".")).value_or(0);
  // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. An hour above 12 is in 24-hour form
  // already and is left alone.
  if (half && hour <= 12) hour = hour % 12 + *half;
  return TryEncodeTimeEx(hour, minute, second);
}

std::optional<int> ReadOffsetMinutes(std::string_view text) {
  const int sign = TakeSign(text) ? -1 : 1;
  std::string digits(TakeDigits(text));
  // "+05", "+05:30" and "+0530" all end up as four digits. The first form is filled up with "00",
  // the second gets the digits after its colon, and a length such as that of "+530" is refused.
  if (digits.size() == 2 && text.empty()) digits += "00";
  if (digits.size() == 2 && SkipChar(text, ':')) digits += TakeDigits(text);
  if (digits.size() != 4 || !text.empty()) return std::nullopt;
  const int hours = StrToInt(digits) / 100;
  const int minutes = StrToInt(digits) % 100;
  // Borrows the check for times of day to refuse hours and minutes out of range.
  if (!TryEncodeTimeEx(hours, minutes, 0)) return std::nullopt;
  // "-0330" gives -(3 * 60 + 30) = -210.
  return sign * (hours * 60 + minutes);
}

}  // namespace

std::optional<TInternetDate> ParseInternetDate(std::string_view text) {
  text = Trim(text);
  SkipDayName(text);

  const size_t dash = text.find('-');
  // A dash separates the date just when it comes before the first space, as in "06-Nov-94 08:49:37
  // GMT". In "6 Nov 1994 08:49:37 -0500" it belongs to the zone.
  const std::string_view separator = dash > 0 && dash < text.find(' ') ? "-" : " ";
  std::string_view day = TakeWord(text, separator);
  std::string_view month = TakeWord(text, separator);
  // Accepts the month before the day, as in "Nov 6, 1994". The comma then follows the day and is
  // removed next.
  if (MonthNameToIndex(day) != 0) std::swap(day, month);
  if (day.ends_with(',')) day.remove_suffix(1);

  // In the layout of asctime the time comes before the year.
  std::string_view year = TakeWord(text);
  std::string_view clock;
  if (!IsWholeNumber(year)) {
    // In "Nov  6 08:49:37 1994" the third word is the time. TakeWord runs before the exchange, so
    // the clock gets that word and the year the one after it.
    clock = std::exchange(year, TakeWord(text));
  } else if (IsTime(GetFirstWord(text, " "))) {
    clock = TakeWord(text);
  }

  // A day that is not a number counts as the first of the month.
  const auto date = EncodeWrittenDate(year, MonthNameToIndex(month), TryStrToInt(day).value_or(1));
  // May empty the text when it finds AM or PM, so it has to run before the text is returned as the
  // zone.
  const auto time = ReadClock(clock, text);
  if (!date || !time) return std::nullopt;
  return TInternetDate{ComposeDateTime(*date, *time), text};
}

TDateTime InternetStrToDateTime(std::string_view text) {
  const auto date = ParseInternetDate(text);
  // Gives the time as written, with the zone ignored, and 0 for text that does not parse.
  return date ? date->Value : 0;
}

TDateTime InternetStrToLocalDateTime(std::string_view text) {
  const auto date = ParseInternetDate(text);
  // Subtracting the offset leads to UTC: 08:49 at -0500 is 13:49 UTC, which is then made local.
  return date ? UtcToLocalTime(AddDateTime(date->Value, -ZoneOffsetToDays(date->Zone))) : 0;
}

std::string DateTimeToInternetStr(TDateTime value) {
  const TDateTimeFields fields = DecodeDateTime(value);
  // The value is labelled GMT without being converted, so the caller must pass it in UTC.
  return FormatDateTime(Format("ddd, dd mmm %d hh:nn:ss 'GMT'", fields.Year), fields);
}

std::string DateTimeToInternetStrLocal(bool use_gmt, TDateTime value) {
  const TDateTimeFields fields = DecodeDateTime(value);
  // Here the value is taken as local time, and the offset is the one that applies at that moment,
  // in minutes.
  return FormatDateTime(Format("ddd, d mmm %d hh:nn:ss ", fields.Year), fields) +
         UtcOffsetToText(GetUtcOffsetSeconds(value) / 60, use_gmt);
}

std::string UtcOffsetToText(int minutes, bool use_gmt) {
  if (minutes == 0 && use_gmt) return "GMT";
  // The sign is written apart from the numbers because the hours alone can lose it: -30 minutes
  // has 0 hours and must give "-0030".
  return (minutes < 0 ? '-' : '+') + TwoDigitText(std::abs(minutes / 60)) +
         TwoDigitText(std::abs(minutes % 60));
}

int DayNameToIndex(std::string_view name) {
  return PositionOf(DefaultFormatSettings().ShortDayNames, name);
}

int MonthNameToIndex(std::string_view name) {
  // The extra names are tried first. A name in neither list gives 0, which ParseInternetDate uses
  // to tell a day from a month.
  return LookUp(kOtherMonthNames, name)
      .value_or(PositionOf(DefaultFormatSettings().ShortMonthNames, name));
}

std::string ZoneNameToOffset(std::string_view name) {
  const auto offset = LookUp(kZones, name);
  // Division truncates towards zero, so hours and minutes keep the same sign: -330 gives -3 * 60 -
  // 30 = -210 and then "-0330". An unknown name gives "-0000", which differs from the "+0000" of
  // UTC but also counts as no offset.
  return offset ? UtcOffsetToText(*offset / 100 * 60 + *offset % 100, /*use_gmt=*/false) : "-0000";
}

double ZoneOffsetToDays(std::string_view text) {
  // Just the first word counts, so a comment after the offset, as in "-0500 (EST)", is ignored.
  std::string zone(GetFirstWord(Trim(text), " "));
  if (!zone.starts_with('+') && !zone.starts_with('-')) zone = ZoneNameToOffset(zone);
  // The result is a fraction of a day, so -0500 gives -300 / 1440, about -0.208. An offset that
  // cannot be read counts as zero.
  return static_cast<double>(ReadOffsetMinutes(zone).value_or(0)) / kMinsPerDay;
}

}  // namespace xelvantis
