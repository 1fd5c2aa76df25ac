/*
 * Gives a stream reader its source, either a borrowed stream or one that it makes and owns over
 * bytes or text.
 */
#include "security/web/json/reader.h"

#include "foundation/base/errors.h"

namespace xelvantis {

void TJSONStreamReader::SetStream(TStream& stream, int64_t count) {
  // SetBytes and SetBorrowedText pass in the stream just stored here; without this test it would
  // be freed before use.
  if (&stream != own_stream_.get()) own_stream_.reset();
  stream_ = &stream;
  count_ = count;
}

void TJSONStreamReader::SetBytes(TBytes bytes) {
  own_stream_ = std::make_unique<TMemoryStream>(std::move(bytes));
  SetStream(*own_stream_);
}

void TJSONStreamReader::SetBorrowedText(std::string_view text) {
  own_stream_ = std::make_unique<TByteViewStream>(AsBytes(text));
  SetStream(*own_stream_);
}

TStream& TJSONStreamReader::Source() const {
  if (!stream_) throw ArgumentException("Stream");
  return *stream_;
}

}  // namespace xelvantis
