#pragma once

// The client's side of the WebSocket framing (RFC 6455, section 5). Nothing here touches a socket.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

XELVANTIS_EXCEPTION(WebSocketException, Exception);

enum TScWebSocketFrameType { ftContinue, ftText, ftBinary, ftClose, ftPing, ftPong };
enum TScWebSocketMessageType { mtBinary, mtText, mtClose };
enum TScWebSocketControlMessageType { cmtPing, cmtPong };
enum TScWebSocketState { sConnecting, sOpen, sCloseSent, sCloseReceived, sClosed, sAborted };

enum TScWebSocketCloseStatus {
  csNormalClosure,
  csEndpointUnavailable,
  csProtocolError,
  csUnsupportedData,
  csEmpty,
  csAbnormalClosure,
  csInvalidPayloadData,
  csPolicyViolation,
  csMessageTooBig,
  csMandatoryExtension,
  csInternalServerError,
  csTLSHandshakeError,
  csUnknown,
};

TScWebSocketCloseStatus CloseStatusFromCode(int code);
// 0 for csUnknown.
int CloseStatusToCode(TScWebSocketCloseStatus status);

// What a close frame says.
struct TScWebSocketCloseReason {
  int Code = 0;
  std::string Description;

  // A payload that has no code gives that of csEmpty.
  static TScWebSocketCloseReason FromPayload(TByteView payload);
  // Empty for a code that may not be sent. The description is cut to what the frame can carry.
  TBytes ToPayload() const;
};

struct TScWebSocketFrame {
  TScWebSocketFrameType Type = ftContinue;
  bool Fin = false;
  TBytes Payload;
};

// Turns messages into masked frames.
class TScWebSocketFrameWriter {
 public:
  using TSink = std::function<void(TByteView frame)>;

  // Data goes in frames of at most `max_fragment_size` bytes, unless that is 0, and continues the
  // message that the last call left open. A control frame is always whole and ends nothing.
  void SendFrames(TByteView data, TScWebSocketFrameType type, bool end_of_message,
                  uint32_t max_fragment_size, const TSink& sink);

 private:
  TByteView BuildFrame(TByteView payload, TScWebSocketFrameType type, bool fin);

  TBytes frame_;
  std::optional<TScWebSocketFrameType> open_message_;
};

// Finds the frames in the bytes from a server. It holds no more memory than has arrived.
class TScWebSocketFrameReader {
 public:
  void Feed(TByteView bytes);
  // Nothing until the next frame is complete. Throws WebSocketException when it is malformed.
  std::optional<TScWebSocketFrame> ReadFrame();

 private:
  TBytes buffer_;
  size_t position_ = 0;
  bool in_message_ = false;
};

}  // namespace xelvantis
