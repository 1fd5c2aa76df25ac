/*
 * Takes URLs, header lines and delimited lists apart by moving string_views along the text.
 * CutBefore and CutFrom take a part off the view and leave the rest for the next step, so the
 * order of the cuts decides what a character such as "?" or ":" means. ParseURL fills a TScUrl
 * whose parts keep their punctuation, which lets Target and ResolveURL join them again by plain
 * concatenation. No state is kept between calls.
 */
#include "security/web/http/parser.h"

#include <algorithm>
#include <array>

#include "foundation/base/text/encoding.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"

namespace xelvantis {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr int kHttpPort = 80;

struct TSchemePort {
  std::string_view scheme;
  int port;
};

constexpr auto kDefaultPorts = std::to_array<TSchemePort>({{"http:", 80},
                                                           {"https:", 443},
                                                           {"ws:", 80},
                                                           {"wss:", 443},
                                                           {"ftp:", 21},
                                                           {"telnet:", 23},
                                                           {"smtp:", 25},
                                                           {"whois:", 43},
                                                           {"whois++:", 63},
                                                           {"gopher:", 70},
                                                           {"pop3:", 110},
                                                           {"nntp:", 119},
                                                           {"news:", 119},
                                                           {"imap2:", 143},
                                                           {"irc:", 194},
                                                           {"wais:", 210},
                                                           {"imap3:", 220},
                                                           {"ldap:", 389}});

// Each takes a part off `text` and returns it. A position past the end stands for the end.
std::string_view CutBefore(std::string_view& text, size_t position) {
  const std::string_view head = text.substr(0, position);
  // Takes head.size() and not position, because position is kNone when a search found nothing, and
  // remove_prefix past the end is undefined.
  text.remove_prefix(head.size());
  return head;
}

std::string_view CutFrom(std::string_view& text, size_t position) {
  const std::string_view head = CutBefore(text, position);
  return std::exchange(text, head);
}

// The length of the scheme with its colon, or 0.
size_t SchemeLength(std::string_view url) {
  const auto* end = std::ranges::find_if_not(url, [](char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
  });
  return end != url.begin() && end != url.end() && *end == ':' ? end - url.begin() + 1 : 0;
}

void ParseAuthority(std::string_view authority, TScUrl& url) {
  // The last "@" ends the login, so a password may hold one: "bob:p@ss@host" gives the user "bob"
  // and the password "p@ss".
  if (const size_t at = authority.rfind('@'); at != kNone) {
    std::string_view login = CutBefore(authority, at);
    SkipChar(authority, '@');
    url.User = CutBefore(login, login.find(':'));
    SkipChar(login, ':');
    url.Password = login;
  }
  // The search for the port's colon starts at the closing bracket, since an IPv6 address has
  // colons of its own: "[::1]:8080" gives "[::1]" and ":8080".
  const size_t host_end = authority.starts_with('[') ? authority.find(']') : 0;
  url.Port = CutFrom(authority, authority.find(':', host_end));
  url.Host = authority;
}

// RFC 3986, section 5.2.4, for a path that is empty or starts with "/".
std::string RemoveDotSegments(std::string_view path) {
  std::string result;
  while (SkipChar(path, '/')) {
    const std::string_view segment = CutBefore(path, path.find('/'));
    // Each segment in result has its "/" in front, so erasing from the last one drops exactly one
    // segment. At the root there is nothing to drop.
    if (segment == ".." && !result.empty()) result.erase(result.rfind('/'));
    const bool dots = segment == "." || segment == "..";
    // A dot segment at the end still leaves its slash: "/a/b/.." becomes "/a/", while "/a/../b"
    // becomes "/b".
    if (!dots || path.empty()) result += '/';
    if (!dots) result += segment;
  }
  return result;
}

std::string_view StripQuotes(std::string_view text) {
  SkipChar(text, '"');
  if (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

std::string_view SchemeOf(const TScUrl& url) {
  return url.Protocol.empty() ? "http:" : std::string_view(url.Protocol);
}

}  // namespace

std::string TScUrl::HostName() const {
  return Host.starts_with('[') && Host.ends_with(']') ? Host.substr(1, Host.size() - 2) : Host;
}

int TScUrl::PortNumber() const {
  return Port.empty() ? TScHttpParser::GetDefaultPort(Protocol) : StrToInt(Port.substr(1));
}

std::string TScUrl::Target() const {
  return ReplaceAll(Path + Document + Params + Query, " ", "+");
}

bool TScUrl::IsSecure() const { return SameText(Protocol, "https:") || SameText(Protocol, "wss:"); }

bool TScUrl::SameOrigin(const TScUrl& other) const {
  // Compares port numbers and not texts, so a URL without a port matches one that spells out the
  // default, such as ":443" for "https:".
  return SameText(SchemeOf(*this), SchemeOf(other)) && SameText(Host, other.Host) &&
         PortNumber() == other.PortNumber();
}

TScUrl TScHttpParser::ParseURL(std::string_view url) {
  TScUrl parts;
  // A scheme counts only when a "/" follows its colon. "localhost:8080/x" looks like a scheme up
  // to the colon, but "8" comes next, so it is read as host and port.
  if (const size_t length = SchemeLength(url); url.substr(length).starts_with('/')) {
    parts.Protocol = CutBefore(url, length);
  }
  // The fragment goes first because it may contain "?", then the query because it may contain "/",
  // ":" or "@", which would mislead the cuts below.
  parts.Bookmark = CutFrom(url, url.find('#'));
  parts.Query = CutFrom(url, url.find('?'));
  if (url.starts_with("//")) url.remove_prefix(2);
  ParseAuthority(CutBefore(url, url.find('/')), parts);
  parts.Params = CutFrom(url, url.find(';'));
  // The "." may stand anywhere in the path: "/v1.2/readme" gives the path "/v1.2/" and the
  // document "readme", while "/docs" is wholly a path.
  if (url.find('.') != kNone) parts.Document = CutFrom(url, url.rfind('/') + 1);
  parts.Path = url.empty() ? "/" : url;
  return parts;
}

std::string TScHttpParser::ResolveURL(const TScUrl& base, std::string_view reference) {
  const std::string_view whole = reference;
  const std::string_view fragment = CutFrom(reference, reference.find('#'));
  std::string_view query = CutFrom(reference, reference.find('?'));
  const std::string_view scheme = CutBefore(reference, SchemeLength(reference));

  std::string result(scheme.empty() ? SchemeOf(base) : scheme);
  std::string path;
  if (reference.starts_with("//")) {
    result += CutBefore(reference, reference.find('/', 2));
  } else if (!scheme.empty()) {
    // A scheme with no "//" after it, as in "mailto:", takes nothing from the base.
    return std::string(whole);
  } else {
    const bool has_login = !base.User.empty() || !base.Password.empty();
    result +=
        "//" + (has_login ? base.User + ':' + base.Password + '@' : "") + base.Host + base.Port;
    if (!reference.starts_with('/')) path = base.Path + base.Document + base.Params;
    // A relative reference replaces what follows the last slash: "b" on "/docs/a.html" gives
    // "/docs/b". If it starts with "/", path is empty, and npos plus 1 wraps to 0, so nothing is
    // erased.
    if (!reference.empty()) path.erase(path.rfind('/') + 1);
    // An empty reference means the base page itself, so it keeps that page's query too. A bare "?"
    // is not empty and replaces it.
    if (reference.empty() && query.empty()) query = base.Query;
  }
  return result.append(RemoveDotSegments(path.append(reference))).append(query).append(fragment);
}

int TScHttpParser::GetDefaultPort(std::string_view scheme) {
  for (const TSchemePort& entry : kDefaultPorts) {
    if (SameText(entry.scheme, scheme)) return entry.port;
  }
  return kHttpPort;
}

std::string TScHttpParser::UrlEncode(std::string_view text, const Encoding* encoding) {
  const Encoding& target = encoding ? *encoding : Encoding::UTF8();
  std::string result;
  while (!text.empty()) {
    const char32_t code = TakeCodePoint(text).value_or(kReplacementCharacter);
    if (code == ' ' || IsUnreserved(code)) {
      result += code == ' ' ? '+' : static_cast<char>(code);
      continue;
    }
    std::string character;
    AppendCodePoint(character, code);
    const TBytes bytes = target.GetBytesOfString(character);
    // Bytes that are nothing but "?" are taken as the sign that the encoding lacks the character.
    // A real "?" goes on to the escapes below.
    if (code != '?' && AsText(bytes).find_first_not_of('?') == kNone) {
      result += Format("&#%d;", static_cast<uint32_t>(code));
    } else {
      for (const uint8_t byte : bytes) result += '%' + IntToHex(byte, 2);
    }
  }
  return result;
}

bool TScHttpParser::IsUnreserved(char32_t character) {
  return IsAsciiLetter(character) || IsDigit(character) ||
         std::u32string_view(U"*-._").find(character) != kNone;
}

TScHttpParser::THeaderLine TScHttpParser::SplitHeaderLine(std::string_view line) {
  // The first colon ends the name, so "Host: a:80" gives "Host" and "a:80". A line with no colon
  // is all name.
  const std::string_view name = CutBefore(line, line.find(':'));
  SkipChar(line, ':');
  return {name, Trim(line)};
}

std::vector<std::string> TScHttpParser::SplitList(std::string_view text, char delimiter) {
  std::vector<std::string> fields;
  // "a,,b," gives "a", "" and "b": an inner empty field is kept, but after the last delimiter
  // nothing is left to loop on.
  for (; !text.empty(); SkipChar(text, delimiter)) {
    fields.emplace_back(Trim(CutBefore(text, text.find(delimiter))));
  }
  return fields;
}

bool TScHttpParser::IsInList(std::string_view value, std::string_view list) {
  for (; !list.empty(); SkipChar(list, ',')) {
    if (SameText(Trim(CutBefore(list, list.find(','))), value)) return true;
  }
  return false;
}

std::string TScHttpParser::ReplaceListItem(std::string_view list, std::string_view item,
                                           std::optional<std::string_view> replacement) {
  std::string result(list);
  for (const std::string_view field : Split(list, ',')) {
    if (list.empty() || !SameText(Trim(field), item)) continue;
    // Needs Split to return views into list itself, as the offset comes from the two pointers.
    const size_t start = field.data() - list.data();
    // The comma before the item goes with it, or the one after it for the first item: "a, close,
    // b" becomes "a, b".
    if (!replacement) return result.erase(start == 0 ? 0 : start - 1, field.size() + 1);
    return result.replace(start, field.size(), std::string(start == 0 ? "" : " ") += *replacement);
  }
  if (replacement) result.append(list.empty() ? "" : ", ").append(*replacement);
  return result;
}

TStrValueStringList TScHttpParser::ParseParameters(std::string_view text) {
  text = Trim(text);
  if (text.size() > 1 && text.starts_with('{') && text.ends_with('}')) {
    text = Trim(text.substr(1, text.size() - 2));
  }
  TStrValueStringList parameters;
  for (; !text.empty(); SkipChar(text, ','), text = TrimLeft(text)) {
    size_t end = 0;
    size_t separator = kNone;
    // Stops at the first comma outside quotes, so `realm="a, b", qop=auth` has two entries and not
    // three.
    for (bool quoted = false; end < text.size() && (quoted || text[end] != ','); ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (!quoted && (text[end] == '=' || text[end] == ':')) separator = end;
    }
    std::string_view value = CutBefore(text, end);
    const std::string_view key = StripQuotes(CutBefore(value, separator));
    CutBefore(value, 1);
    if (!key.empty()) parameters.Add(key, std::string(StripQuotes(TrimLeft(value))));
  }
  return parameters;
}

std::string TScHttpParser::GetField(std::string_view text, char delimiter, int index) {
  if (index < 1 || index > GetFieldCount(text, delimiter)) return {};
  return std::string(Split(text, delimiter)[index - 1]);
}

int TScHttpParser::GetFieldCount(std::string_view text, char delimiter) {
  // Counts an empty last field, unlike SplitList: "a,,b," has 4 fields here.
  return text.empty() ? 0 : static_cast<int>(std::ranges::count(text, delimiter)) + 1;
}

}  // namespace xelvantis
