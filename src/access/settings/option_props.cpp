/*
 * Reads and writes connection options by property code. A lookup turns the code into a typed
 * pointer to the member that holds the option, and the type of that pointer then selects the
 * conversion to or from a Variant. Both directions share the lookup, so a code added to a switch
 * becomes readable and writable at once. Nothing is cached: each call searches the option sets
 * again and works directly on their members.
 */
#include "access/settings/option_props.h"

#include <string>
#include <variant>

#include "access/prop_codes.h"

namespace xelvantis {
namespace {

using TMember = std::variant<bool*, int*, std::string*, THttpAuthenticationType*, TCRSocksVersion*>;

// The result points into the caller's options and is valid only as long as they are. An option of
// a type that TMember doesn't list needs a new alternative there, along with a fitting Write and
// Read.
std::optional<TMember> FindMember(THttpOptions& http, int prop) {
  switch (prop) {
    case prUseHttp: return &http.Enabled;
    case prHttpUrl: return &http.Url;
    case prHttpUsername: return &http.Username;
    case prHttpPassword: return &http.Password;
    case prHttpToken: return &http.Token;
    case prHttpAuthenticationType: return &http.AuthenticationType;
    case prHttpTrustServerCertificate: return &http.TrustServerCertificate;
    default: return std::nullopt;
  }
}

std::optional<TMember> FindMember(TProxyOptions& proxy, int prop) {
  switch (prop) {
    case prProxyHostname: return &proxy.Hostname;
    case prProxyPort: return &proxy.Port;
    case prProxyUsername: return &proxy.Username;
    case prProxyPassword: return &proxy.Password;
    case prProxySocksVersion: return &proxy.SocksVersion;
    case prProxyResolveDNS: return &proxy.ResolveDNS;
    case prProxyUseSystemSettings: return &proxy.UseSystemSettings;
    default: return std::nullopt;
  }
}

std::optional<TMember> FindMember(TSSLOptions& ssl, int prop) {
  switch (prop) {
    case prUseSSL: return &ssl.Enabled;
    case prSSLCA: return &ssl.CA;
    case prSSLCert: return &ssl.Cert;
    case prSSLKey: return &ssl.Key;
    case prSSLCipher: return &ssl.Cipher;
    case prSSLIgnoreServerCertificateValidity: return &ssl.IgnoreServerCertificateValidity;
    case prSSLIgnoreServerCertificateConstraints: return &ssl.IgnoreServerCertificateConstraints;
    case prSSLTrustServerCertificate: return &ssl.TrustServerCertificate;
    case prSSLIgnoreServerCertificateInsecurity: return &ssl.IgnoreServerCertificateInsecurity;
    case prSSLKeyPassword: return &ssl.KeyPassword;
    default: return std::nullopt;
  }
}

std::optional<TMember> FindMember(TSSHOptions& ssh, int prop) {
  switch (prop) {
    case prUseSSH: return &ssh.Enabled;
    case prSSHHostname: return &ssh.Hostname;
    case prSSHPort: return &ssh.Port;
    case prSSHUsername: return &ssh.Username;
    case prSSHPassword: return &ssh.Password;
    case prSSHClientKey: return &ssh.ClientKey;
    case prSSHServerKey: return &ssh.ServerKey;
    case prSSHPath: return &ssh.Path;
    case prSSHClientKeyPassword: return &ssh.ClientKeyPassword;
    default: return std::nullopt;
  }
}

// Absent sets are skipped, and the first set that knows the code wins. With only Proxy and SSH
// present, prSSHPort misses in the proxy switch, passes over SSL and ends at the port of the SSH
// options.
std::optional<TMember> FindMember(const TOptionProps& sets, int prop) {
  std::optional<TMember> member;
  if (sets.Http) member = FindMember(*sets.Http, prop);
  // Testing `member` first keeps a later miss from overwriting an earlier hit.
  if (!member && sets.Proxy) member = FindMember(*sets.Proxy, prop);
  if (!member && sets.SSL) member = FindMember(*sets.SSL, prop);
  if (!member && sets.SSH) member = FindMember(*sets.SSH, prop);
  return member;
}

void Write(bool& member, const Variant& value) { member = value.AsBoolean(); }
void Write(int& member, const Variant& value) { member = value.AsInteger(); }
void Write(std::string& member, const Variant& value) { member = value.AsString(); }
// The plain overloads above win for bool, int and string, which leaves the enumerations to this
// template. The cast checks no range, so the value must already be a valid ordinal.
template <class TEnum>
void Write(TEnum& member, const Variant& value) {
  member = static_cast<TEnum>(value.AsInt64());
}

// Preferred over the template below for this type, so the enumeration leaves as a 64-bit ordinal,
// the form in which Write takes it back.
Variant Read(THttpAuthenticationType member) { return int64_t{member}; }
template <class T>
Variant Read(const T& member) {
  return member;
}

}  // namespace

// Const because only the options pointed to change, not the pointers held here. False means that
// no present set knows the code, and then `value` is not even converted.
bool TOptionProps::Set(int prop, const Variant& value) const {
  const auto member = FindMember(*this, prop);
  if (member) std::visit([&](auto* address) { Write(*address, value); }, *member);
  return member.has_value();
}

// An empty optional means an unknown code or an absent set, which keeps that case apart from an
// option whose value is merely empty or zero.
std::optional<Variant> TOptionProps::Get(int prop) const {
  const auto member = FindMember(*this, prop);
  if (!member) return std::nullopt;
  return std::visit([](auto* address) { return Read(*address); }, *member);
}

}  // namespace xelvantis
