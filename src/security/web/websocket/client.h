#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "security/tls/threads/async_events.h"
#include "security/web/websocket/options.h"
#include "security/web/websocket/receive_queue.h"

namespace xelvantis {

class TScCancellationToken;
class TScHttpWebRequest;
class TScHttpWebResponse;
class TStream;
struct TScWebSocketSession;

// A WebSocket client (RFC 6455). A thread of its own receives the frames, answers pings, and hands
// messages to OnMessage or else queues them for Receive.
//
// Any thread may call the operations, event handlers included. Set the events, and change what is
// handed out by reference, only before Connect or in BeforeConnect. A handler must not destroy the
// client. Failures of the protocol throw WebSocketException.
class TScWebSocketClient {
 public:
  using TNotifyEvent = std::function<void(TScWebSocketClient& sender)>;

  explicit TScWebSocketClient(std::string request_uri = {});
  // Drops the connection, waits for running handlers and discards the events not yet delivered.
  ~TScWebSocketClient();
  // Copies the settings, but not the events.
  void Assign(const TScWebSocketClient& source);

  // Unless the client is closed or aborted, a setter that would change a value throws.
  const std::string& RequestUri() const { return request_uri_; }
  void SetRequestUri(const std::string& value);
  TScEventCallMode EventsCallMode() const { return events_call_mode_; }
  void SetEventsCallMode(TScEventCallMode value);
  TScWebProxy& Proxy() { return proxy_; }
  void SetProxy(const TScWebProxy& value);
  TScSSLClientOptions& SSLOptions() { return ssl_options_; }
  void SetSSLOptions(const TScSSLClientOptions& value);
  TScWebSocketClientOptions& Options() { return options_; }
  TScHeartBeatOptions& HeartBeatOptions() { return heart_beat_options_; }
  TScWatchDogOptions& WatchDogOptions() { return watch_dog_options_; }

  void Connect(TScCancellationToken* token = nullptr);
  void Connect(const std::string& request_uri, TScCancellationToken* token = nullptr);
  // Runs the closing handshake, under the time-out. From a handler on the receive thread it only
  // starts it. Like Abort, it also stops a Connect that is under way, and the watchdog.
  void Close(TScWebSocketCloseStatus status = csNormalClosure, std::string_view description = {});
  // Drops the connection at once.
  void Abort();

  TScWebSocketState State() const;
  bool IsSecure() const;
  // Of the last close frame sent or received; csAbnormalClosure when the connection was lost.
  TScWebSocketCloseStatus CloseStatus() const;
  std::string CloseStatusDescription() const;
  // From the server's answer to the opening handshake.
  TScWebHeaderCollection ResponseHeaders() const;
  std::string SubProtocol() const;
  std::string NegotiatedExtensions() const;

  void Send(TByteView data, TScWebSocketMessageType type, bool end_of_message = true);
  void Send(std::string_view text) { Send(AsBytes(text), mtText); }
  // Waits for a pong, under the time-out. Pings and pongs carry 125 bytes at most.
  void Ping(TByteView data = {});
  void SendPing();
  void SendPong(TByteView data = {});

  // Bytes of one message; none when nothing arrives within the time-out. An empty buffer only asks
  // for the type. The server's close frame comes as a message of mtClose.
  TScWebSocketReceiveResult Receive(TByteSpan buffer);
  // A whole message. Throws, and takes nothing, when one of its frames is longer in coming than
  // `milliseconds` (without limit if negative) or else the time-out.
  TScWebSocketMessage ReceiveMessage(std::optional<int> milliseconds = {});
  TScWebSocketMessageType ReceiveMessage(TStream& stream, std::optional<int> milliseconds = {});

  // These two are called on the thread that connects, and the others as EventsCallMode says.
  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent AfterDisconnect;
  // The watchdog has given up.
  TNotifyEvent OnConnectFail;
  // A failure on one of the client's threads. Of several that wait for delivery, the last counts.
  std::function<void(TScWebSocketClient& sender, std::exception_ptr error)> OnAsyncError;
  // Called for each frame.
  std::function<void(TScWebSocketClient& sender, TByteView data, TScWebSocketMessageType type,
                     bool end_of_message)>
      OnMessage;
  std::function<void(TScWebSocketClient& sender, TScWebSocketControlMessageType type)>
      OnControlMessage;

 private:
  friend class TScWebSocketOptionGroup;
  friend class TScWebSocketClientOptions;
  friend class TScWSConnectionIntervalThread;
  using TSessionPtr = std::shared_ptr<TScWebSocketSession>;
  using TLock = std::unique_lock<std::mutex>;

  void ChangeOption(const std::function<void()>& change);
  bool IsClosed() const { return state_ == sClosed || state_ == sAborted; }
  TSessionPtr Session() const;
  void StartThread(std::function<void()> work);
  bool WaitUntil(TLock& lock, int milliseconds, const std::function<bool()>& ready);
  // Watches, without the lock, for the receive thread's next change, a moment before sleeping.
  // True when it came.
  bool AwaitChange(TLock& lock, int milliseconds);

  // `watch` is that of the interval thread when it reconnects.
  TSessionPtr Open(TScCancellationToken* token, std::optional<uint64_t> watch);
  std::shared_ptr<TScHttpWebRequest> BeginConnecting(std::optional<uint64_t> watch);
  TSessionPtr FinishConnecting(TScHttpWebResponse& response, bool reconnecting);
  bool StopConnecting();
  void EndWatch();

  void SendFrames(const TSessionPtr& session, TByteView data, TScWebSocketFrameType type,
                  bool end_of_message = true);
  // False once the connection has ended or a close frame has been sent.
  bool TrySendFrames(TScWebSocketSession& session, TByteView data, TScWebSocketFrameType type,
                     bool end_of_message = true);
  void WriteFrames(TScWebSocketSession& session, TByteView data, TScWebSocketFrameType type,
                   bool end_of_message);
  void SendClose(TScWebSocketSession& session, const TScWebSocketCloseReason& reason);
  // The close frame gives `status`, unless it is one that may not be sent.
  void Drop(TScWebSocketSession& session, TScWebSocketCloseStatus status = csAbnormalClosure);
  void Finish(TScWebSocketSession& session);
  bool HasEnded(const TScWebSocketSession& session) const;
  TSessionPtr SessionToReceiveFrom() const;

  void RunReceiveThread(TScWebSocketSession& session);
  void ReceiveFrames(TScWebSocketSession& session);
  void ProcessDataFrame(TScWebSocketSession& session, TScWebSocketFrame frame);
  void ProcessCloseFrame(TScWebSocketSession& session, TScWebSocketFrame frame);
  void ProcessControlMessage(TScWebSocketSession& session, const TScWebSocketFrame& frame);

  void Deliver(std::function<void()> event);
  void Notify(const TNotifyEvent& event);
  // What `work` throws, or null, which DoAsyncError ignores.
  static std::exception_ptr FailureOf(const std::function<void()>& work);
  void DoAsyncError(std::exception_ptr error);

  std::string request_uri_;
  std::atomic<TScEventCallMode> events_call_mode_ = ecAsynchronous;
  TScWebProxy proxy_;
  TScSSLClientOptions ssl_options_;
  TScWebSocketClientOptions options_{*this};
  TScHeartBeatOptions heart_beat_options_{*this};
  TScWatchDogOptions watch_dog_options_{*this};
  std::string key_;  // For the thread that connects.

  // Guards the members below and changes of the settings. Never held while a handler runs.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TScWebSocketState state_ = sClosed;
  TScWebSocketCloseReason close_reason_;
  TScWebHeaderCollection response_headers_;
  std::shared_ptr<TScHttpWebRequest> upgrade_request_;  // Until it is answered or stopped.
  std::thread::id connecting_thread_;
  TSessionPtr session_;
  TScWebSocketReceiveQueue queue_;
  std::exception_ptr pending_error_;
  uint64_t watch_ = 0;  // An interval thread runs until this changes.
  bool watched_ = false;
  int blocked_callers_ = 0;  // Those that wait for the receive thread.
  // Counts each frame queued and each end of a connection, once the lock is let go.
  std::atomic<uint64_t> changes_ = 0;
  std::atomic<bool> destroying_ = false;
  std::list<std::future<void>> threads_;
};

}  // namespace xelvantis
