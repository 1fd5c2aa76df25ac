#include "security/core/utils/stream_utils.h"

#include <algorithm>

#include "crypto/error.h"

namespace xelvantis {
namespace {

// What is read past a line is given back, so this is kept near the length of a usual line.
constexpr size_t kChunkSize = 256;

// Appends the stream's next bytes to `buffer`; false at its end.
bool ReadMore(TStream& stream, TBytes& buffer) {
  const size_t size = buffer.size();
  buffer.resize(size + kChunkSize);
  buffer.resize(size + stream.Read(TByteSpan(buffer).subspan(size)));
  return buffer.size() > size;
}

}  // namespace

void TScStreamInfo::Assign(const TScStreamInfo* source) {
  if (!source) throw EScError(seInvalidInputArgs);
  *this = *source;
}

void TStreamUtils::WriteLine(TStream& stream, std::string_view text) {
  stream.WriteBuffer(AsBytes(text));
  stream.WriteBuffer(AsBytes("\n"));
}

std::optional<std::string> TStreamUtils::ReadLine(TStream& stream, size_t max_length,
                                                  const Encoding& encoding) {
  const int64_t start = stream.Position();
  buffer_.clear();
  const auto has = [&](size_t index) {
    return index < buffer_.size() || ReadMore(stream, buffer_);
  };
  const auto is = [&](size_t index, uint8_t character) {
    return has(index) && buffer_[index] == character;
  };
  if (max_length == 0 || !has(0)) return std::nullopt;

  size_t length = 0;
  while (length < max_length && has(length) && !is(length, '\r') && !is(length, '\n')) ++length;
  size_t taken = length;
  if (is(taken, '\r')) ++taken;
  if (is(taken, '\n')) ++taken;
  stream.SetPosition(start + static_cast<int64_t>(taken));
  return encoding.GetString(TByteView(buffer_).first(length));
}

}  // namespace xelvantis
