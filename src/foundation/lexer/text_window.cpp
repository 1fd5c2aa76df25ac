/*
 * Reads a stream in blocks, decodes them and serves characters by position, so that a lexer can
 * look ahead without loading everything. Has calls Load for a position beyond the text held, and
 * Load calls ReadBlock until it is reached or the input ends.
 */
#include "foundation/lexer/text_window.h"

#include <algorithm>

#include "foundation/base/text/encoding.h"
#include "foundation/lexer/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/streams/stream.h"

namespace xelvantis {

TTextWindow::TTextWindow(TStream& stream, int64_t size, const Encoding* encoding)
    : stream_(&stream),
      encoding_(encoding ? encoding : &Encoding::Default()),
      stream_start_(stream.Position()),
      size_(size >= 0 ? size : std::max<int64_t>(stream.Size() - stream_start_, 0)),
      unread_(size_) {}

bool TTextWindow::Matches(size_t pos, std::string_view text) {
  return std::all_of(text.begin(), text.end(), [&](char ch) { return At(pos++) == ch; });
}

size_t TTextWindow::Find(char ch, size_t pos) {
  while (Has(pos)) {
    if (const size_t found = text_.find(ch, pos - start_); found != text_.npos) {
      return start_ + found;
    }
    pos = start_ + text_.size();
  }
  return pos;
}

void TTextWindow::Rewind() {
  if (start_ == 0) return;
  stream_->SetPosition(stream_start_);
  *this = TTextWindow(*stream_, static_cast<int64_t>(size_), encoding_);
}

bool TTextWindow::Load(size_t pos) {
  // For a released position the unsigned pos - start_ in Has wraps to a huge value, which leads
  // here.
  if (pos < start_) throw Exception(SParserNoStoredChar);
  while (pos - start_ >= text_.size()) {
    if (unread_ == 0) return false;
    ReadBlock();
  }
  return true;
}

void TTextWindow::ReadBlock() {
  TBytes block = std::move(undecoded_);
  const size_t carried = block.size();
  block.resize(carried + std::min(unread_, kBlockSize));
  const size_t count = stream_->Read(TByteSpan(block).subspan(carried));
  block.resize(carried + count);
  // A read of nothing ends the input even when bytes are still expected; otherwise Load would loop
  // forever.
  unread_ = count == 0 ? 0 : unread_ - count;

  const TByteView bytes = block;
  // A two-byte character cut by the block's edge leaves its first byte in undecoded_ for the next
  // call. At the end of the input nothing more can complete it, so all bytes are decoded.
  const size_t tail = unread_ == 0 ? 0 : encoding_->GetIncompleteTail(bytes);
  text_ += encoding_->GetString(bytes.first(bytes.size() - tail));
  undecoded_ = ToBytes(bytes.last(tail));
}

}  // namespace xelvantis
