/*
 * Walks the text once with a single cursor, cutting out one name and value per call. The small
 * readers stop in front of a delimiter without consuming it, so the caller decides what that
 * delimiter means.
 */
#include "access/settings/connection_string_parser.h"

#include <algorithm>

#include "access/settings/messages.h"
#include "access/sql/quoting.h"
#include "foundation/base/text/functions.h"
#include "runtime/text/text.h"

namespace xelvantis {

std::optional<TConnectionStringPair> TConnectionStringParser::GetNext() {
  do {
    SkipBlanks();
  } while (Skip(';'));
  if (pos_ == text_.size()) return std::nullopt;

  // A broken pair is reported by its position: its text may be a piece of a password.
  const size_t position = pos_ + 1;
  TConnectionStringPair pair;
  // Stopping at a semicolon too makes `abc;d=1` fail at `abc` for want of a value, instead of
  // yielding the name `abc;d`.
  pair.Name = ReadUntil("=;");
  if (!Skip('=')) throw EConnectionStringError(Format(kConnectParamValueMissing, position));
  if (pair.Name.empty()) throw EConnectionStringError(kConnectParamNameMissing);

  SkipBlanks();
  const size_t quoted_length = QuotedLength(text_.substr(pos_), '"', '"');
  pair.Quoted = text_.substr(pos_).starts_with('"');
  if (!pair.Quoted) {
    // An equals sign is no stop here, so `a=b=c` gives the value `b=c`.
    pair.Value = ReadUntil(";");
    return pair;
  }
  pair.Value = DequoteStr(text_.substr(pos_, quoted_length), '"');
  pos_ += quoted_length;
  // Only blanks may stand between the closing quote and the next semicolon or the end: `a="b"c` is
  // refused.
  if (quoted_length == 0 || !ReadUntil(";").empty()) {
    throw EConnectionStringError(Format(kConnectParamBadQuotes, position));
  }
  return pair;
}

std::string_view TConnectionStringParser::ReadUntil(std::string_view stops) {
  const size_t start = pos_;
  // With no stop left the search gives npos, which the minimum turns into the end of the text.
  pos_ = std::min(text_.find_first_of(stops, pos_), text_.size());
  return Trim(text_.substr(start, pos_ - start));
}

void TConnectionStringParser::SkipBlanks() {
  pos_ = text_.size() - TrimLeft(text_.substr(pos_)).size();
}

bool TConnectionStringParser::Skip(char ch) {
  if (!text_.substr(pos_).starts_with(ch)) return false;
  ++pos_;
  return true;
}

}  // namespace xelvantis
