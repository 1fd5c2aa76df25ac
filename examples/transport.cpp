// A TCP server that answers one client, and a client that feeds the answer through a pipe.

#include <iostream>

#include "security/tls/pipe/pipe.h"
#include "security/tls/socket/tcp_server.h"

using namespace xelvantis;

int main() {
  TScTCPServerThreadEvents events;
  events.OnAfterAccept = [](TScTCPServerThread&, std::unique_ptr<TCRVioTcp> client) {
    client->Write(AsBytes("hello, " + client->GetRemoteIP()));
  };
  TScTCPServerThread server(events, "127.0.0.1", /*bind_port=*/0, ivIPv4, /*receive_timeout=*/30,
                            /*keep_alive=*/false, /*backlog=*/5, /*max_connections=*/1);
  const int port = server.Listener().GetLocalPort();
  server.StartAccepting();

  // To go through a proxy, set Hostname and Port here, and SocksVersion unless it speaks HTTP.
  const TProxyOptions proxy;
  TCRVioTcp vio(&proxy, "example", "127.0.0.1", port);
  vio.SetTimeout(10);
  vio.Connect();

  TScPipe pipe;
  const std::jthread receiver([&vio, &writer = pipe.Writer()] {
    for (TIoCount count; (count = vio.ReadNoWait(writer.GetMemory())) > 0;) {
      writer.Advance(count);
      writer.Flush();
    }
    writer.Complete(vio.LastErrorCode() ? std::make_exception_ptr(vio.LastException()) : nullptr);
  });

  std::string answer;
  for (bool completed = false; !completed;) {
    const TScReadResult result = pipe.Reader().Read();
    answer += AsText(result.Buffer.ToArray());
    pipe.Reader().AdvanceTo(result.Buffer.GetEnd());
    completed = result.IsCompleted;
  }
  std::cout << answer << '\n';
  return answer == "hello, 127.0.0.1" ? 0 : 1;
}
