#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/base/text/encoding.h"
#include "runtime/streams/stream.h"

namespace xelvantis {

// A region of a borrowed stream that stands in for content held in memory.
struct TScStreamInfo {
  void Init(TStream* stream, int64_t position, int64_t count) { *this = {stream, position, count}; }
  // Throws EScError seInvalidInputArgs for null.
  void Assign(const TScStreamInfo* source);
  void AssignRec(const TScStreamInfo& source) { *this = source; }

  TStream* Stream = nullptr;
  int64_t Position = 0;
  int64_t Count = 0;
};

using TScStreamInfoRec = TScStreamInfo;

// Lines of text on a stream.
class TStreamUtils {
 public:
  // Writes `text` and a line feed.
  static void WriteLine(TStream& stream, std::string_view text);

  // The next line, possibly empty, without its CR, LF or CR LF; nothing at the end of the stream,
  // which must be seekable. Of a line longer than `max_length` bytes, the rest stays to be read.
  std::optional<std::string> ReadLine(TStream& stream,
                                      size_t max_length = std::numeric_limits<size_t>::max(),
                                      const Encoding& encoding = Encoding::Default());

 private:
  TBytes buffer_;
};

}  // namespace xelvantis
