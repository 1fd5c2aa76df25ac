#pragma once

#include <cstdint>

#include "crypto/error.h"

namespace xelvantis {

enum TScAlertLevel : uint8_t { alWarning = 1, alFatal = 2 };

enum TScAlertDescription : uint8_t {
  adCloseNotify = 0,
  adUnexpectedMessage = 10,
  adBadRecordMac = 20,
  adDecryptionFailed = 21,
  adRecordOverflow = 22,
  adDecompressionFailure = 30,
  adHandshakeFailure = 40,
  adBadCertificate = 42,
  adUnsupportedCertificate = 43,
  adCertificateRevoked = 44,
  adCertificateExpired = 45,
  adCertificateUnknown = 46,
  adIllegalParameter = 47,
  adUnknownCa = 48,
  adAccessDenied = 49,
  adDecodeError = 50,
  adDecryptError = 51,
  adExportRestriction = 60,
  adProtocolVersion = 70,
  adInsufficientSecurity = 71,
  adInternalError = 80,
  adInappropriateFallback = 86,
  adUserCanceled = 90,
  adNoRenegotiation = 100,
  adMissingExtension = 109,
  adUnsupportedExtension = 110,
  adUnrecognizedName = 112,
  adBadCertificateStatusResponse = 113,
  adUnknownPskIdentity = 115,
  adCertificateRequired = 116,
  adNoApplicationProtocol = 120,
};

// The level at which an alert is sent. The connection ends after either, except for close_notify.
constexpr TScAlertLevel AlertLevelOf(TScAlertDescription description) {
  const bool warning = description == adCloseNotify || description == adUserCanceled ||
                       description == adNoRenegotiation ||
                       (description >= adBadCertificate && description <= adCertificateUnknown);
  return warning ? alWarning : alFatal;
}

// A breach of the protocol. Any part of the engine may throw one; the record layer sends its alert
// to the peer before the exception reaches the application.
class EScAlertError : public EScError {
 public:
  template <class... Args>
  EScAlertError(TScAlertDescription description, TScErrorCode code, const Args&... args)
      : EScError(code, args...), Description(description) {}
  // With the text of `error`.
  EScAlertError(TScAlertDescription description, const EScError& error)
      : EScError(error), Description(description) {}

  TScAlertDescription Description;
};

// Throws EScAlertError unless `condition` holds.
template <class... Args>
void AlertUnless(bool condition, TScAlertDescription description, TScErrorCode code,
                 const Args&... args) {
  if (!condition) [[unlikely]] {
    throw EScAlertError(description, code, args...);
  }
}

// Throws decode_error unless `condition` holds.
inline void RequireDecodable(bool condition) {
  AlertUnless(condition, adDecodeError, seInvalidMessage);
}

}  // namespace xelvantis
