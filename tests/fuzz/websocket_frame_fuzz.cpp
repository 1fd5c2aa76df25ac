// A server's WebSocket frames, arriving in pieces whose size the first byte gives.

#include <algorithm>

#include "security/web/websocket/frames.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TScWebSocketFrameReader reader;
  try {
    for (size_t at = 1; at < size; at += data[0] + 1) {
      reader.Feed({data + at, std::min<size_t>(data[0] + 1, size - at)});
      while (const auto frame = reader.ReadFrame()) {
        TScWebSocketCloseReason::FromPayload(frame->Payload).ToPayload();
      }
    }
  } catch (const WebSocketException&) {
    // A malformed frame ends the connection.
  }
  return 0;
}
