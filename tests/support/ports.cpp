/*
 * FreePort draws random ports until one is both claimed against other processes that use this code
 * and free to bind on loopback. IsListening reads the kernel's socket tables instead of
 * connecting, so a server never sees the check.
 */
#include "support/ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace xelvantis::test {
namespace {

// Below the range from which the kernel gives ports to outgoing connections.
constexpr int kFirstPort = 12000;
constexpr int kLastPort = 32000;

template <class Address>
bool Bind(int handle, const Address& address) {
  return bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Claims the port's name in the abstract socket namespace, until the process ends.
bool Claim(int port) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The first byte stays zero, which makes the name abstract: no file is created, and the kernel
  // drops the name with its last socket.
  std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "xelvantis-port-%d", port);
  const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The handle is left open on purpose, since closing it would give up the claim.
  if (Bind(handle, address)) return true;
  close(handle);
  return false;
}

bool IsUnused(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool unused = Bind(handle, address);
  close(handle);
  return unused;
}

}  // namespace

int FreePort() {
  std::random_device random;
  for (;;) {
    const int port = std::uniform_int_distribution(kFirstPort, kLastPort)(random);
    // The claim comes first, so that two processes cannot both find the same port unused and take
    // it.
    if (Claim(port) && IsUnused(port)) return port;
  }
}

bool IsListening(int port) {
  constexpr unsigned kListenState = 0x0A;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream rows(table);
    for (std::string row; std::getline(rows, row);) {
      unsigned local_port = 0;
      unsigned state = 0;
      // Skipped fields are not counted, so 2 means that port and state were both read; the heading
      // row fails this. Ports are hexadecimal: 12000 appears as 2EE0.
      if (std::sscanf(row.c_str(), " %*d: %*[0-9A-F]:%x %*s %x", &local_port, &state) == 2 &&
          static_cast<int>(local_port) == port && state == kListenState) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace xelvantis::test
