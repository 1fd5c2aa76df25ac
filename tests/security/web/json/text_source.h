#pragma once

#include <string_view>

#include "security/web/json/text_reader.h"
#include "support/trickle_stream.h"

namespace xelvantis::test {

// A text reader over `text`, which it reads where the text lies, or in pieces of at most three
// bytes, as a socket may hand them on.
struct TTextSource {
  TTextSource(std::string_view text, bool in_pieces) : pieces(text, /*most=*/3) {
    if (in_pieces) {
      Reader.SetStream(pieces);
    } else {
      Reader.SetBorrowedText(text);
    }
  }

  TTrickleStream pieces;
  TJSONTextReader Reader;
};

}  // namespace xelvantis::test
