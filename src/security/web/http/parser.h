#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/lists/string_lists.h"

namespace xelvantis {

class Encoding;

// The parts of a URL, each with its punctuation and nothing decoded.
struct TScUrl {
  std::string Protocol;  // "https:"
  std::string User;
  std::string Password;
  std::string Host;      // An IPv6 address keeps its brackets.
  std::string Port;      // ":8080"
  std::string Path;      // "/docs/"
  std::string Document;  // "index.html": the last segment, when the path holds a ".".
  std::string Params;    // ";v=1"
  std::string Query;     // "?q=x"
  std::string Bookmark;  // "#top"

  // The host as a resolver takes it.
  std::string HostName() const;
  // The protocol's default when the URL has none. Throws EConvertError when it is not a number.
  int PortNumber() const;
  // What a request line asks for.
  std::string Target() const;
  bool IsSecure() const;
  // Whether the scheme, the host and the port are the same.
  bool SameOrigin(const TScUrl& other) const;

  bool operator==(const TScUrl&) const = default;
};

// Takes URLs and the texts of header fields apart.
class TScHttpParser {
 public:
  struct THeaderLine {
    std::string_view Name;
    std::string_view Value;
  };

  // Validates nothing. Text that has no scheme starts with its host, unless it starts with one "/".
  static TScUrl ParseURL(std::string_view url);
  // The URL that `reference` means on the page `base` (RFC 3986, section 5.2).
  static std::string ResolveURL(const TScUrl& base, std::string_view reference);
  // 80 for a scheme that is not known. The scheme has its colon.
  static int GetDefaultPort(std::string_view scheme);

  // For forms. A character that `encoding` (UTF-8 when null) lacks becomes "&#<code>;".
  static std::string UrlEncode(std::string_view text, const Encoding* encoding = nullptr);
  static bool IsUnreserved(char32_t character);

  // The result borrows from `line`.
  static THeaderLine SplitHeaderLine(std::string_view line);
  // The trimmed fields, less an empty last one.
  static std::vector<std::string> SplitList(std::string_view text, char delimiter);
  // These two take comma-separated lists and ignore case.
  static bool IsInList(std::string_view value, std::string_view list);
  // Replaces the first `item`, or else appends the replacement. Without one it removes the item.
  static std::string ReplaceListItem(std::string_view list, std::string_view item,
                                     std::optional<std::string_view> replacement);
  // Reads `key=value, key="value"`.
  static TStrValueStringList ParseParameters(std::string_view text);

  // Counts from 1; empty when there is no such field.
  static std::string GetField(std::string_view text, char delimiter, int index);
  static int GetFieldCount(std::string_view text, char delimiter);
};

}  // namespace xelvantis
