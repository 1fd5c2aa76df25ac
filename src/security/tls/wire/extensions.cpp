/*
 * Turns the body of each hello extension into plain fields and back. The block argument says which
 * message carries it, and with it the layout: a ClientHello may hold a list where a server's
 * answer holds one bare value or nothing. Read throws an alert on malformed data and steps over
 * many unknown codes. Several lists are added to rather than replaced, so Read expects a freshly
 * made object.
 */
#include "security/tls/wire/extensions.h"

#include <algorithm>

#include "crypto/random/system_random.h"
#include "security/core/suites/cipher_suites.h"

namespace xelvantis {
namespace {

constexpr uint8_t kHostNameType = 0;
constexpr uint8_t kUncompressedPoints = 0;
constexpr uint16_t kMinRecordSizeLimit = 64;
constexpr size_t kMax8 = TMessageReader::kMax8;
constexpr size_t kMax16 = TMessageReader::kMax16;

}  // namespace

// Keeps the high half of a random byte, sets the low half to A and repeats the byte: 0x3C becomes
// 0x3A, then 0x3A3A. The result is never 0, which stands for none.
TScGreaseType RandomGrease() { return ((RandomBytes(1)[0] & 0xF0) | 0x0A) * 0x0101; }

// server_name_list<1..2^16-1> and HostName<1..2^16-1>, with one host name at most (RFC 6066,
// section 3), in ASCII: a NUL or another control character would make the name mean one thing here
// and another to whoever reads it as text.
void TTLSServerNameExtension::Read(TMessageReader& data, TExtensionBlock block) {
  if (block != ebClientHello) return;
  for (TMessageReader list = data.ReadVector16(1, kMax16); !list.AtEnd();) {
    const uint8_t type = list.ReadInt8();
    // Read before the type is looked at, so that an entry of another type is stepped over whole.
    const TByteView name = list.ReadBuf16(1, kMax16);
    if (type != kHostNameType) continue;
    // A name already stored means a second host name, which is refused with decode_error.
    RequireDecodable(ServerNames.empty());
    AlertUnless(
        std::ranges::none_of(name, [](uint8_t byte) { return byte < 0x20 || byte == 0x7F; }),
        adUnrecognizedName, seWrongExtensionData);
    ServerNames.emplace_back(AsText(name));
  }
}

void TTLSServerNameExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  if (block != ebClientHello) return;
  message.WriteVector16([&] {
    for (const std::string& name : ServerNames) {
      message.WriteInt8(kHostNameType);
      message.WriteBuf16(AsBytes(name));
    }
  });
}

void TTLSMaxFragmentLengthExtension::Read(TMessageReader& data, TExtensionBlock) {
  const uint8_t code = data.ReadInt8();
  // Any other value MUST end the handshake with illegal_parameter (RFC 6066, section 4).
  AlertUnless(code >= mfl512 && code <= mfl4096, adIllegalParameter, seWrongExtensionData);
  Length = static_cast<TScMaxFragmentLengthType>(code);
}

void TTLSMaxFragmentLengthExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteInt8(Length);
}

void TTLSSupportedGroupsExtension::Read(TMessageReader& data, TExtensionBlock) {
  // named_group_list<2..2^16-1> (RFC 8446, section 4.2.7).
  for (TMessageReader list = data.ReadVector16(2, kMax16); !list.AtEnd();) {
    const auto group = TCipherSuites::FindNamedGroup(list.ReadInt16());
    // Add throws on a repeated group, and its EScError carries no alert. Checking first drops a
    // peer's repeat quietly instead.
    if (group && !Has(*group)) Add(*group);
  }
}

void TTLSSupportedGroupsExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteVector16([&] {
    if (Grease != 0) message.WriteInt16(Grease);
    for (const auto group : Groups) message.WriteInt16(TCipherSuites::NamedGroupToCode(group));
  });
}

void TTLSSupportedGroupsExtension::Add(TScKExNamedGroupType group) {
  if (Has(group)) throw EScError(seDuplicateKExNamedGroup);
  Groups.push_back(group);
}

bool TTLSSupportedGroupsExtension::Has(TScKExNamedGroupType group) const {
  return std::ranges::count(Groups, group) > 0;
}

void TTLSEllipticCurvePointFormatsExtension::Read(TMessageReader& data, TExtensionBlock) {
  // ec_point_format_list<1..2^8-1>, which MUST hold the uncompressed form (RFC 8422, 5.1.2).
  const TByteView formats = data.ReadBuf8(1, kMax8);
  // Nothing is kept, since this is the one format that Write ever offers.
  AlertUnless(std::count(formats.begin(), formats.end(), kUncompressedPoints) > 0,
              adIllegalParameter, seWrongExtensionData);
}

void TTLSEllipticCurvePointFormatsExtension::Write(THandshakeMessage& message,
                                                   TExtensionBlock) const {
  message.WriteVector8([&] { message.WriteInt8(kUncompressedPoints); });
}

TScSSLSignatureSchemes DefaultSignatureSchemes() {
  TScSSLSignatureSchemes schemes;
  // Walks the enum, so its order is the order of preference, and a scheme declared between the two
  // ends joins the defaults by itself.
  for (int scheme = ssRSA_PKCS1_SHA256; scheme <= ssEd25519; ++scheme) {
    schemes.push_back(static_cast<TScSSLSignatureScheme>(scheme));
  }
  return schemes;
}

void TTLSSignatureAlgorithmsExtension::Read(TMessageReader& data, TExtensionBlock) {
  // Schemes starts out with the defaults, which must not pass for the peer's own.
  Schemes.clear();
  for (TMessageReader list = data.ReadVector16(0, kMax16); !list.AtEnd();) {
    const TScSSLSignatureScheme scheme = TCipherSuites::CodeToSignatureScheme(list.ReadInt16());
    if (scheme != ssNone) Schemes.push_back(scheme);
  }
}

void TTLSSignatureAlgorithmsExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteVector16([&] {
    for (const auto scheme : Schemes) {
      message.WriteInt16(TCipherSuites::SignatureSchemeToCode(scheme));
    }
  });
}

void TTLSRecordSizeLimitExtension::Read(TMessageReader& data, TExtensionBlock) {
  Limit = data.ReadInt16();
  // A smaller limit MUST be met with illegal_parameter (RFC 8449, section 4).
  AlertUnless(Limit >= kMinRecordSizeLimit, adIllegalParameter, seWrongExtensionData);
}

void TTLSRecordSizeLimitExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteInt16(Limit);
}

void TTLSSessionTicketExtension::Read(TMessageReader& data, TExtensionBlock block) {
  // The ticket has no length of its own; it fills the extension. In a server's answer nothing is
  // read.
  if (block == ebClientHello) Ticket = ToBytes(data.ReadRest());
}

void TTLSSessionTicketExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  // An empty Ticket writes nothing, which is how a client asks for a new one (RFC 5077).
  if (block == ebClientHello) message.WriteBytes(Ticket);
}

void TTLSPreSharedKeyExtension::Read(TMessageReader& data, TExtensionBlock block) {
  if (block != ebClientHello) {
    SelectedIdentity = data.ReadInt16();
    return;
  }
  // identities<7..2^16-1> of identity<1..2^16-1>, binders<33..2^16-1> of <32..255> (RFC 8446,
  // section 4.2.11); a binder for each identity.
  TMessageReader identities = data.ReadVector16(7, kMax16);
  // The lower bounds are one smallest entry each: 2 + 1 + 4 = 7 for an identity, 1 + 32 = 33 for a
  // binder.
  TMessageReader binders = data.ReadVector16(33, kMax16);
  // Both lists are walked in step, since a binder belongs to the identity at the same position. A
  // binder left over is caught by ExpectEnd.
  while (!identities.AtEnd()) {
    TScPskIdentity& identity = Identities.emplace_back();
    identity.Ticket = ToBytes(identities.ReadBuf16(1, kMax16));
    identity.ObfuscatedAge = identities.ReadInt32();
    identity.Binder = ToBytes(binders.ReadBuf8(32, kMax8));
  }
  binders.ExpectEnd();
}

void TTLSPreSharedKeyExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  if (block != ebClientHello) return message.WriteInt16(SelectedIdentity);
  message.WriteVector16([&] {
    for (const TScPskIdentity& identity : Identities) {
      message.WriteBuf16(identity.Ticket);
      message.WriteInt32(identity.ObfuscatedAge);
    }
  });
  message.WriteVector16([&] {
    for (const TScPskIdentity& identity : Identities) message.WriteBuf8(identity.Binder);
  });
}

size_t TTLSPreSharedKeyExtension::BindersSize() const {
  // Two bytes for the length of the list, then one length byte for each binder: binders of 32 and
  // 48 bytes give 2 + 33 + 49 = 84. The binders must have their final lengths by then, though not
  // their contents.
  size_t size = 2;
  for (const TScPskIdentity& identity : Identities) size += 1 + identity.Binder.size();
  return size;
}

void TTLSSupportedVersionsExtension::Read(TMessageReader& data, TExtensionBlock block) {
  // versions<2..254> in a ClientHello, one version elsewhere (RFC 8446, section 4.2.1).
  TMessageReader list =
      block == ebClientHello ? data.Within(data.ReadBuf8(2, 254)) : data.Within(data.ReadBytes(2));
  // An unknown version is skipped, so a server that selects one adds nothing to Protocols.
  while (!list.AtEnd()) {
    if (const auto protocol = TScSSLVersionHelper::FromCode(list.ReadInt16())) {
      Protocols.Add(*protocol);
    }
  }
}

void TTLSSupportedVersionsExtension::Write(THandshakeMessage& message,
                                           TExtensionBlock block) const {
  const auto write = [&] {
    // The set keeps no order of its own, so the newest goes first: 1.2 and 1.3 give 0x0304,
    // 0x0303.
    for (const TScSSLProtocol protocol : {spTls13, spTls12, spTls11, spTls1, spSsl3}) {
      if (Protocols.Has(protocol)) message.WriteInt16(TScSSLVersionHelper::ToCode(protocol));
    }
  };
  // Outside a ClientHello there is no length, so the set must hold exactly one version; two would
  // write four bytes.
  block == ebClientHello ? message.WriteVector8(write) : write();
}

void TTLSCookieExtension::Read(TMessageReader& data, TExtensionBlock) {
  Cookie = ToBytes(data.ReadBuf16(1, kMax16));  // RFC 8446, section 4.2.2.
}

void TTLSCookieExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteBuf16(Cookie);
}

void TTLSPskKeyExchangeModesExtension::Read(TMessageReader& data, TExtensionBlock) {
  // Drops the default mode, so that only what the peer sent is left.
  Modes = {};
  for (const uint8_t mode : data.ReadBuf8(1, kMax8)) {  // RFC 8446, section 4.2.9.
    // Checked before the cast; a mode above 1, such as a GREASE value, is skipped.
    if (mode <= kemPskWithECDHE) Modes.Add(static_cast<TScPskKeyExchangeMode>(mode));
  }
}

void TTLSPskKeyExchangeModesExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteVector8([&] {
    for (const TScPskKeyExchangeMode mode : {kemPskOnly, kemPskWithECDHE}) {
      if (Modes.Has(mode)) message.WriteInt8(mode);
    }
  });
}

void TTLSKeyShareExtension::Read(TMessageReader& data, TExtensionBlock block) {
  const auto read_entry = [&](TMessageReader& entry) {
    const auto group = TCipherSuites::FindNamedGroup(entry.ReadInt16());
    // A HelloRetryRequest names only the group. Elsewhere the key is read even for an unknown
    // group, or the next entry would start in the wrong place.
    const TByteView value = block == ebHelloRetryRequest ? TByteView() : entry.ReadBuf16(1, kMax16);
    if (group) Entries.push_back({*group, ToBytes(value)});
  };
  if (block != ebClientHello) return read_entry(data);
  // An empty list is accepted: a client may offer no share and wait for a HelloRetryRequest.
  for (TMessageReader list = data.ReadVector16(0, kMax16); !list.AtEnd();) read_entry(list);
}

void TTLSKeyShareExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  const auto write = [&] {
    // The entry needs a key of at least one byte, hence the single zero. It is written for any
    // block, so Grease must stay 0 in a server's message.
    if (Grease != 0) {
      message.WriteInt16(Grease);
      message.WriteBuf16(TBytes{0});
    }
    for (const TScKeyShareEntry& entry : Entries) {
      message.WriteInt16(TCipherSuites::NamedGroupToCode(entry.Group));
      if (block != ebHelloRetryRequest) message.WriteBuf16(entry.PublicValue);
    }
  };
  block == ebClientHello ? message.WriteVector16(write) : write();
}

void TTLSRenegotiationIndicationExtension::Read(TMessageReader& data, TExtensionBlock) {
  VerifyData = ToBytes(data.ReadBuf8(0, kMax8));  // renegotiated_connection<0..255>, RFC 5746.
}

void TTLSRenegotiationIndicationExtension::Write(THandshakeMessage& message,
                                                 TExtensionBlock) const {
  // With no data, as in a first handshake, this is a single zero byte.
  message.WriteBuf8(VerifyData);
}

void TTLSUnknownExtension::Read(TMessageReader& data, TExtensionBlock) {
  Data = ToBytes(data.ReadRest());
}

void TTLSUnknownExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  // Goes out byte for byte as it was read, with no length added.
  message.WriteBytes(Data);
}

}  // namespace xelvantis
