#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "security/tls/options/security_options.h"
#include "security/tls/pipe/pipe.h"
#include "security/tls/record/receive_buffer.h"
#include "security/tls/record/record_protection.h"

namespace xelvantis {

class TRecordLayer;

// Stands for the client's or the server's class: `HandshakeLayerClassOf<TClientHandshakeLayer>`.
using THandshakeLayerClass = std::unique_ptr<THandshakeLayer> (*)(TRecordLayer&,
                                                                  const TScSecurityOptions&);

template <class TLayer>
std::unique_ptr<THandshakeLayer> HandshakeLayerClassOf(TRecordLayer& records,
                                                       const TScSecurityOptions& options) {
  return std::make_unique<TLayer>(records, options);
}

// Turns bytes into records and records into bytes, and owns the handshake that keys them. It knows
// no transport: what it sends waits until Flush hands it over.
//
// One thread at a time processes incoming records; any thread may do the rest. When a failure
// leaves the layer, its alert is waiting to be flushed and nothing more is sent.
class TRecordLayer {
 public:
  static constexpr size_t kMaxFragmentLength = 16384;

  // `options` must outlive the layer.
  TRecordLayer(const TScSecurityOptions& options, THandshakeLayerClass layer_class);
  ~TRecordLayer();

  // Returns to the state before the first handshake.
  void Reset();

  void StartHandshake();
  // Raises seRenegotiationDenied, and carries on, when the peer cannot do it securely.
  void Renegotiate();
  // Sends close_notify, once.
  void Shutdown();
  // False, with nothing sent, while HandshakeActive. Raises seConnectionClosed after Shutdown.
  bool TrySendApplicationData(TByteView data);

  // Processes every complete record, or those up to a close_notify. Returns how many bytes the next
  // one lacks, counting only its header while that is incomplete.
  size_t ProcessIncoming(TRecordMessage& records, TReceiveBuffer& receive_buffer);

  // Hands over what has been sent since the last call.
  void Flush(const std::function<void(TByteView)>& send);
  // Whether anything but application data was sent since the last call.
  bool TakeReplyPending() { return reply_pending_.exchange(false); }

  // A handshake is under way, or this side has sent the hello that starts one.
  bool HandshakeActive() const { return handshake_active_; }
  bool ShutdownReceived() const { return shutdown_received_; }
  std::optional<TScSSLSessionInfo> GetSessionInfo() const;

 private:
  friend class THandshakeLayer;

  // For the handshake layer, which always runs under the write lock.
  void SendData(TByteView data, TScContentType type);
  // Below TLS 1.3, a warning after which the connection carries on.
  void SendWarning(TScAlertDescription description);
  void SetWriteCipher(std::unique_ptr<TRecordProtection> cipher) { write_ = std::move(cipher); }
  void SetReadCipher(std::unique_ptr<TRecordProtection> cipher) { read_ = std::move(cipher); }
  void SetFragmentLimits(size_t send, size_t receive);

  // Runs `work` under the write lock, and tells the peer when it fails.
  void Run(const auto& work);
  void SendAlert(TScAlertDescription description);
  void WriteRecord(TByteView fragment, TScContentType type);
  size_t MissingBytes(TByteView unread) const;
  // Returns the record's application data.
  TByteView ProcessRecord(TRecordMessage& records);
  TPlainRecord DecryptRecord(const TRecordMessageInfo& header, TByteSpan body);
  void ProcessAlert(TByteView fragment);
  void UpdateWornKeys(const TRecordProtection* direction);

  const TScSecurityOptions& options_;
  const THandshakeLayerClass layer_class_;
  TScPipe pipe_{{.PauseWriterThreshold = 0, .ResumeWriterThreshold = 0}};
  std::mutex flush_mutex_;
  std::atomic<bool> reply_pending_ = false;
  std::atomic<bool> handshake_active_ = true;
  std::atomic<bool> shutdown_received_ = false;

  mutable std::recursive_mutex write_mutex_;  // Guards the members below.
  std::unique_ptr<THandshakeLayer> handshake_;
  std::unique_ptr<TRecordProtection> write_;  // Null while records are plain.
  std::unique_ptr<TRecordProtection> read_;
  size_t send_limit_ = kMaxFragmentLength;
  size_t receive_limit_ = kMaxFragmentLength;
  bool sending_ended_ = false;  // An alert has been sent.
  int warnings_in_a_row_ = 0;   // Warning alerts, with no other record between them.
};

}  // namespace xelvantis
