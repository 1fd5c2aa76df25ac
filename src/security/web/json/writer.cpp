#include "security/web/json/writer.h"

#include "runtime/errors/exception.h"
#include "runtime/text/unicode.h"

namespace xelvantis {

void TCustomJSONWriter::WriteWideString(std::u16string_view text, bool with_length, bool escape) {
  WriteAnsiString(ToUtf8(text), with_length, escape);
}

TStream& TJSONStreamWriter::Stream() const {
  Require(stream_ != nullptr);
  return *stream_;
}

void TJSONStreamWriter::SetStream(TStream* stream) {
  if (stream == stream_) return;
  own_stream_.reset();
  stream_ = stream;
}

void TJSONStreamWriter::Reset() {
  Stream().SetSize(0);
  Stream().SetPosition(0);
}

}  // namespace xelvantis
