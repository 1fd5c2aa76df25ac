#include "security/tls/socket/tcp_server.h"

#include <sys/socket.h>

#include "security/tls/threads/report.h"

namespace xelvantis {

TScTCPServerThread::TScTCPServerThread(TScTCPServerThreadEvents events, std::string bind_address,
                                       int bind_port, TIPVersion ip_version, int receive_timeout,
                                       bool keep_alive, int backlog, int max_connections)
    : events_(std::move(events)), max_connections_(max_connections) {
  listener_.SetBindAddress(std::move(bind_address));
  listener_.SetBindPort(bind_port);
  listener_.SetIPVersion(ip_version);
  listener_.SetReceiveTimeout(receive_timeout);
  if (events_.OnBeforeBind) events_.OnBeforeBind(*this);
  listener_.BindToListen();
  listener_.SetSocketOption(SOL_SOCKET, SO_KEEPALIVE, keep_alive);
  listener_.Listen(backlog);
  thread_ = std::jthread([this] { Run(); });
}

TScTCPServerThread::~TScTCPServerThread() {
  terminated_ = true;
  StartAccepting();
  listener_.Shutdown();
}

void TScTCPServerThread::StartAccepting() {
  started_ = true;
  started_.notify_all();
}

void TScTCPServerThread::Run() noexcept {
  started_.wait(false);
  RunAndReport([&] { Serve(); });
  listener_.Close();
  if (events_.OnStop) RunAndReport([&] { events_.OnStop(*this); });
  stopped_ = true;
}

void TScTCPServerThread::Serve() {
  if (events_.OnStart && !terminated_) events_.OnStart(*this);
  while (!terminated_ && listener_.GetConnected() && !NeedStop()) {
    if (listener_.WaitForData(-1) && !terminated_) AcceptOne();
  }
}

void TScTCPServerThread::AcceptOne() {
  try {
    TAcceptedSocket accepted = listener_.Accept();
    ++accepted_count_;
    auto vio = listener_.CreateAcceptedVio(std::move(accepted));
    if (events_.OnAfterAccept) events_.OnAfterAccept(*this, std::move(vio));
  } catch (const std::exception& error) {
    if (events_.OnError && !terminated_) events_.OnError(*this, error);
  }
}

bool TScTCPServerThread::NeedStop() {
  if (max_connections_ > 0 && accepted_count_ >= max_connections_) return true;
  bool need_stop = false;
  if (events_.OnCheckIfStopListen) events_.OnCheckIfStopListen(*this, need_stop);
  return need_stop;
}

}  // namespace xelvantis
