#pragma once

#include <optional>

#include "security/tls/pipe/pipe.h"
#include "security/tls/pipe/sequence.h"

namespace xelvantis {

// Ends every handshake and hub message in text form.
inline constexpr uint8_t kRecordSeparator = 0x1E;

struct TScTextMessageParser {
  // Takes the first message and its separator off `buffer`. Nothing while no message is complete.
  static std::optional<TScReadOnlySequence> TryParseMessage(TScReadOnlySequence& buffer) {
    const TScSequencePosition separator = buffer.PositionOf(kRecordSeparator);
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
