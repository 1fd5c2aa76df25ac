// Two requests over one pooled connection, to a tiny server in the same program.

#include <iostream>

#include "security/tls/socket/tcp_server.h"
#include "security/web/http/request.h"

using namespace xelvantis;

namespace {

std::string Get(const std::string& url) {
  TScHttpWebRequest request(url);  // "https:" would switch TLS on; see SSLOptions.
  request.SetAccept("text/plain");
  request.SetConnectionGroupName("example");  // Keeps the connection for the next request.
  try {
    return request.GetResponse()->ReadAsString();
  } catch (const HttpException& error) {
    return "status " + std::to_string(error.StatusCode) + ": " + error.ServerMessage;
  }
}

void Serve(TScTCPServerThread& /*server*/, std::unique_ptr<TCRVioTcp> client) {
  TScSecureConnection connection;
  connection.InitWithVio({}, std::move(client));
  for (const std::string status : {"200 OK", "404 Not Found"}) {
    while (!connection.ReadLine().empty()) continue;
    connection.Write(AsBytes("HTTP/1.1 " + status + "\r\nContent-Length: 5\r\n\r\nhello"));
  }
}

}  // namespace

int main() {
  TScTCPServerThreadEvents events;
  events.OnAfterAccept = Serve;
  TScTCPServerThread server(events, "127.0.0.1", 0, ivIPv4, 30, /*keep_alive=*/false, 1,
                            /*max_connections=*/1);
  const std::string site = "http://127.0.0.1:" + std::to_string(server.Listener().GetLocalPort());
  server.StartAccepting();

  const std::string found = Get(site + "/greeting");
  const std::string missing = Get(site + "/missing");
  std::cout << found << '\n' << missing << '\n';
  return found == "hello" && missing == "status 404: hello" ? 0 : 1;
}
