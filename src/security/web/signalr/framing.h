#pragma once

#include <optional>

#include "security/tls/pipe/pipe.h"
#include "security/tls/pipe/sequence.h"

namespace xelvantis {

// Ends every handshake and hub message in text form.
inline constexpr uint8_t kRecordSeparator = 0x1E;

// How far an incomplete message has been searched for its separator.
struct TScRecordSearch {
  TScSequencePosition Start;
  TScSequencePosition End;
  int64_t Searched = 0;

  // Where a search of `buffer` may begin: past the bytes searched before, when it begins where the
  // searched one did and holds them all. Only the segments of `buffer` are looked at.
  TScSequencePosition ResumeIn(const TScReadOnlySequence& buffer) const {
    if (Start != buffer.GetStart() || Searched > buffer.GetLength()) return buffer.GetStart();
    // The common case of bytes added to the last segment saves the walk.
    if (End.Segment == buffer.GetEnd().Segment && End.Index <= buffer.GetEnd().Index &&
        End.Absolute() - Start.Absolute() == Searched) {
      return End;
    }
    return buffer.GetPosition(Searched);
  }
};

struct TScTextMessageParser {
  // Takes the first message and its separator off `buffer`. Nothing while no message is complete.
  //
  // With `search`, a buffer that begins where the last incomplete one did is searched only past
  // what that one held, so that a message arriving in many pieces is searched once: the bytes of an
  // incomplete message must stay as they were.
  static std::optional<TScReadOnlySequence> TryParseMessage(TScReadOnlySequence& buffer,
                                                            TScRecordSearch* search = nullptr) {
    const TScSequencePosition from = search ? search->ResumeIn(buffer) : buffer.GetStart();
    const TScSequencePosition separator =
        buffer.SliceFromPosition(from).PositionOf(kRecordSeparator);
    if (search) {
      *search = separator ? TScRecordSearch()
                          : TScRecordSearch{buffer.GetStart(), buffer.GetEnd(), buffer.GetLength()};
    }
    if (!separator) return std::nullopt;
    const TScReadOnlySequence payload = buffer.SliceToPosition(0, separator);
    buffer = buffer.SliceFromPosition(buffer.GetPosition(1, separator));
    return payload;
  }
};

struct TScTextMessageFormatter {
  static void WriteRecordSeparator(TStream& output) { output.WriteBuffer({&kRecordSeparator, 1}); }
  static void WriteRecordSeparator(TScPipeWriter& output) { output.Append({&kRecordSeparator, 1}); }
};

}  // namespace xelvantis
