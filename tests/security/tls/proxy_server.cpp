/*
 * Runs a real proxy as a child process on a free loopback port. The options are made first, and
 * the command line or settings file is derived from them, so the proxy and its clients agree on
 * address and login. The constructor's initialisers rely on the order of the members: the options
 * and the directory must exist before the process that uses them.
 */
#include "security/tls/proxy_server.h"

#include <fstream>

#include "support/ports.h"

namespace xelvantis::test {
namespace {

TProxyOptions MakeOptions(TProxyProgram program, const std::string& username,
                          const std::string& password) {
  TProxyOptions options;
  options.Hostname = "127.0.0.1";
  options.Port = FreePort();
  options.Username = username;
  options.Password = password;
  options.SocksVersion = program == kMicrosocks ? svSocks5 : svNoSocks;
  return options;
}

TCommand Microsocks(const TProxyOptions& options) {
  TCommand command{{"microsocks", "-i", options.Hostname, "-p", std::to_string(options.Port)},
                   "microsocks"};
  if (!options.Username.empty()) {
    command.Arguments.insert(command.Arguments.end(),
                             {"-u", options.Username, "-P", options.Password});
  }
  return command;
}

TCommand Tinyproxy(const TProxyOptions& options, const std::string& settings_file) {
  // The stream closes when this function returns, so the settings are on disk before the process
  // starts and reads them.
  std::ofstream settings(settings_file);
  settings << "Listen " << options.Hostname << "\nPort " << options.Port
           << "\nTimeout 120\nMaxClients 64\nLogLevel Connect\n";
  if (!options.Username.empty()) {
    settings << "BasicAuth " << options.Username << ' ' << options.Password << '\n';
  }
  // With -d tinyproxy stays in the foreground, so the child process is the proxy itself.
  return {{"tinyproxy", "-d", "-c", settings_file}, "tinyproxy-bin"};
}

}  // namespace

TProxyServer::TProxyServer(TProxyProgram program, const std::string& username,
                           const std::string& password)
    : options_(MakeOptions(program, username, password)),
      process_(program == kMicrosocks ? Microsocks(options_)
                                      : Tinyproxy(options_, dir_.Path() / "tinyproxy.conf")) {
  process_.WaitForPort(options_.Port);
}

}  // namespace xelvantis::test
