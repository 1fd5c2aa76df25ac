#include <algorithm>

#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

constexpr int kMaxDepth = 2;
constexpr size_t kFractionDigits = 6;

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Takes a quoted part off the start of `format` and returns what is between the quotes.
std::string_view TakeQuoted(std::string_view& format) {
  const std::string_view text = format.substr(1, format.find(format.front(), 1) - 1);
  format.remove_prefix(std::min(format.size(), text.size() + 2));
  return text;
}

// Whether the half of the day is written before the next hour is.
bool HalfOfDayFollows(std::string_view format) {
  while (!format.empty() && UpperCase(format.front()) != 'H') {
    if (UpperCase(format.front()) == 'A') {
      return StartsText(format, "AM/PM") || StartsText(format, "A/P") || StartsText(format, "AMPM");
    }
    if (IsQuote(format.front())) {
      TakeQuoted(format);
    } else {
      format.remove_prefix(1);
    }
  }
  return false;
}

// Writes one format. A format that it stands for, such as the short date, gets a writer of its own.
class TDateTimeWriter {
 public:
  TDateTimeWriter(const TDateTimeFields& fields, const TFormatSettings& settings, std::string& out,
                  int depth)
      : fields_(fields), settings_(settings), out_(out), depth_(depth) {}

  void Write(std::string_view format) {
    rest_ = format;
    while (!rest_.empty()) {
      if (IsQuote(rest_.front())) {
        out_ += TakeQuoted(rest_);
      } else if (IsAsciiLetter(rest_.front())) {
        WriteLetters();
      } else {
        WritePunctuation(Take(1).front());
      }
    }
  }

 private:
  std::string_view Take(size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  void WritePunctuation(char c) {
    if (c == '/') {
      c = settings_.DateSeparator;
    } else if (c == ':') {
      c = settings_.TimeSeparator;
    }
    if (c != '\0') out_ += c;
  }

  void WriteLetters() {
    const char letter = UpperCase(rest_.front());
    last_token_ = letter == 'M' && last_token_ == 'H' ? 'N' : letter;
    if (letter == 'A') return WriteWord();

    const std::string_view run = Take(rest_.find_first_not_of(rest_.front()));
    const size_t count = run.size();
    const size_t digits = std::min<size_t>(count, 2);
    switch (last_token_) {
      case 'C': return WriteDateAndTime();
      case 'Y':
        return count <= 2 ? WriteNumber(fields_.Year % 100, 2) : WriteNumber(fields_.Year, 4);
      case 'M':
        if (count <= 2) return WriteNumber(fields_.Month, digits);
        return WriteName(count == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames,
                         fields_.Month);
      case 'D':
        if (count <= 2) return WriteNumber(fields_.Day, digits);
        if (count <= 4) return WriteDayName(count == 4);
        return Expand(count == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat);
      case 'H':
        twelve_hours_ = twelve_hours_ || HalfOfDayFollows(rest_);
        return WriteNumber(twelve_hours_ ? (fields_.Hour + 11) % 12 + 1 : fields_.Hour, digits);
      case 'N': return WriteNumber(fields_.Minute, digits);
      case 'S': return WriteNumber(fields_.Second, digits);
      case 'Z': return WriteFraction(count);
      case 'T': return Expand(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat);
      default: out_ += run;
    }
  }

  // The tokens that start with an "A".
  void WriteWord() {
    const bool morning = fields_.Hour < 12;
    if (HalfOfDayFollows(rest_)) twelve_hours_ = true;
    if (StartsText(rest_, "AM/PM")) {
      out_ += Take(5).substr(morning ? 0 : 3, 2);
    } else if (StartsText(rest_, "A/P")) {
      out_ += Take(3)[morning ? 0 : 2];
    } else if (StartsText(rest_, "AMPM")) {
      Take(4);
      out_ += morning ? settings_.TimeAMString : settings_.TimePMString;
    } else if (StartsText(rest_, "AAA")) {
      const bool full = StartsText(rest_, "AAAA");
      Take(full ? 4 : 3);
      WriteDayName(full);
    } else {
      out_ += Take(1);
    }
  }

  void WriteDateAndTime() {
    Expand(settings_.ShortDateFormat);
    if ((fields_.Hour | fields_.Minute | fields_.Second | fields_.Fractions) == 0) return;
    out_ += ' ';
    Expand(settings_.LongTimeFormat);
  }

  void WriteNumber(unsigned number, size_t digits) {
    out_ += PadLeft(std::to_string(number), digits, '0');
  }

  void WriteFraction(size_t digits) {
    out_ +=
        (PadLeft(std::to_string(fields_.Fractions), kFractionDigits, '0') + '0').substr(0, digits);
  }

  // An impossible month or date has no name.
  void WriteName(std::span<const std::string_view> names, size_t number) {
    if (number >= 1 && number <= names.size()) out_ += names[number - 1];
  }

  void WriteDayName(bool full) {
    const auto date = TryEncodeDate(fields_.Year, fields_.Month, fields_.Day);
    WriteName(full ? settings_.LongDayNames : settings_.ShortDayNames, date ? DayOfWeek(*date) : 0);
  }

  void Expand(std::string_view format) {
    if (depth_ < kMaxDepth) TDateTimeWriter(fields_, settings_, out_, depth_ + 1).Write(format);
  }

  const TDateTimeFields& fields_;
  const TFormatSettings& settings_;
  std::string& out_;
  const int depth_;
  std::string_view rest_;
  char last_token_ = '\0';
  bool twelve_hours_ = false;
};

}  // namespace

std::string FormatDateTime(std::string_view format, const TDateTimeFields& fields,
                           const TFormatSettings& settings) {
  std::string text;
  TDateTimeWriter(fields, settings, text, 1).Write(format.empty() ? "c" : format);
  return text;
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
  return FormatDateTime(format, DecodeDateTime(value), settings);
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

}  // namespace xelvantis
