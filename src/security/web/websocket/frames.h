#pragma once

// The client's side of the WebSocket framing (RFC 6455, section 5). Nothing here touches a socket.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"
#include "runtime/text/unicode.h"
#include "runtime/threads/process.h"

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

// A frame that breaks the protocol. It fails the connection, whose close frame gives `Status`
// (RFC 6455, section 7.1.7).
class WebSocketProtocolException : public WebSocketException {
 public:
  WebSocketProtocolException(std::string_view message, TScWebSocketCloseStatus status)
      : WebSocketException(message), Status(status) {}

  TScWebSocketCloseStatus Status;
};

struct TScWebSocketFrame {
  TScWebSocketFrameType Type = ftContinue;
  bool Fin = false;
  TBytes Payload;
};

// Masking keys from the system's generator, drawn a block at a time rather than four bytes a
// frame. A forked child draws a block of its own: it never sends a key that its parent had
// drawn, which the parent may have sent or may still send.
class TScWebSocketMaskKeys {
 public:
  using TKey = std::array<uint8_t, 4>;

  TKey Next();

 private:
  std::array<uint8_t, 1024> block_{};
  size_t used_ = block_.size();
  TProcessMark owner_;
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
  TScWebSocketMaskKeys keys_;
  std::optional<TScWebSocketFrameType> open_message_;
};

// Finds the frames in the bytes from a server. It holds no more memory than has arrived, and
// room for the next read.
class TScWebSocketFrameReader {
 public:
  // With an extension agreed, the reserved bits are the extension's, and a message that sets them
  // is the extension's to check; without one, a frame that sets them breaks the protocol.
  explicit TScWebSocketFrameReader(bool extension_agreed = false)
      : extension_agreed_(extension_agreed) {}

  void Feed(TByteView bytes);
  // Room for `size` more bytes, to be read into in place of a Feed; Commit then says how many came.
  TByteSpan Space(size_t size);
  void Commit(size_t count);
  // Nothing until the next frame is complete. Throws WebSocketProtocolException when it is
  // malformed, when the text of a message is not UTF-8 so far, even within a frame still arriving,
  // or when a close frame holds a code that may not be sent or a reason that is not UTF-8.
  std::optional<TScWebSocketFrame> ReadFrame();

 private:
  void CheckText(TByteView payload, bool fin);
  static void CheckClose(TByteView payload);

  const bool extension_agreed_;
  TBytes buffer_;
  size_t filled_ = 0;  // Of buffer_, which may hold room beyond.
  size_t position_ = 0;
  bool in_message_ = false;
  std::optional<TUtf8Validator> text_;  // While a message of plain text is open.
  std::optional<size_t> checked_;  // The payload bytes of the data frame under way seen so far.
};

}  // namespace xelvantis
