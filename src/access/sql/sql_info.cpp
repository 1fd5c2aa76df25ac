/*
 * Decides when an identifier needs quotes, adds and removes them, and brings names to the
 * dialect's case. NormalizeName cuts a name at the dots outside quotes and hands each piece to
 * NormalizePart, which folds the case first and then quotes or unquotes. A dialect steers this
 * through virtual methods for the quote characters, the case rule and the character tests.
 */
#include "access/sql/sql_info.h"

#include <algorithm>

#include "access/sql/quoting.h"
#include "foundation/base/text/functions.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

// Doubles `right` within the text and puts it on both ends, then swaps the first character: with [
// and ], a]b becomes ]a]]b] and then [a]]b].
std::string Enclose(std::string_view text, char left, char right) {
  std::string quoted = QuotedStr(text, right);
  quoted.front() = left;
  return quoted;
}

}  // namespace

const TSQLInfo& TSQLInfo::Default() {
  // No parser class is given, so these rules serve names only; parsing a query with them fails in
  // the query reader's constructor.
  static constinit TFirstUse<TSQLInfo> info([] { return TSQLInfo(nullptr); });
  return info.Get();
}

bool TSQLInfo::FirstCharQuotesNeed(char ch, TIdentCase ident_case) const {
  if (!IsAsciiLetter(ch)) return true;
  return (ident_case == icUpper && ch != UpperCase(ch)) ||
         (ident_case == icLower && ch != LowerCase(ch));
}

bool TSQLInfo::NextCharQuotesNeed(char ch, TIdentCase ident_case) const {
  // The class is named to bypass an override: a dialect's own rule for first characters does not
  // spread to the rest.
  return ch != '$' && ch != '_' && !IsDigit(ch) && TSQLInfo::FirstCharQuotesNeed(ch, ident_case);
}

bool TSQLInfo::QuotesNeeded(std::string_view value) const {
  if (value.empty()) return false;
  const TIdentCase ident_case = IdentCase();
  return FirstCharQuotesNeed(value.front(), ident_case) ||
         std::any_of(value.begin() + 1, value.end(),
                     [&](char ch) { return NextCharQuotesNeed(ch, ident_case); });
}

bool TSQLInfo::IsQuoted(std::string_view value) const {
  return IsQuotedWith(value, LeftQuote(), RightQuote());
}

std::string TSQLInfo::Quote(std::string_view value) const {
  return Quote(value, LeftQuote(), RightQuote());
}

std::string TSQLInfo::Quote(std::string_view value, char left, char right) const {
  // The name "a" in quotes passes unchanged, but "a"b" is not one closed quoted text and comes out
  // as """a""b""".
  const bool quoted = IsQuoted(value) || IsQuotedWith(value, left, right);
  return quoted ? std::string(value) : Enclose(value, left, right);
}

std::string TSQLInfo::QuoteIfNeeded(std::string_view value) const {
  return QuotesNeeded(value) ? Quote(value) : std::string(value);
}

std::string TSQLInfo::Escape(std::string_view actual_name) const {
  return Enclose(actual_name, LeftQuote(), RightQuote());
}

std::string TSQLInfo::EscapeIfNeeded(std::string_view actual_name) const {
  return QuotesNeeded(actual_name) ? Escape(actual_name) : std::string(actual_name);
}

std::string TSQLInfo::UnQuote(std::string_view value) const {
  if (!IsQuoted(value)) return std::string(value);
  const std::string quote(1, RightQuote());
  return ReplaceAll(value.substr(1, value.size() - 2), quote + quote, quote);
}

std::string TSQLInfo::QuoteString(std::string_view value) { return QuotedStr(value); }

std::string TSQLInfo::NormalizeName(std::string_view value, bool quote_names, bool unquoted) const {
  return NormalizeName(value, LeftQuote(), RightQuote(), quote_names, unquoted);
}

std::string TSQLInfo::NormalizeName(std::string_view value, char left, char right, bool quote_names,
                                    bool unquoted) const {
  std::string result;
  while (true) {
    // The search starts past a leading quoted text, so "a.b".c is cut after the closing quote.
    // Empty parts survive: db..t stays db..t.
    const size_t dot = value.find('.', QuotedLength(value, left, right));
    result += NormalizePart(value.substr(0, dot), left, right, quote_names, unquoted);
    if (dot == std::string_view::npos) return result;
    result += '.';
    value.remove_prefix(dot + 1);
  }
}

std::string TSQLInfo::NormalizePart(std::string_view part, char left, char right, bool quote_names,
                                    bool unquoted) const {
  std::string name(part);
  if (name.empty()) return name;
  // Folding comes before the quote test: with icUpper, orders becomes ORDERS and then needs no
  // quotes.
  if (!quote_names && !IsQuoted(name)) {
    if (IdentCase() == icUpper) name = UpperCase(name);
    if (IdentCase() == icLower) name = LowerCase(name);
  }
  if (!unquoted && (quote_names || QuotesNeeded(name))) return Quote(name, left, right);
  name = UnQuote(name);
  // The name is bare by now, so a quote character in it belongs to the name. Enclose doubles it,
  // whereas Quote could take the name for one already quoted.
  return quote_names && QuotesNeeded(name) ? Enclose(name, left, right) : name;
}

TSQLObjectInfo TSQLInfo::SplitObjectName(std::string_view name) const {
  TSQLObjectInfo info;
  for (std::string* part : {&info.Name, &info.Schema, &info.Catalog}) {
    size_t start = name.size();
    // Runs backwards, so a right quote opens and a left one closes. For db.sales."a.b" Name is
    // "a.b" with its quotes, Schema sales and Catalog db; parts further left are dropped.
    for (bool quoted = false; start > 0 && (quoted || name[start - 1] != '.'); --start) {
      if (name[start - 1] == (quoted ? LeftQuote() : RightQuote())) quoted = !quoted;
    }
    *part = name.substr(start);
    if (start == 0) break;
    name = name.substr(0, start - 1);
  }
  return info;
}

std::string_view TSQLInfo::WholeLexeme(TSQLParser& parser, std::string_view sql) const {
  // Kept before the loop, which moves the parser on: for "a""b" the lexer stops after "a", and the
  // loop reads "b" as well.
  const size_t start = parser.LexemStart();
  if (parser.Code() == lcIdent && sql[start] == LeftQuote()) {
    while (sql.substr(parser.CurrPos()).starts_with(LeftQuote())) parser.GetNextCode();
  }
  return sql.substr(start, parser.CurrPos() - start);
}

std::string TSQLInfo::NamesFromList(const std::vector<std::string>& names, bool normalize,
                                    std::string_view delimiter) const {
  std::vector<std::string> items = names;
  if (normalize) {
    for (std::string& item : items) item = NormalizeName(item);
  }
  return Join(items, delimiter);
}

std::vector<std::string> TSQLInfo::NamesToList(std::string_view value, bool normalize) const {
  std::vector<std::string> names;
  for (std::string_view piece : SplitText(value, ",;")) {
    std::string name(Trim(piece));
    if (normalize) name = NormalizeName(name, /*quote_names=*/false, /*unquoted=*/true);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::string ExtractFieldName(std::string_view text, size_t& pos) {
  const size_t start = std::min(pos, text.size());
  const std::string_view name = TrimLeft(text.substr(start));
  // Steps over a leading quoted name, so that a semicolon in it does not count: "a;b"; c yields
  // "a;b" with `pos` at 6, then c with `pos` at 8, the length of the text.
  const size_t past_quotes = text.size() - name.size() + QuotedLength(name, '"', '"');
  const size_t end = std::min(text.find(';', past_quotes), text.size());
  pos = std::min(end + 1, text.size());
  return std::string(Trim(text.substr(start, end - start)));
}

}  // namespace xelvantis
