#include "security/web/websocket/frames.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// Copies `source` to `target` masked with `key`. The key repeats every four bytes, so eight bytes
// at a time take it twice over.
void CopyMasked(uint8_t* target, TByteView source, const TScWebSocketMaskKeys::TKey& key) {
  std::array<uint8_t, sizeof(uint64_t)> twice;
  std::copy(key.begin(), key.end(), twice.begin());
  std::copy(key.begin(), key.end(), twice.begin() + key.size());
  uint64_t wide;
  std::memcpy(&wide, twice.data(), sizeof(wide));
  size_t i = 0;
  for (; i + sizeof(wide) <= source.size(); i += sizeof(wide)) {
    uint64_t word;
    std::memcpy(&word, source.data() + i, sizeof(word));
    word ^= wide;
    std::memcpy(target + i, &word, sizeof(word));
  }
  for (; i < source.size(); ++i) target[i] = source[i] ^ key[i % key.size()];
}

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

TScWebSocketMaskKeys::TKey TScWebSocketMaskKeys::Next() {
  if (const TProcessMark process = CurrentProcessMark();
      used_ == block_.size() || process != owner_) {
    FillRandom(block_);
    used_ = 0;
    owner_ = process;
  }
  TKey key;
  std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(used_), key.size(), key.begin());
  used_ += key.size();
  return key;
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
  const TScWebSocketMaskKeys::TKey key = keys_.Next();
  Append(frame_, key);
  const size_t header_size = frame_.size();
  frame_.resize(header_size + payload.size());
  CopyMasked(frame_.data() + header_size, payload, key);
  return frame_;
}

void TScWebSocketFrameReader::Feed(TByteView bytes) {
  if (bytes.empty()) return;
  CopyBytes(bytes, Space(bytes.size()).data());
  Commit(bytes.size());
}

TByteSpan TScWebSocketFrameReader::Space(size_t size) {
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
  filled_ -= position_;
  position_ = 0;
  // Grown by half at least, so that a long frame arriving in pieces is not moved for each.
  if (buffer_.size() - filled_ < size) {
    buffer_.resize(std::max(filled_ + size, buffer_.size() + buffer_.size() / 2));
  }
  return TByteSpan(buffer_).subspan(filled_, size);
}

void TScWebSocketFrameReader::Commit(size_t count) {
  filled_ += std::min(count, buffer_.size() - filled_);
}

std::optional<TScWebSocketFrame> TScWebSocketFrameReader::ReadFrame() {
  const TByteView unread = TByteView(buffer_).first(filled_).subspan(position_);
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
