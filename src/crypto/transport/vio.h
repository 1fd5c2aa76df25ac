#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TAsyncReceiveThread;
class TCRVio;

// A transport failure, with the operating system's error code when there is one.
class SocketException : public Exception {
 public:
  explicit SocketException(std::string_view message, int error_code = 0)
      : Exception(message), error_code_(error_code) {}

  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

using TVioEvent = std::function<void(TCRVio& sender)>;

// The outcome of one attempt to move bytes: how many, or less than 1 when none moved.
using TIoCount = std::ptrdiff_t;

// A byte-stream transport. One thread may read while another writes, and any thread may close.
// The time-out properties are in seconds, 0 meaning none.
//
// A descendant that overrides Shutdown, CloseSocket or WaitForData calls CloseOnDestroy first in
// its destructor.
class TCRVio {
 public:
  TCRVio();
  TCRVio(const TCRVio&) = delete;
  TCRVio& operator=(const TCRVio&) = delete;
  virtual ~TCRVio();

  // The receive time-out. Setting it also sets the connection time-out.
  virtual int GetTimeout() const { return GetReceiveTimeout(); }
  virtual void SetTimeout(int seconds);
  virtual int GetConnectionTimeout() const { return 0; }
  virtual void SetConnectionTimeout(int /*seconds*/) {}
  virtual int GetSendTimeout() const { return 0; }
  virtual void SetSendTimeout(int /*seconds*/) {}
  virtual int GetReceiveTimeout() const { return 0; }
  virtual void SetReceiveTimeout(int /*seconds*/) {}

  virtual bool GetConnected() const { return !closed_; }

  // Readies the object for a new connection. A descendant goes on to connect and reports success.
  virtual bool TryConnect();
  // Connects or throws SocketException.
  virtual void Connect() = 0;

  // Ends the traffic in both directions, waking any thread that is blocked on the transport.
  virtual void Shutdown() {}

  // Shuts down, waits for the receive thread (unless called on it) and fires the close
  // notification, once for each connection. Hold no lock that a receive callback takes.
  virtual void Close();

  // One attempt, which may block for as long as the time-out. When nothing moved, LastError tells
  // why; it is empty at the end of the stream.
  virtual TIoCount ReadNoWait(TByteSpan buffer) = 0;
  virtual TIoCount WriteNoWait(TByteView data) = 0;
  // One attempt like ReadNoWait, but a request smaller than the transport's own buffer fills that
  // as far as the one attempt goes and is served from it: a reader that asks for a header and
  // then for what it announces pays one call where both have arrived. Bytes fetched ahead stay in
  // the transport for the next read of any kind.
  TIoCount ReadAhead(TByteSpan buffer);

  // These move fewer bytes than asked only at the end of the stream or after a failure.
  virtual std::size_t Read(TByteSpan buffer);
  virtual std::size_t Write(TByteView data);

  // Whether a read would not block. A negative time-out waits without limit.
  virtual bool WaitForData(int milliseconds);
  virtual bool HasData() { return WaitForData(0); }
  // How many bytes are known to be waiting.
  virtual std::size_t GetAvailable() { return buffered_; }

  // Has the receive thread call `callback` when data arrives; the callback then calls EndRead to
  // read into `buffer`. Throws when a read is already pending. A callback that throws closes the
  // transport, and none is called once the transport is closed.
  virtual void BeginRead(TByteSpan buffer, std::function<void()> callback);
  // Reads once. When nothing comes the receive thread closes the transport on the callback's
  // return, and a failure is thrown as SocketException.
  virtual TIoCount EndRead();

  // While on, the receive thread fires OnAsyncReceive for as long as there is something to read.
  // Switching off waits for a running notification, unless it is called from one.
  void SetAsyncReceiveEnabled(bool enabled);
  void SetOnAsyncReceive(TVioEvent handler);

  // Asks the receive thread to end, which closes the transport, without waiting for it.
  void TerminateReceiveThread();
  // Waits until the receive thread, if there is one, has ended.
  void WaitForEvent();

  // The notification is cleared as it fires, and what it throws is dropped. Both calls wait for
  // one that is running on another thread, so its owner may be destroyed after unhooking.
  TVioEvent GetOnClose() const;
  void SetOnClose(TVioEvent handler);

  std::string LastError() const;
  int LastErrorCode() const;
  // The two above as an exception to throw.
  SocketException LastException() const;

 protected:
  // Marks an operation that may block. Destruction wakes such an operation by closing, and waits
  // for it to leave.
  class TBlockingCall {
   public:
    explicit TBlockingCall(TCRVio& vio);
    ~TBlockingCall();

   private:
    TCRVio& vio_;
  };

  // Releases the connection's resources. Close calls it after Shutdown.
  virtual void CloseSocket() {}

  // Closes without throwing and leaves no thread that could call into the object.
  void CloseOnDestroy() noexcept;
  bool IsClosed() const { return closed_; }

  // A code other than 0 stops the loops of Read and Write.
  void SetLastError(std::string text, int code);
  void ClearLastError() { SetLastError({}, 0); }

  // Moves out bytes that Read fetched ahead, and returns how many.
  std::size_t TakeBuffered(TByteSpan buffer);
  std::size_t BufferedCount() const { return buffered_; }

 private:
  friend class TAsyncReceiveThread;
  struct TCloseHook;

  std::shared_ptr<TAsyncReceiveThread> ReceiveThread() const;
  // Null once the transport is closed.
  std::shared_ptr<TAsyncReceiveThread> NeedReceiveThread();
  void StopReceiveThread();
  void DiscardReceiveThread();
  void FireOnClose();
  void FireOnAsyncReceive();

  std::atomic<bool> closed_ = false;
  std::atomic<bool> async_receive_enabled_ = false;
  // Shared, because the notification may destroy the transport.
  const std::shared_ptr<TCloseHook> close_hook_;

  mutable std::mutex mutex_;  // guards the members of this group
  int blocking_calls_ = 0;
  std::condition_variable call_left_;
  std::shared_ptr<TAsyncReceiveThread> receive_thread_;
  TVioEvent on_async_receive_;
  std::string last_error_;
  int last_error_code_ = 0;

  TBytes read_buffer_;
  std::size_t read_position_ = 0;
  std::atomic<std::size_t> buffered_ = 0;
};

}  // namespace xelvantis
