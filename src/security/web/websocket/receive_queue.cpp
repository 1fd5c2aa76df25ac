/*
 * Hands received frames to the application in pieces through Read or as whole messages through
 * TakeMessage. Both remove frames through PopFrame, which with Push keeps whole_messages_ equal to
 * the number of final frames queued; HasMessage relies on that.
 */
#include "security/web/websocket/receive_queue.h"

#include <algorithm>
#include <utility>

namespace xelvantis {

void TScWebSocketReceiveQueue::Push(TScWebSocketDataFrame frame) {
  if (frame.EndOfMessage) ++whole_messages_;
  frames_.push_back(std::move(frame));
}

void TScWebSocketReceiveQueue::PopFrame() {
  if (frames_.front().EndOfMessage) --whole_messages_;
  frames_.pop_front();
}

TScWebSocketReceiveResult TScWebSocketReceiveQueue::Read(TByteSpan buffer) {
  TScWebSocketReceiveResult result{0, frames_.front().MessageType};
  // With "Hello" in one final frame and a buffer of 3, the first call gives 3 bytes and no end,
  // the next gives 2 and the end.
  while (result.Count < buffer.size() && !result.EndOfMessage && !frames_.empty() &&
         frames_.front().MessageType == result.MessageType) {
    TScWebSocketDataFrame& frame = frames_.front();
    const size_t count = std::min(frame.Data.size() - frame.Offset, buffer.size() - result.Count);
    CopyBytes(TByteView(frame.Data).subspan(frame.Offset, count), buffer.data() + result.Count);
    result.Count += count;
    frame.Offset += count;
    // The buffer is full; the frame stays in front, and Offset marks where the next call resumes.
    if (frame.Offset < frame.Data.size()) break;
    result.EndOfMessage = frame.EndOfMessage;
    PopFrame();
  }
  return result;
}

TScWebSocketMessage TScWebSocketReceiveQueue::TakeMessage() {
  TScWebSocketMessage message;
  for (bool whole = false; !whole; PopFrame()) {
    TScWebSocketDataFrame& frame = frames_.front();
    // A close frame that interrupts a message discards the part gathered so far.
    if (frame.MessageType == mtClose) message.Data.clear();
    // A message of one frame, the usual kind, keeps that frame's bytes.
    if (message.Data.empty() && frame.Offset == 0) {
      message.Data = std::move(frame.Data);
    } else {
      // Skips what Read has already handed over.
      Append(message.Data, TByteView(frame.Data).subspan(frame.Offset));
    }
    message.MessageType = frame.MessageType;
    whole = frame.EndOfMessage;
  }
  return message;
}

}  // namespace xelvantis
