#include "security/web/tunnel/vio_http.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "runtime/threads/event.h"
#include "security/tls/socket/messages.h"
#include "security/web/tunnel/messages.h"

namespace xelvantis {
namespace {

constexpr int kConnectAttempts = 3;
constexpr size_t kMaxWriteSize = 2 << 20;
constexpr size_t kMaxTestReply = 64;
constexpr std::chrono::milliseconds kRetryPause{50};
constexpr int kTimerSteps = 10;

// In seconds.
constexpr int kDefaultTimeout = 30;
constexpr int kWaitTimeout = 15;
constexpr int kCloseTimeout = 1;

// Runs the connect request, which the script may leave unanswered for as long as it relays.
class THttpConnector {
 public:
  explicit THttpConnector(TTunnelCall call) : call_(std::move(call)) {
    call_.Request->OnConnected = [this](TScHttpWebRequest&) { sent_.SetEvent(); };
    thread_ = std::jthread([this] { Run(); });
  }
  ~THttpConnector() { call_.Request->Abort(); }

  void WaitUntilSent() { sent_.WaitFor(); }
  bool Finished() const { return finished_; }
  // Once finished: why the request failed, if it did.
  const std::string& Failure() const { return call_.Request->StatusDescription(); }

 private:
  void Run() {
    try {
      call_.Send().Response->ReadAsBytes();
    } catch (const std::exception&) {
      // The request has kept the reason.
    }
    call_.Request->Disconnect();
    finished_ = true;
    sent_.SetEvent();
  }

  TTunnelCall call_;
  TEvent sent_;
  std::atomic<bool> finished_ = false;
  std::jthread thread_;
};

// The code is never 0, which would let the callers' loops go on.
SocketException AsTransportError(const Exception& error) {
  const auto* socket_error = dynamic_cast<const SocketException*>(&error);
  const int code = socket_error ? socket_error->ErrorCode() : 0;
  return SocketException(error.Message(), code != 0 ? code : EIO);
}

}  // namespace

TCRVioHttp::TCRVioHttp(const THttpOptions& http, const TProxyOptions* proxy,
                       const std::string& hostname, int port, TIPVersion ip_version,
                       std::string user_agent)
    : script_(http, proxy, std::move(user_agent), hostname, port, ip_version) {}

TCRVioHttp::~TCRVioHttp() { CloseOnDestroy(); }

std::unique_ptr<TCRVio> TCRVioHttp::Create(const THttpOptions& http, const TProxyOptions* proxy,
                                           const std::string& user_agent,
                                           const std::string& hostname, int port,
                                           TIPVersion ip_version) {
  return std::make_unique<TCRVioHttp>(http, proxy, hostname, port, ip_version, user_agent);
}

void TCRVioHttp::SetIPVersion(TIPVersion ip_version) {
  if (connected_) {
    SetLastError(std::string(kCannotChangeIPVersion), 0);
    throw LastException();
  }
  script_.IPVersion = ip_version;
}

void TCRVioHttp::Connect() {
  if (connected_) return;
  const TBlockingCall call(*this);
  CloseSocket();
  TCRVio::TryConnect();
  script_.Resume();
  ClearLastError();
  try {
    for (int attempt = 0; attempt < kConnectAttempts && !script_.Stopped(); ++attempt) {
      if (TryToOpen()) return StartKeepAlive();
    }
  } catch (const Exception& error) {
    SetLastError(error.Message(), 0);
    throw;
  }
  const std::string reason = LastError();
  throw HttpException(std::string(kTunnelNotEstablished) + (reason.empty() ? "" : ": " + reason));
}

bool TCRVioHttp::TryToOpen() {
  const int seconds = connection_timeout_;
  const uint64_t deadline =
      seconds > 0 ? GetTickCount() + SecondsToMilliseconds(seconds) : UINT64_MAX;
  THttpConnector connector(script_.NewCall(taConnect, seconds > 0 ? seconds : kDefaultTimeout));
  connector.WaitUntilSent();
  while (GetTickCount() < deadline) {
    const bool last_chance = connector.Finished();
    if (Test()) return true;
    if (last_chance) {
      SetLastError(connector.Failure(), 0);
      break;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  return false;
}

// Whether the script has made the connection yet.
bool TCRVioHttp::Test() {
  try {
    TTunnelCall call = script_.NewCall(taTest, std::max<int>(connection_timeout_, 1));
    call.Send().CheckFlag();
    const TTunnelTestReply reply = ParseTestReply(call.ReadText(kMaxTestReply));
    script_.ConnectionId = reply.ConnectionId;
    ping_interval_ = PingIntervalFor(reply.KeepAliveSeconds, receive_timeout_);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TCRVioHttp::StartKeepAlive() {
  ClearLastError();
  last_exchange_ = GetTickCount();
  const std::lock_guard lock(mutex_);
  pending_error_.reset();
  // A Close that has come in meanwhile found nothing to stop.
  if (script_.Stopped()) throw HttpException(kTunnelNotEstablished);
  connected_ = true;
  const int step = ping_interval_ / kTimerSteps;
  timer_ = std::make_unique<TScIntervalProcessor>();
  timer_->SetInterval(step);
  timer_->SetOnTimer([this, step](TScIntervalProcessor&) {
    const uint64_t due = last_exchange_ + ping_interval_ - step;
    if (connected_ && GetTickCount() >= due) KeepAlive();
  });
}

// Runs on the timer's thread, which Close waits for; so it shuts down, and the owner closes.
void TCRVioHttp::KeepAlive() {
  TTunnelCall call = script_.NewCall(taKeepAlive, kDefaultTimeout);
  try {
    call.Send().CheckFlag();
  } catch (const Exception& error) {
    if (!connected_) return;
    {
      const std::lock_guard lock(mutex_);
      pending_error_ = AsTransportError(error);
    }
    if (call.Response) Shutdown();
  }
  last_exchange_ = GetTickCount();
}

void TCRVioHttp::Shutdown() {
  {
    const std::lock_guard lock(mutex_);
    script_.Stop();
    if (!connected_.exchange(false)) return;
  }
  try {
    script_.NewCall(taClose, kCloseTimeout).Send();
  } catch (const Exception&) {
    // The script lets go of the connection by itself when it hears no more.
  }
}

void TCRVioHttp::CloseSocket() {
  {
    std::unique_ptr<TScIntervalProcessor> timer;  // Waited for outside the lock.
    const std::lock_guard lock(mutex_);
    timer.swap(timer_);
  }
  const std::lock_guard lock(read_mutex_);
  kept_read_.reset();
}

void TCRVioHttp::RaisePendingError() {
  const std::lock_guard lock(mutex_);
  if (const auto error = std::exchange(pending_error_, std::nullopt)) throw SocketException(*error);
}

void TCRVioHttp::RecordError(const Exception& error) {
  SetLastError(error.Message(), AsTransportError(error).ErrorCode());
}

// A reply that is not a success closes the transport.
TTunnelCall TCRVioHttp::Exchange(TTunnelCall call) {
  call.Send();
  try {
    call.CheckFlag();
  } catch (const Exception&) {
    Close();
    throw;
  }
  last_exchange_ = GetTickCount();
  return call;
}

TIoCount TCRVioHttp::WriteNoWait(TByteView data) {
  const TBlockingCall blocking(*this);
  TByteView rest = data;
  try {
    while (!rest.empty()) {
      RaisePendingError();
      if (!connected_) throw SocketException(kSocketNotConnected, ENOTCONN);
      const TByteView piece = rest.first(std::min(rest.size(), kMaxWriteSize));
      TTunnelCall call = script_.NewCall(taWrite, receive_timeout_);
      call.Request->SetContentLength(std::ssize(piece));
      call.Request->WriteBuffer(piece);
      Exchange(std::move(call));
      rest = rest.subspan(piece.size());
    }
  } catch (const Exception& error) {
    RecordError(error);
  }
  return std::ssize(data) - std::ssize(rest);
}

TIoCount TCRVioHttp::ReadNoWait(TByteSpan buffer) {
  const TBlockingCall blocking(*this);
  if (const size_t count = TakeBuffered(buffer); count > 0 || buffer.empty()) {
    return static_cast<TIoCount>(count);
  }
  ClearLastError();
  try {
    if (!HasKeptData(/*wait=*/true)) {
      RaisePendingError();
      if (!connected_) return 0;
      TTunnelCall call = Exchange(script_.NewCall(taRead, receive_timeout_));
      const std::lock_guard lock(read_mutex_);
      kept_read_ = std::move(call);
    }
    const std::lock_guard lock(read_mutex_);
    try {
      return kept_read_ ? static_cast<TIoCount>(kept_read_->Response->Read(buffer)) : 0;
    } catch (const Exception& error) {
      // The reply's failure is one object, which a Close in another thread lets go of under this
      // lock: it is read before the lock is.
      RecordError(error);
      return 0;
    }
  } catch (const Exception& error) {
    RecordError(error);
    return 0;
  }
}

bool TCRVioHttp::HasKeptData(bool wait) {
  const std::lock_guard lock(read_mutex_);
  try {
    if (kept_read_ && kept_read_->Response->IsBodyFinished(wait)) kept_read_.reset();
  } catch (const Exception&) {
    // The reply stays, and fails every read: bytes of the stream are missing.
  }
  return kept_read_.has_value();
}

bool TCRVioHttp::WaitForData(int milliseconds) {
  const TBlockingCall blocking(*this);
  if (BufferedCount() > 0 || HasKeptData(/*wait=*/milliseconds != 0)) return true;
  const uint64_t deadline = milliseconds < 0 ? UINT64_MAX : GetTickCount() + milliseconds;
  for (uint64_t now = 0; (now = GetTickCount()) < deadline;) {
    if (!connected_) return true;
    const uint64_t seconds = std::min<uint64_t>((deadline - now - 1) / 1000 + 1, kWaitTimeout);
    TTunnelCall call = script_.NewCall(taWait, static_cast<int>(seconds));
    try {
      if (call.Send().ReadFlag() == kScriptSuccess) {
        last_exchange_ = GetTickCount();
        return true;
      }
    } catch (const Exception&) {
      // Getting no reply is how a quiet spell ends; getting half of one is a fault.
      if (call.Response && connected_) throw;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  return milliseconds != 0 && !connected_;
}

}  // namespace xelvantis
