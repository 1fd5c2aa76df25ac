#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "crypto/transport/vio.h"
#include "security/tls/record/record_layer.h"

namespace xelvantis {

// All that the engine knows of its transport.
struct TSecureChannel {
  // Sends everything or throws.
  std::function<void(TByteView data)> OnSendData;
  // Blocks for the first byte, and returns less than 1 at the end of the stream.
  std::function<TIoCount(TByteSpan buffer)> OnReceiveData;
  // Called once, when the connection has ended. What it throws is dropped.
  std::function<void()> OnClose = {};
};

// Runs one TLS connection over a channel. Any thread may call anything once Connect has returned.
//
// Every failure but a time-out closes the connection. One that no call is there to raise is kept
// for the next; data that arrived before it can still be read.
class TSecureController {
 public:
  TSecureController(const TScSecurityOptions& options, THandshakeLayerClass layer_class,
                    TSecureChannel channel);
  virtual ~TSecureController() { Close(); }

  // Returns once the peer's Finished has been verified; a server that receives in the background
  // returns at once, and holds its writes until then.
  virtual void Connect();
  // A new handshake from scratch, on a transport that outlived the close_notify.
  void Reconnect(const TScSecurityOptions& options);

  // Blocks for the first byte. Returns 0 only after an orderly end.
  size_t Read(TByteSpan buffer);
  // Waits for a handshake to end, driving it if no other thread does; then seTimeoutSession.
  size_t Write(TByteView data);
  // False at once when the stream has ended. A negative time waits without limit.
  virtual bool WaitForData(size_t count, int milliseconds);
  size_t Available() const { return receive_buffer_.Available(); }

  // Both raise seInvalidOperation during a handshake.
  void Renegotiate();
  void Shutdown();
  void Close() { CloseWithError(nullptr); }

  // The peer's close_notify has been answered, and the transport left open.
  bool ShutdownReceived() const { return shut_down_; }
  std::exception_ptr GetPendingError() const;
  std::optional<TScSSLSessionInfo> GetSessionInfo() const { return records_.GetSessionInfo(); }
  TScCertificatePtr GetPeerCertificate() const;

  TReceiveBuffer::TEvent GetOnAsyncReceive() const { return receive_buffer_.GetOnReceive(); }
  void SetOnAsyncReceive(TReceiveBuffer::TEvent handler);
  // These change the options of the same names.
  void SetTimeout(int milliseconds) { timeout_ = milliseconds; }
  void SetDisableCloseSocketOnShutdownAlert(bool keep_open) { keep_open_ = keep_open; }

 protected:
  static constexpr size_t kReadSize = 36864;

  virtual bool ReceivesInBackground() const { return false; }
  bool ReceivesInCaller() const { return !options_.AsyncRead && !ReceivesInBackground(); }
  bool Ended() const { return closed_ || ShutdownReceived(); }

  // Reads once from the channel and processes that. Only a time-out is thrown.
  void Receive(size_t count);
  // Processes `count` bytes that were read into the free room of incoming_. False when that has
  // ended the stream.
  bool ProcessIncoming(TIoCount count) noexcept;
  void CloseWithError(std::exception_ptr error) noexcept;
  // For a receive in the background, after each read: whether to read on. It stops while more
  // than ReceiveBufferLimit bytes wait, and ResumeReceive starts it again once the application
  // has read enough or a handshake needs the transport.
  bool ReadOn();
  virtual void ResumeReceive() {}

  TScSecurityOptions options_;
  std::recursive_mutex read_mutex_;  // Held by whoever receives in the caller's thread.
  TRecordMessage incoming_;
  // Reading no more than this leaves what follows a close_notify in the transport.
  size_t missing_ = TRecordMessageInfo::kHeaderSize;

 private:
  void RunHandshake();
  void EndOfRecords();
  bool ReceiveBufferFull() const;
  void ReadOnIfRoom();
  void AwaitData();
  void AwaitHandshake();
  void DriveHandshake();
  std::exception_ptr SendAll(TByteView data);
  std::exception_ptr TryFlush() noexcept;
  void Flush();
  [[noreturn]] void Fail(const std::exception_ptr& error);
  void RaisePendingError();
  [[noreturn]] void RaiseClosed();

  const TSecureChannel channel_;
  TRecordLayer records_;
  TReceiveBuffer receive_buffer_{TRecordLayer::kMaxFragmentLength};
  std::atomic<int> timeout_;
  std::atomic<bool> keep_open_;
  std::atomic<bool> shut_down_ = false;
  std::recursive_mutex write_mutex_;  // Keeps the data of one Write together.
  std::mutex pause_mutex_;            // Held to decide on paused_.
  bool paused_ = false;               // A receive in the background waits for room.

  mutable std::mutex state_mutex_;  // Held to change the three members below.
  std::atomic<bool> closed_ = false;
  std::atomic<bool> failed_ = false;
  std::exception_ptr pending_error_;
  std::condition_variable progressed_;
};

// A controller whose transport can tell that data is waiting and, with AsyncReceive, has a thread
// to receive it on. It must be held by a shared_ptr, and closed before `vio` goes.
class TSecureSocketController final : public TSecureController,
                                      public std::enable_shared_from_this<TSecureSocketController> {
 public:
  TSecureSocketController(const TScSecurityOptions& options, THandshakeLayerClass layer_class,
                          TSecureChannel channel, TCRVio& vio)
      : TSecureController(options, layer_class, std::move(channel)), vio_(vio) {}

  void Connect() override;
  bool WaitForData(size_t count, int milliseconds) override;

 private:
  bool ReceivesInBackground() const override { return options_.AsyncReceive; }
  void BeginRead();
  void CompleteRead() noexcept;
  void ResumeReceive() override { BeginRead(); }

  TCRVio& vio_;
};

}  // namespace xelvantis
