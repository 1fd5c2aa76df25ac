#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "security/pki/storage.h"
#include "security/tls/options/security_options.h"

namespace xelvantis {

// Judges the certificates that a peer sent.
struct TScTLSCertificateChain {
  // What is wrong with them, after the application's callback has had its say. The leaf comes first
  // and the others in any order. An empty `host` is not checked. Raises seCertificateNotExists for
  // an empty list.
  static TScCertificateStatusSet Verify(const TScCertificates& certificates,
                                        const TScSecurityOptions& options, const std::string& host);

  // Compares label by label, ignoring ASCII case. The first of three or more labels of `pattern`
  // may hold one "*", which stands for any part of one label.
  static bool MatchHostName(std::string_view host, std::string_view pattern);
};

// Whether `host` spells out an IPv4 or IPv6 address.
bool IsAddressLiteral(const std::string& host);

// The roots that the whole process trusts, loaded on first use. Any thread may call these.
std::shared_ptr<TScStorage> SystemStorage();
// Replaces them by the certificates under hashed names in `folder` or, failing any, in its bundle.
void LoadSystemTrustedStorage(const std::string& folder = "/etc/ssl/certs");
// Releases them until they are next needed.
void FreeSystemTrustedStorage();

}  // namespace xelvantis
