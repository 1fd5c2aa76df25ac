#include "security/tls/record/record_layer.h"

#include <algorithm>

#include "runtime/scope_exit.h"
#include "security/tls/handshake/handshake_layer.h"

namespace xelvantis {
namespace {

constexpr size_t kHeaderSize = TRecordMessageInfo::kHeaderSize;
constexpr size_t kAlertSize = 2;

// By how much a body may be longer than the longest fragment.
constexpr size_t kPlainExpansion = 2048;
constexpr size_t kExpansion = 1024;
constexpr size_t kTls13Expansion = 256;

// After this many records keys are due for a change, and the peer gets a few more to make it.
constexpr uint64_t kRecordsPerKey = 1 << 24;
constexpr uint64_t kRecordsOfGrace = 20;

// A peer that sends more warnings than this in a row, and nothing else, only keeps us busy.
constexpr int kMaxWarningsInARow = 4;

// The types of record that there are. Anything else, such as the first byte of an SSL 2.0 hello
// or of plain HTTP, is refused before its length is believed (RFC 5246, section 6).
bool IsRecordType(uint8_t code) { return code >= ctChangeCipherSpec && code <= ctApplicationData; }

}  // namespace

TRecordLayer::TRecordLayer(const TScSecurityOptions& options, THandshakeLayerClass layer_class)
    : options_(options), layer_class_(layer_class), handshake_(layer_class(*this, options)) {}

TRecordLayer::~TRecordLayer() = default;

void TRecordLayer::Reset() {
  const std::lock_guard lock(write_mutex_);
  handshake_ = layer_class_(*this, options_);
  write_.reset();
  read_.reset();
  SetFragmentLimits(kMaxFragmentLength, kMaxFragmentLength);
  sending_ended_ = shutdown_received_ = false;
  warnings_in_a_row_ = 0;
  handshake_active_ = true;
}

void TRecordLayer::Run(const auto& work) {
  const std::lock_guard lock(write_mutex_);
  try {
    work();
  } catch (const EScAlertError& error) {
    SendAlert(error.Description);
    throw;
  } catch (...) {
    SendAlert(adInternalError);
    throw;
  }
  handshake_active_ = handshake_->HoldsWrites();
}

void TRecordLayer::StartHandshake() {
  // What fails here is the options' fault, and the peer has heard nothing yet.
  const std::lock_guard lock(write_mutex_);
  handshake_->StartHandshake();
}

void TRecordLayer::Renegotiate() {
  const std::lock_guard lock(write_mutex_);
  if (!handshake_->CanUpdate()) throw EScError(seRenegotiationDenied);
  Run([&] { handshake_->RequestUpdate(); });
}

void TRecordLayer::Shutdown() {
  const std::lock_guard lock(write_mutex_);
  SendAlert(adCloseNotify);
}

bool TRecordLayer::TrySendApplicationData(TByteView data) {
  const std::lock_guard lock(write_mutex_);
  if (sending_ended_) throw EScError(seConnectionClosed);
  if (handshake_active_) return false;
  Run([&] {
    SendData(data, ctApplicationData);
    UpdateWornKeys(write_.get());
  });
  return true;
}

std::optional<TScSSLSessionInfo> TRecordLayer::GetSessionInfo() const {
  const std::lock_guard lock(write_mutex_);
  const TScSSLSessionInfo& session = handshake_->Session();
  return session.Valid ? std::optional(session) : std::nullopt;
}

void TRecordLayer::SetFragmentLimits(size_t send, size_t receive) {
  send_limit_ = std::min(send, kMaxFragmentLength);
  receive_limit_ = receive;
}

void TRecordLayer::SendAlert(TScAlertDescription description) {
  // TLS 1.3 has no warnings but these two (RFC 8446, section 6), so a peer takes no error for one.
  const bool warning_allowed = handshake_->GetProtocol() != spTls13 ||
                               description == adCloseNotify || description == adUserCanceled;
  const uint8_t alert[] = {warning_allowed ? AlertLevelOf(description) : alFatal, description};
  SendData(alert, ctAlert);
  sending_ended_ = true;
}

void TRecordLayer::SendWarning(TScAlertDescription description) {
  const uint8_t alert[] = {alWarning, description};
  SendData(alert, ctAlert);
}

// No data at all makes one empty record.
void TRecordLayer::SendData(TByteView data, TScContentType type) {
  if (sending_ended_) return;
  do {
    const TByteView fragment = data.first(std::min(data.size(), send_limit_));
    WriteRecord(fragment, type);
    data = data.subspan(fragment.size());
  } while (!data.empty());
  pipe_.Writer().Flush();
  if (type != ctApplicationData) reply_pending_ = true;
}

void TRecordLayer::WriteRecord(TByteView fragment, TScContentType type) {
  const TScSSLProtocol protocol = handshake_->GetProtocol();
  TRecordMessageInfo header{type, TScSSLVersionHelper::ToLegacyCode(protocol), fragment.size()};
  const TByteSpan record = pipe_.Writer().GetMemory(
      static_cast<int64_t>(kHeaderSize + fragment.size() + TRecordProtection::kMaxOverhead));
  if (!write_ || (protocol == spTls13 && type == ctChangeCipherSpec)) {
    CopyBytes(fragment, &record[kHeaderSize]);
  } else {
    write_->Seal(header, fragment, record.subspan(kHeaderSize));
  }
  header.WriteHeader(record);
  pipe_.Writer().Advance(static_cast<int64_t>(kHeaderSize + header.RecordLength));
}

void TRecordLayer::Flush(const std::function<void(TByteView)>& send) {
  const std::lock_guard lock(flush_mutex_);
  const auto result = pipe_.Reader().TryRead();
  if (!result) return;
  const TScReadOnlySequence& bytes = result->Buffer;
  const TScopeExit release([&] { pipe_.Reader().AdvanceTo(bytes.GetEnd()); });
  for (auto position = bytes.GetStart(); const auto segment = bytes.TryGet(position);) {
    if (!segment->empty()) send(*segment);
  }
}

size_t TRecordLayer::ProcessIncoming(TRecordMessage& records, TReceiveBuffer& receive_buffer) {
  size_t missing = 0;
  while (missing == 0 && !shutdown_received_) {
    TByteView data;
    Run([&] {
      missing = MissingBytes(records.Unread());
      if (missing == 0) data = ProcessRecord(records);
    });
    // Outside the lock, since this calls the application.
    receive_buffer.Write(data);
  }
  return missing;
}

size_t TRecordLayer::MissingBytes(TByteView unread) const {
  AlertUnless(unread.empty() || IsRecordType(unread[0]), adUnexpectedMessage, seUnknownMessageType);
  if (unread.size() < kHeaderSize) return kHeaderSize - unread.size();
  const size_t length = TRecordMessageInfo::ReadHeader(unread).RecordLength;
  size_t expansion = kPlainExpansion;
  if (read_) expansion = handshake_->GetProtocol() == spTls13 ? kTls13Expansion : kExpansion;
  // A longer record MUST end the connection with record_overflow (RFC 8446, section 5.2; RFC
  // 5246, section 6.2.3).
  AlertUnless(length <= receive_limit_ + expansion, adRecordOverflow, seInvalidMessageLength);
  return kHeaderSize + length - std::min(unread.size(), kHeaderSize + length);
}

TByteView TRecordLayer::ProcessRecord(TRecordMessage& records) {
  const TRecordMessageInfo header = TRecordMessageInfo::ReadHeader(records.Unread());
  const TByteSpan body = records.Unread().subspan(kHeaderSize, header.RecordLength);
  records.Consume(kHeaderSize + body.size());
  const auto [type, fragment] = DecryptRecord(header, body);
  AlertUnless(fragment.size() <= receive_limit_, adRecordOverflow, seInvalidMessageLength);
  // Under TLS 1.3 no other record may come between the pieces of a handshake message (RFC 8446,
  // section 5.1). An alert still says why the peer gives up.
  AlertUnless(type == ctHandshake || type == ctAlert || handshake_->GetProtocol() != spTls13 ||
                  !handshake_->HoldsPartOfAMessage(),
              adUnexpectedMessage, seUnexpectedPacketType);
  if (type != ctAlert) warnings_in_a_row_ = 0;

  switch (type) {
    case ctApplicationData:
      AlertUnless(!handshake_->HandshakeActive(), adUnexpectedMessage, seErrorHandshakeProcedure);
      break;
    case ctHandshake: handshake_->ProcessHandshakeRecord(fragment); break;
    case ctChangeCipherSpec: handshake_->ProcessChangeCipherSpec(fragment); break;
    case ctAlert: ProcessAlert(fragment); break;
    // RFC 8446, section 5: an unknown content type MUST be met with unexpected_message.
    default: throw EScAlertError(adUnexpectedMessage, seUnknownMessageType);
  }

  const bool overdue = read_ && read_->Sequence() > kRecordsPerKey + kRecordsOfGrace;
  AlertUnless(!overdue || !handshake_->UpdatePending(), adUnexpectedMessage,
              seErrorHandshakeProcedure);
  UpdateWornKeys(read_.get());
  return type == ctApplicationData ? fragment : TByteView();
}

TPlainRecord TRecordLayer::DecryptRecord(const TRecordMessageInfo& header, TByteSpan body) {
  // Under TLS 1.3 a peer that gives up before it has used its keys says so in the clear.
  const bool early_alert = read_ && read_->Sequence() == 0 && handshake_->HandshakeActive() &&
                           header.ContentType == ctAlert && body.size() == kAlertSize;
  const bool tls13 = handshake_->GetProtocol() == spTls13;
  if (!read_ || (tls13 && (header.ContentType == ctChangeCipherSpec || early_alert))) {
    return {header.ContentType, body};
  }
  const TPlainRecord record = read_->Open(header, body);
  // The content type and the padding count too (RFC 8446, section 5.4).
  AlertUnless(!tls13 || body.size() - TSymmetricAlgorithm::kTagSize <= receive_limit_ + 1,
              adRecordOverflow, seInvalidMessageLength);
  return record;
}

void TRecordLayer::ProcessAlert(TByteView fragment) {
  TMessageReader alert(fragment, "alert");
  const uint8_t level = alert.ReadInt8();
  const int description = alert.ReadInt8();
  alert.ExpectEnd();

  if (level == alFatal) {
    sending_ended_ = true;
    throw EScError(seFailureAlert, description);
  }
  AlertUnless(++warnings_in_a_row_ <= kMaxWarningsInARow, adUnexpectedMessage,
              seUnexpectedPacketType);
  if (description == adNoRenegotiation) handshake_->CancelRenegotiation();
  if (description != adCloseNotify) return;
  SendAlert(adCloseNotify);
  if (handshake_->HandshakeActive()) throw EScError(seConnectionClosed);
  shutdown_received_ = true;
}

void TRecordLayer::UpdateWornKeys(const TRecordProtection* direction) {
  if (direction != nullptr && direction->Sequence() > kRecordsPerKey &&
      (options_.IsServer || options_.UseClientInitiatedRenegotiation) && handshake_->CanUpdate()) {
    handshake_->RequestUpdate();
  }
}

}  // namespace xelvantis
