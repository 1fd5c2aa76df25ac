#include "security/tls/wire/extensions.h"

#include <algorithm>

#include "crypto/random/system_random.h"
#include "security/core/suites/cipher_suites.h"

namespace xelvantis {
namespace {

constexpr uint8_t kHostNameType = 0;
constexpr uint8_t kUncompressedPoints = 0;
constexpr uint16_t kMinRecordSizeLimit = 64;

TByteView NotEmpty(TByteView bytes) {
  RequireDecodable(!bytes.empty());
  return bytes;
}

}  // namespace

TScGreaseType RandomGrease() { return ((RandomBytes(1)[0] & 0xF0) | 0x0A) * 0x0101; }

void TTLSServerNameExtension::Read(TMessageReader& data, TExtensionBlock block) {
  if (block != ebClientHello) return;
  for (TMessageReader list(NotEmpty(data.ReadBuf16())); !list.AtEnd();) {
    const uint8_t type = list.ReadInt8();
    const TByteView name = NotEmpty(list.ReadBuf16());
    if (type == kHostNameType) ServerNames.emplace_back(AsText(name));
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
  AlertUnless(code >= mfl512 && code <= mfl4096, adIllegalParameter, seWrongExtensionData);
  Length = static_cast<TScMaxFragmentLengthType>(code);
}

void TTLSMaxFragmentLengthExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteInt8(Length);
}

void TTLSSupportedGroupsExtension::Read(TMessageReader& data, TExtensionBlock) {
  for (TMessageReader list(NotEmpty(data.ReadBuf16())); !list.AtEnd();) {
    const auto group = TCipherSuites::FindNamedGroup(list.ReadInt16());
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
  const TByteView formats = NotEmpty(data.ReadBuf8());
  AlertUnless(std::count(formats.begin(), formats.end(), kUncompressedPoints) > 0,
              adIllegalParameter, seWrongExtensionData);
}

void TTLSEllipticCurvePointFormatsExtension::Write(THandshakeMessage& message,
                                                   TExtensionBlock) const {
  message.WriteVector8([&] { message.WriteInt8(kUncompressedPoints); });
}

TScSSLSignatureSchemes DefaultSignatureSchemes() {
  TScSSLSignatureSchemes schemes;
  for (int scheme = ssRSA_PKCS1_SHA256; scheme <= ssEd25519; ++scheme) {
    schemes.push_back(static_cast<TScSSLSignatureScheme>(scheme));
  }
  return schemes;
}

void TTLSSignatureAlgorithmsExtension::Read(TMessageReader& data, TExtensionBlock) {
  Schemes.clear();
  for (TMessageReader list = data.ReadVector16(); !list.AtEnd();) {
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
  AlertUnless(Limit >= kMinRecordSizeLimit, adIllegalParameter, seWrongExtensionData);
}

void TTLSRecordSizeLimitExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteInt16(Limit);
}

void TTLSSessionTicketExtension::Read(TMessageReader& data, TExtensionBlock block) {
  if (block == ebClientHello) Ticket = ToBytes(data.ReadRest());
}

void TTLSSessionTicketExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  if (block == ebClientHello) message.WriteBytes(Ticket);
}

void TTLSPreSharedKeyExtension::Read(TMessageReader& data, TExtensionBlock block) {
  if (block != ebClientHello) {
    SelectedIdentity = data.ReadInt16();
    return;
  }
  TMessageReader identities(NotEmpty(data.ReadBuf16()));
  TMessageReader binders = data.ReadVector16();
  while (!identities.AtEnd()) {
    TScPskIdentity& identity = Identities.emplace_back();
    identity.Ticket = ToBytes(NotEmpty(identities.ReadBuf16()));
    identity.ObfuscatedAge = identities.ReadInt32();
    identity.Binder = ToBytes(binders.ReadBuf8());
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
  size_t size = 2;
  for (const TScPskIdentity& identity : Identities) size += 1 + identity.Binder.size();
  return size;
}

void TTLSSupportedVersionsExtension::Read(TMessageReader& data, TExtensionBlock block) {
  TMessageReader list(block == ebClientHello ? NotEmpty(data.ReadBuf8()) : data.ReadBytes(2));
  while (!list.AtEnd()) {
    if (const auto protocol = TScSSLVersionHelper::FromCode(list.ReadInt16())) {
      Protocols.Add(*protocol);
    }
  }
}

void TTLSSupportedVersionsExtension::Write(THandshakeMessage& message,
                                           TExtensionBlock block) const {
  const auto write = [&] {
    for (const TScSSLProtocol protocol : {spTls13, spTls12, spTls11, spTls1, spSsl3}) {
      if (Protocols.Has(protocol)) message.WriteInt16(TScSSLVersionHelper::ToCode(protocol));
    }
  };
  block == ebClientHello ? message.WriteVector8(write) : write();
}

void TTLSCookieExtension::Read(TMessageReader& data, TExtensionBlock) {
  Cookie = ToBytes(NotEmpty(data.ReadBuf16()));
}

void TTLSCookieExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteBuf16(Cookie);
}

void TTLSPskKeyExchangeModesExtension::Read(TMessageReader& data, TExtensionBlock) {
  Modes = {};
  for (const uint8_t mode : NotEmpty(data.ReadBuf8())) {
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
    const TByteView value =
        block == ebHelloRetryRequest ? TByteView() : NotEmpty(entry.ReadBuf16());
    if (group) Entries.push_back({*group, ToBytes(value)});
  };
  if (block != ebClientHello) return read_entry(data);
  for (TMessageReader list = data.ReadVector16(); !list.AtEnd();) read_entry(list);
}

void TTLSKeyShareExtension::Write(THandshakeMessage& message, TExtensionBlock block) const {
  const auto write = [&] {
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
  VerifyData = ToBytes(data.ReadBuf8());
}

void TTLSRenegotiationIndicationExtension::Write(THandshakeMessage& message,
                                                 TExtensionBlock) const {
  message.WriteBuf8(VerifyData);
}

void TTLSUnknownExtension::Read(TMessageReader& data, TExtensionBlock) {
  Data = ToBytes(data.ReadRest());
}

void TTLSUnknownExtension::Write(THandshakeMessage& message, TExtensionBlock) const {
  message.WriteBytes(Data);
}

}  // namespace xelvantis
