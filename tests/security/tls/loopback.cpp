/*
 * Gives tests a TCP server on the loopback address that behaves as a script tells it. The listener
 * hands each accepted transport to Serve, which stores it and starts a thread; there a TScriptPeer
 * lends it to the script, and the thread closes it at the end. The destructor destroys the
 * listener before it walks the stored transports, since Serve adds to the same vector.
 */
#include "security/tls/loopback.h"

#include <array>

namespace xelvantis::test {
namespace {

constexpr int kBacklog = 64;

template <class Sink>
void ReadToEnd(TCRVio& vio, const Sink& sink) {
  std::array<uint8_t, 65536> buffer;
  // The sink gets a view of the buffer that the next read overwrites, so it must use or copy the
  // text at once.
  for (TIoCount count; (count = vio.ReadNoWait(buffer)) > 0;) sink(AsText(buffer).substr(0, count));
}

}  // namespace

void TScriptPeer::Send(std::string_view text) {
  if (vio_.Write(AsBytes(text)) < text.size()) throw vio_.LastException();
}

std::string TScriptPeer::Receive(size_t count) {
  TBytes bytes(count);
  if (vio_.Read(bytes) < count)
    throw SocketException("The stream ended early. " + vio_.LastError());
  return std::string(AsText(bytes));
}

std::string TScriptPeer::ReceiveUntil(std::string_view end) {
  // Reading single bytes leaves whatever follows `end` in the stream for the next call.
  std::string text;
  while (!text.ends_with(end)) text += Receive(1);
  return text;
}

std::string TScriptPeer::ReceiveToEnd() {
  std::string text;
  ReadToEnd(vio_, [&](std::string_view piece) { text += piece; });
  return text;
}

void TScriptPeer::Echo() {
  ReadToEnd(vio_, [&](std::string_view piece) { Send(piece); });
}

TLoopbackServer::TLoopbackServer(TScript script, TIPVersion ip_version)
    : script_(std::move(script)), host_(ip_version == ivIPv6 ? "::1" : "127.0.0.1") {
  TScTCPServerThreadEvents events;
  events.OnAfterAccept = [this](auto&, std::unique_ptr<TCRVioTcp> vio) { Serve(std::move(vio)); };
  listener_ =
      std::make_unique<TScTCPServerThread>(events, host_, 0, ip_version, 0, false, kBacklog, 0);
  // The listener was given port 0, so the system chose one, which is read back here.
  port_ = listener_->Listener().GetLocalPort();
  listener_->StartAccepting();
}

TLoopbackServer::~TLoopbackServer() {
  listener_.reset();
  // This wakes scripts that are blocked in a read. Otherwise the joining threads could wait for
  // ever.
  for (const auto& vio : vios_) vio->Shutdown();
}

void TLoopbackServer::Serve(std::unique_ptr<TCRVioTcp> vio) {
  ++connections_;
  // The peer refers to the transport itself, which stays in place when the vector of pointers
  // grows.
  threads_.emplace_back([this, peer = TScriptPeer(*vios_.emplace_back(std::move(vio)))]() mutable {
    try {
      script_(peer);
    } catch (const std::exception&) {
      // The test sees the connection close.
    }
    peer.Vio().Close();
  });
}

std::unique_ptr<TCRVioTcp> TLoopbackServer::Connect() const {
  auto vio = std::make_unique<TCRVioTcp>(nullptr, "", host_, port_, ivIPBoth);
  vio->Connect();
  return vio;
}

bool HasIPv6() {
  try {
    TCRVioTcp probe;
    probe.SetIPVersion(ivIPv6);
    probe.SetBindAddress("::1");
    probe.Bind();
    return true;
  } catch (const SocketException&) {
    return false;
  }
}

}  // namespace xelvantis::test
