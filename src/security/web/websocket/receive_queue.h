#pragma once

#include <deque>

#include "security/web/websocket/frames.h"

namespace xelvantis {

// A received frame that waits for the application.
struct TScWebSocketDataFrame {
  TBytes Data;
  size_t Offset = 0;  // How much has been handed over.
  TScWebSocketMessageType MessageType = mtBinary;
  bool EndOfMessage = false;
};

struct TScWebSocketReceiveResult {
  size_t Count = 0;
  TScWebSocketMessageType MessageType = mtBinary;
  bool EndOfMessage = false;
};

struct TScWebSocketMessage {
  TBytes Data;
  TScWebSocketMessageType MessageType = mtBinary;
};

// The frames not read yet. A close message may break into another; their bytes are never joined.
// Not thread-safe.
class TScWebSocketReceiveQueue {
 public:
  void Push(TScWebSocketDataFrame frame);
  size_t FrameCount() const { return frames_.size(); }
  bool HasMessage() const { return whole_messages_ > 0; }

  // Never goes past the end of a message. The queue must not be empty.
  TScWebSocketReceiveResult Read(TByteSpan buffer);
  // The rest of the first whole message, which must exist.
  TScWebSocketMessage TakeMessage();

 private:
  void PopFrame();

  std::deque<TScWebSocketDataFrame> frames_;
  size_t whole_messages_ = 0;
};

}  // namespace xelvantis
