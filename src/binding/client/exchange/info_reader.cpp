#include "binding/client/exchange/info_reader.h"

#include "binding/messages.h"
#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

bool IsComplete(TByteView reply) {
  TInfoReader reader(reply);
  while (reader.Next()) {
  }
  return !reader.Truncated();
}

}  // namespace

int64_t TInfoCluster::AsOtherInteger() const {
  switch (Value.size()) {
    case 0: return 0;
    case 1: return Value[0];
    case 2: return LoadLE<int16_t>(Value.data());
    case 4: return LoadLE<int32_t>(Value.data());
    case 8: return LoadLE<int64_t>(Value.data());
    default: throw Exception(SUnsupportedLength);
  }
}

bool TInfoReader::SkipMark(uint8_t item) {
  if (rest_.empty() || rest_[0] != item) return false;
  rest_ = rest_.subspan(1);
  return true;
}

TBytes QueryInfo(int16_t size, const TInfoCall& call) {
  for (const int16_t attempt : {size, kMaxInfoReplySize}) {
    TBytes reply(attempt, kInfoEnd);
    call(attempt, reply.data());
    if (IsComplete(reply)) return reply;
  }
  throw Exception(SSQLInfoError);
}

std::optional<std::string_view> TakeCountedText(TByteView& bytes) {
  if (bytes.empty() || bytes[0] >= bytes.size()) return std::nullopt;
  const std::string_view text = AsText(bytes.subspan(1, bytes[0]));
  bytes = bytes.subspan(1 + text.size());
  return text;
}

}  // namespace xelvantis
