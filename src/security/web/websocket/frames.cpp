#include "security/web/websocket/frames.h"

#include <algorithm>
#include <array>

#include "crypto/random/system_random.h"
#include "foundation/base/text/encoding.h"
#include "runtime/text/text.h"
#include "security/web/websocket/messages.h"

namespace xelvantis {
namespace {

// In the order of their enumerations.
constexpr std::array<uint8_t, ftPong + 1> kOpcodes = {0x0, 0x1, 0x2, 0x8, 0x9, 0xA};
constexpr std::array<int, csUnknown> kCloseCodes = {1000, 1001, 1002, 1003, 1005, 1006,
                                                    1007, 1008, 1009, 1010, 1011, 1015};

constexpr uint8_t kFinBit = 0x80;
constexpr uint8_t kReservedBits = 0x70;
constexpr uint8_t kOpcodeBits = 0x0F;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kMaxShortLength = 125;
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
constexpr size_t kMaxPayload = INT32_MAX;
constexpr size_t kFixedHeaderSize = 2;
constexpr size_t kCodeSize = sizeof(uint16_t);

bool IsControl(TScWebSocketFrameType type) { return type >= ftClose; }

size_t MaxPayloadOf(TScWebSocketFrameType type) {
  return IsControl(type) ? kMaxShortLength : kMaxPayload;
}

[[noreturn]] void RaiseProtocolError(std::string_view message,
                                     TScWebSocketCloseStatus status = csProtocolError) {
  throw WebSocketProtocolException(message, status);
}

TScWebSocketFrameType FrameTypeFromOpcode(uint8_t opcode) {
  const auto* found = std::ranges::find(kOpcodes, opcode);
  if (found == kOpcodes.end()) RaiseProtocolError(kFrameTypeInvalid);
  return static_cast<TScWebSocketFrameType>(found - kOpcodes.begin());
}

// RFC 6455, section 7.4, and the codes registered since: the only ones that a close frame may hold,
// in either direction.
bool MayBeSent(int code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
         (code >= 3000 && code <= 4999);
}

}  // namespace

TScWebSocketCloseStatus CloseStatusFromCode(int code) {
  return static_cast<TScWebSocketCloseStatus>(std::ranges::find(kCloseCodes, code) -
                                              kCloseCodes.begin());
}

int CloseStatusToCode(TScWebSocketCloseStatus status) {
  return status < csUnknown ? kCloseCodes[status] : 0;
}

TScWebSocketCloseReason TScWebSocketCloseReason::FromPayload(TByteView payload) {
  if (payload.size() < kCodeSize) return {kCloseCodes[csEmpty], {}};
  return {LoadBE<uint16_t>(payload.data()), Encoding::UTF8().GetString(payload.subspan(kCodeSize))};
}

TBytes TScWebSocketCloseReason::ToPayload() const {
  TBytes payload;
  if (MayBeSent(Code)) {
    AppendBE<uint16_t>(payload, Code);
    Append(payload, AsBytes(TruncateUtf8(Description, kMaxShortLength - kCodeSize)));
  }
  return payload;
}

void TScWebSocketFrameWriter::SendFrames(TByteView data, TScWebSocketFrameType type,
                                         bool end_of_message, uint32_t max_fragment_size,
                                         const TSink& sink) {
  if (data.size() > MaxPayloadOf(type)) {
    throw WebSocketException(Format(kInvalidInputArgument, "Data"));
  }
  if (IsControl(type)) return sink(BuildFrame(data, type, /*fin=*/true));
  if (type == ftContinue) throw WebSocketException(Format(kInvalidInputArgument, "FrameType"));
  if (open_message_ && open_message_ != type) throw WebSocketException(kMessageTypeChanged);

  bool continues = open_message_.has_value();
  open_message_ = end_of_message ? std::nullopt : std::optional(type);
  const size_t limit = max_fragment_size == 0 ? kMaxPayload : max_fragment_size;
  do {
    const TByteView fragment = data.first(std::min(limit, data.size()));
    data = data.subspan(fragment.size());
    sink(BuildFrame(fragment, continues ? ftContinue : type, end_of_message && data.empty()));
    continues = true;
  } while (!data.empty());
}

TByteView TScWebSocketFrameWriter::BuildFrame(TByteView payload, TScWebSocketFrameType type,
                                              bool fin) {
  frame_.assign(1, kOpcodes[type] | (fin ? kFinBit : 0));
  if (payload.size() <= kMaxShortLength) {
    frame_.push_back(kMaskBit | payload.size());
  } else if (payload.size() <= UINT16_MAX) {
    frame_.push_back(kMaskBit | kLength16);
    AppendBE<uint16_t>(frame_, payload.size());
  } else {
    frame_.push_back(kMaskBit | kLength64);
    AppendBE<uint64_t>(frame_, payload.size());
  }
  std::array<uint8_t, 4> key;
  FillRandom(key);
  Append(frame_, key);
  Append(frame_, payload);
  const TByteSpan masked = TByteSpan(frame_).last(payload.size());
  for (size_t i = 0; i < masked.size(); ++i) masked[i] ^= key[i % key.size()];
  return frame_;
}

void TScWebSocketFrameReader::Feed(TByteView bytes) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = 0;
  Append(buffer_, bytes);
}

std::optional<TScWebSocketFrame> TScWebSocketFrameReader::ReadFrame() {
  const TByteView unread = TByteView(buffer_).subspan(position_);
  if (unread.size() < kFixedHeaderSize) return std::nullopt;
  const TScWebSocketFrameType type = FrameTypeFromOpcode(unread[0] & kOpcodeBits);
  const bool fin = (unread[0] & kFinBit) != 0;
  const bool reserved = (unread[0] & kReservedBits) != 0;
  if (reserved && !extension_agreed_) RaiseProtocolError(kFrameReservedBits);
  if ((unread[1] & kMaskBit) != 0) RaiseProtocolError(kFrameMasked);
  // A message that starts inside another would run into it, and a continuation outside one would
  // join whatever message came before.
  if (IsControl(type) ? !fin : in_message_ != (type == ftContinue)) {
    RaiseProtocolError(kFrameTypeInvalid);
  }

  uint64_t length = unread[1];
  const size_t extension = length == kLength64   ? sizeof(uint64_t)
                           : length == kLength16 ? sizeof(uint16_t)
                                                 : 0;
  const size_t header_size = kFixedHeaderSize + extension;
  if (unread.size() < header_size) return std::nullopt;
  if (extension == sizeof(uint64_t)) length = LoadBE<uint64_t>(&unread[kFixedHeaderSize]);
  if (extension == sizeof(uint16_t)) length = LoadBE<uint16_t>(&unread[kFixedHeaderSize]);
  if (length > MaxPayloadOf(type)) {
    RaiseProtocolError(kFrameLengthInvalid, IsControl(type) ? csProtocolError : csMessageTooBig);
  }
  const size_t arrived = std::min<uint64_t>(length, unread.size() - header_size);
  if (!IsControl(type)) {
    if (!checked_) {
      if (type != ftContinue) text_.reset();
      // A message that an extension has transformed is not text until the extension has read it.
      if (type == ftText && !reserved) text_.emplace();
      checked_ = 0;
    }
    // Text is checked as it arrives, so that a long frame fails at its first bad byte.
    if (text_) {
      CheckText(unread.subspan(header_size + *checked_, arrived - *checked_),
                fin && arrived == length);
    }
    checked_ = arrived;
  }
  if (arrived < length) return std::nullopt;
  checked_.reset();

  const TByteView payload = unread.subspan(header_size, length);
  if (!IsControl(type)) in_message_ = !fin;
  if (type == ftClose) CheckClose(payload);
  position_ += header_size + length;
  return TScWebSocketFrame{type, fin, ToBytes(payload)};
}

// A close frame holds nothing, or a code that may be sent and a reason in UTF-8 (RFC 6455, sections
// 5.5.1, 7.4 and 8.1).
void TScWebSocketFrameReader::CheckClose(TByteView payload) {
  if (payload.empty()) return;
  if (payload.size() < kCodeSize) RaiseProtocolError(kFrameLengthInvalid);
  if (!MayBeSent(LoadBE<uint16_t>(payload.data()))) RaiseProtocolError(kCloseCodeInvalid);
  TUtf8Validator reason;
  if (!reason.Feed(AsText(payload.subspan(kCodeSize))) || !reason.AtBoundary()) {
    RaiseProtocolError(kTextNotUtf8, csInvalidPayloadData);
  }
}

// RFC 6455, section 8.1: text that is not UTF-8 fails the connection as soon as it is seen.
void TScWebSocketFrameReader::CheckText(TByteView payload, bool fin) {
  if (!text_->Feed(AsText(payload)) || (fin && !text_->AtBoundary())) {
    RaiseProtocolError(kTextNotUtf8, csInvalidPayloadData);
  }
  if (fin) text_.reset();
}

}  // namespace xelvantis
