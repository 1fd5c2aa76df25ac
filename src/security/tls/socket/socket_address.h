#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/transport/options.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// An IPv4 or IPv6 address with a port, in the platform's layout.
class TSocketAddress {
 public:
  TSocketAddress() = default;
  explicit TSocketAddress(const sockaddr& address);

  // 28 bytes for IPv6, otherwise 16.
  static socklen_t SizeOf(const sockaddr& address);

  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
  socklen_t Size() const { return SizeOf(*Get()); }
  int Family() const { return storage_.sin6_family; }

  // The 4 or 16 bytes of the address, in network order.
  TByteView Bytes() const;
  // Dotted for IPv4; all eight hexadecimal groups for IPv6.
  std::string IP() const;

  // In host byte order. A port outside 0 to 65535 throws SocketException.
  int Port() const { return ntohs(storage_.sin6_port); }
  void SetPort(int port);

 private:
  sockaddr_in6 storage_{};  // sockaddr_in has its family and port in the same places
};

// `port` itself; throws SocketException unless it is from 0 to 65535.
uint16_t CheckedPort(int port);

// Exactly four decimal parts from 0 to 255, to an address in network byte order.
std::optional<uint32_t> ParseIPv4Address(std::string_view text);
std::string IPv4AddressToText(uint32_t address);

// Whether the text has a colon and otherwise only letters, digits, "%" and "/".
bool IsIPv6Text(std::string_view text);

// The address that `host` spells out, without a look-up, with port 0.
std::optional<TSocketAddress> ParseAddress(const std::string& host, TIPVersion ip_version);

// The first address of `host`, with port 0. With ivIPBoth an IPv6 address wins.
std::optional<TSocketAddress> ResolveHost(const std::string& host, TIPVersion ip_version);

// Like ResolveHost, with the port filled in; throws SocketException when there is no address.
TSocketAddress ResolveEndPoint(const std::string& host, int port, TIPVersion ip_version);

}  // namespace xelvantis
