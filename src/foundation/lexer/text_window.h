#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis {

class Encoding;
class TStream;

// The text under a lexer: a whole string, or the part of a stream that is still needed, read in
// blocks and decoded to UTF-8. Positions count bytes of that text from 0, released ones included.
class TTextWindow {
 public:
  explicit TTextWindow(std::string_view text) : text_(text) {}

  // Takes `size` bytes from the position of the borrowed stream; all the rest when negative.
  // No encoding means UTF-8.
  TTextWindow(TStream& stream, int64_t size, const Encoding* encoding);

  TStream* Stream() const { return stream_; }

  // Whether the text reaches `pos`. Reads on as far as that takes.
  bool Has(size_t pos) { return pos - start_ < text_.size() || Load(pos); }

  // The character at `pos`, or 0 beyond the end.
  char At(size_t pos) { return Has(pos) ? text_[pos - start_] : '\0'; }

  bool Matches(size_t pos, std::string_view text);

  // The position of the next `ch` from `pos` on, or of the end.
  size_t Find(char ch, size_t pos);

  // Text that has been read already. The view lasts until the window reads or releases.
  std::string_view Slice(size_t begin, size_t end) const {
    return std::string_view(text_).substr(begin - start_, end - begin);
  }

  // All the text that has been read and not released, which begins at position LoadedStart(). The
  // view lasts until the window reads or releases.
  std::string_view Loaded() const { return text_; }
  size_t LoadedStart() const { return start_; }

  // Lets go of a stream's text before `pos`, once there is a block of it. True when it did.
  bool ReleaseBefore(size_t pos) {
    if (!stream_ || pos - start_ < kBlockSize) return false;
    text_.erase(0, pos - start_);
    start_ = pos;
    return true;
  }

  // Returns to position 0, seeking in a stream whose beginning has been released.
  void Rewind();

 private:
  static constexpr size_t kBlockSize = 65536;

  bool Load(size_t pos);
  void ReadBlock();

  std::string text_;
  size_t start_ = 0;  // the position of text_[0]

  TStream* stream_ = nullptr;
  const Encoding* encoding_ = nullptr;
  int64_t stream_start_ = 0;
  size_t size_ = 0;
  size_t unread_ = 0;
  TBytes undecoded_;  // ends in a character that the next block completes
};

}  // namespace xelvantis
