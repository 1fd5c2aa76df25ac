#include "security/tls/socket/socket_address.h"

#include <netdb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>

#include "crypto/transport/vio.h"
#include "runtime/text/text.h"
#include "security/tls/socket/messages.h"

namespace xelvantis {
namespace {

std::optional<TSocketAddress> LookUp(const std::string& host, int family, int flags) {
  if (host.empty() || host.find('\0') != host.npos) return std::nullopt;
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  return TSocketAddress(*found->ai_addr);
}

}  // namespace

TSocketAddress::TSocketAddress(const sockaddr& address) {
  std::memcpy(&storage_, &address, SizeOf(address));
}

socklen_t TSocketAddress::SizeOf(const sockaddr& address) {
  return Load<sa_family_t>(&address) == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

TByteView TSocketAddress::Bytes() const {
  if (Family() == AF_INET6) return storage_.sin6_addr.s6_addr;
  return {reinterpret_cast<const uint8_t*>(&storage_) + offsetof(sockaddr_in, sin_addr),
          sizeof(in_addr)};
}

std::string TSocketAddress::IP() const {
  const TByteView bytes = Bytes();
  if (Family() != AF_INET6) return IPv4AddressToText(Load<uint32_t>(bytes.data()));
  std::vector<std::string> groups;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    groups.push_back(IntToHex(LoadBE<uint16_t>(&bytes[i]), 1));
  }
  return Join(groups, ":");
}

void TSocketAddress::SetPort(int port) { storage_.sin6_port = htons(CheckedPort(port)); }

uint16_t CheckedPort(int port) {
  if (port < 0 || port > UINT16_MAX)
    throw SocketException(Format(kInvalidPortNumber, port), EINVAL);
  return static_cast<uint16_t>(port);
}

std::optional<uint32_t> ParseIPv4Address(std::string_view text) {
  const auto parts = Split(text, '.');
  std::array<uint8_t, 4> bytes{};
  if (parts.size() != bytes.size()) return std::nullopt;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* last = parts[i].data() + parts[i].size();
    const auto [end, error] = std::from_chars(parts[i].data(), last, bytes[i]);
    if (error != std::errc() || end != last) return std::nullopt;
  }
  return Load<uint32_t>(bytes.data());
}

std::string IPv4AddressToText(uint32_t address) {
  const auto bytes = std::bit_cast<std::array<uint8_t, 4>>(address);
  return Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IsIPv6Text(std::string_view text) {
  return text.find(':') != text.npos && std::all_of(text.begin(), text.end(), [](char c) {
           return IsAsciiLetter(c) || IsDigit(c) || c == '%' || c == '/' || c == ':';
         });
}

std::optional<TSocketAddress> ParseAddress(const std::string& host, TIPVersion ip_version) {
  if (host.find(':') != host.npos) {
    return ip_version == ivIPv4 ? std::nullopt : LookUp(host, AF_INET6, AI_NUMERICHOST);
  }
  const auto parsed = ParseIPv4Address(host);
  if (!parsed || ip_version == ivIPv6) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = *parsed;
  return TSocketAddress(reinterpret_cast<const sockaddr&>(address));
}

std::optional<TSocketAddress> ResolveHost(const std::string& host, TIPVersion ip_version) {
  auto address = ParseAddress(host, ip_version);
  if (!address && ip_version != ivIPv4) address = LookUp(host, AF_INET6, 0);
  if (!address && ip_version != ivIPv6) address = LookUp(host, AF_INET, 0);
  return address;
}

TSocketAddress ResolveEndPoint(const std::string& host, int port, TIPVersion ip_version) {
  auto address = ResolveHost(host, ip_version);
  if (!address) throw SocketException(Format(kCannotResolveHost, host), EHOSTUNREACH);
  address->SetPort(port);
  return *address;
}

}  // namespace xelvantis
