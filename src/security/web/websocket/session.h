#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "security/web/connection/secure_connection.h"
#include "security/web/websocket/frames.h"

namespace xelvantis {

// What a WebSocket client knows of one connection. Each Connect makes a new one, so that nothing
// half sent or half received reaches the next.
struct TScWebSocketSession {
  std::shared_ptr<TScSecureConnection> connection;

  std::mutex send_mutex;  // Guards these two. Taken before the client's lock, never after.
  TScWebSocketFrameWriter writer;
  bool may_send = true;

  // For the receive thread only.
  TScWebSocketMessageType incoming_type = mtBinary;
  std::optional<uint64_t> close_deadline;  // Set when a handler on that thread has called Close.

  // Guarded by the client's lock.
  std::thread::id receive_thread;
  std::thread::id finishing_thread;
  uint64_t pongs = 0;
  bool dropping = false;  // A failure ends it: only its close frame may still be sent.
  bool ended = false;     // No more frames are taken.
  bool finished = false;  // The end has been announced too.
};

}  // namespace xelvantis
