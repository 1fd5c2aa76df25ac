#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors/exception.h"

namespace xelvantis {

// A connection string was refused. The message never holds a password.
XELVANTIS_EXCEPTION(EConnectionStringError, Exception);

struct TConnectionStringPair {
  std::string Name;
  std::string Value;
  bool Quoted = false;
  // The pair follows an unquoted secret, whose value it may continue.
  bool FollowsSecret = false;
};

// Reads `name=value` pairs separated by semicolons. Blanks around names and values are dropped. A
// value that starts with a double quote runs to the closing one, with doubled quotes standing for
// one; anywhere else a quote is ordinary text, and there are no comments.
class TConnectionStringParser {
 public:
  // `text` must outlive the parser.
  explicit TConnectionStringParser(std::string_view text) : text_(text) {}

  // The next pair, or nothing at the end. Throws EConnectionStringError.
  std::optional<TConnectionStringPair> GetNext();

 private:
  std::string_view ReadUntil(std::string_view stops);
  void SkipBlanks();
  bool Skip(char ch);

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace xelvantis
