#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "security/tls/wire/handshake_message.h"

// The hello extensions, as plain values. Each names its type code, its class and the messages that
// may carry it, and reads and writes its own data. Reading skips the groups, versions and schemes
// that the library does not know.
namespace xelvantis {

// The messages that have a block of extensions.
enum TExtensionBlock {
  ebClientHello,
  ebServerHello,  // Below TLS 1.3.
  ebTls13ServerHello,
  ebHelloRetryRequest,
  ebEncryptedExtensions,
  ebCertificateRequest,
  ebNewSessionTicket,
};
using TExtensionBlocks = TEnumSet<TExtensionBlock>;

struct TExtensionKind {
  uint16_t Type;
  std::string_view ClassName;
  TExtensionBlocks Blocks;
};

// A value of the form 0x?A?A, which peers must ignore (RFC 8701); 0 stands for none.
using TScGreaseType = uint16_t;
TScGreaseType RandomGrease();

// The base of the extensions that say all by being there.
struct TTLSEmptyExtension {
  void Read(TMessageReader&, TExtensionBlock) {}
  void Write(THandshakeMessage&, TExtensionBlock) const {}
};

// The server's answer is empty.
struct TTLSServerNameExtension {
  static constexpr TExtensionKind Kind{
      0, "TTLSServerNameExtension", {ebClientHello, ebServerHello, ebEncryptedExtensions}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  std::vector<std::string> ServerNames;
};

enum TScMaxFragmentLengthType : uint8_t { mfl512 = 1, mfl1024, mfl2048, mfl4096 };

struct TTLSMaxFragmentLengthExtension {
  static constexpr TExtensionKind Kind{
      1, "TTLSMaxFragmentLengthExtension", {ebClientHello, ebServerHello, ebEncryptedExtensions}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;
  size_t Size() const { return size_t{256} << Length; }

  TScMaxFragmentLengthType Length = mfl4096;
};

struct TTLSSupportedGroupsExtension {
  static constexpr TExtensionKind Kind{
      10, "TTLSSupportedGroupsExtension", {ebClientHello, ebServerHello, ebEncryptedExtensions}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;
  // Raises seDuplicateKExNamedGroup for a group that is listed.
  void Add(TScKExNamedGroupType group);
  bool Has(TScKExNamedGroupType group) const;

  std::vector<TScKExNamedGroupType> Groups;  // The most wanted first.
  TScGreaseType Grease = 0;
};

// Always says "uncompressed", which every peer must accept.
struct TTLSEllipticCurvePointFormatsExtension {
  static constexpr TExtensionKind Kind{
      11, "TTLSEllipticCurvePointFormatsExtension", {ebClientHello, ebServerHello}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;
};

using TScSSLSignatureSchemes = std::vector<TScSSLSignatureScheme>;
// Every scheme that does not use SHA-1.
TScSSLSignatureSchemes DefaultSignatureSchemes();

struct TTLSSignatureAlgorithmsExtension {
  static constexpr TExtensionKind Kind{
      13, "TTLSSignatureAlgorithmsExtension", {ebClientHello, ebCertificateRequest}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TScSSLSignatureSchemes Schemes = DefaultSignatureSchemes();  // The most wanted first.
};

struct TTLSSignatureAlgorithmsCertExtension : TTLSSignatureAlgorithmsExtension {
  static constexpr TExtensionKind Kind{
      50, "TTLSSignatureAlgorithmsCertExtension", {ebClientHello, ebCertificateRequest}};
};

struct TTLSExtendedMasterSecretExtension : TTLSEmptyExtension {
  static constexpr TExtensionKind Kind{
      23, "TTLSExtendedMasterSecretExtension", {ebClientHello, ebServerHello}};
};

struct TTLSRecordSizeLimitExtension {
  static constexpr TExtensionKind Kind{
      28, "TTLSRecordSizeLimitExtension", {ebClientHello, ebServerHello, ebEncryptedExtensions}};
  // Refuses a limit below 64.
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  uint16_t Limit = 16384;
};

struct TTLSSessionTicketExtension {
  static constexpr TExtensionKind Kind{
      35, "TTLSSessionTicketExtension", {ebClientHello, ebServerHello}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TBytes Ticket;
};

struct TScPskIdentity {
  TBytes Ticket;
  uint32_t ObfuscatedAge = 0;
  TBytes Binder;
};

struct TTLSPreSharedKeyExtension {
  static constexpr TExtensionKind Kind{
      41, "TTLSPreSharedKeyExtension", {ebClientHello, ebTls13ServerHello}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;
  // How many bytes at the end of a ClientHello are its list of binders.
  size_t BindersSize() const;

  std::vector<TScPskIdentity> Identities;  // The client's.
  uint16_t SelectedIdentity = 0;           // The server's.
};

struct TTLSSupportedVersionsExtension {
  static constexpr TExtensionKind Kind{43,
                                       "TTLSSupportedVersionsExtension",
                                       {ebClientHello, ebTls13ServerHello, ebHelloRetryRequest}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TScSSLProtocols Protocols;  // Those that a client offers, or the one that a server selects.
};

struct TTLSCookieExtension {
  static constexpr TExtensionKind Kind{
      44, "TTLSCookieExtension", {ebClientHello, ebHelloRetryRequest}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TBytes Cookie;
};

enum TScPskKeyExchangeMode : uint8_t { kemPskOnly, kemPskWithECDHE };

struct TTLSPskKeyExchangeModesExtension {
  static constexpr TExtensionKind Kind{45, "TTLSPskKeyExchangeModesExtension", {ebClientHello}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TEnumSet<TScPskKeyExchangeMode> Modes{kemPskWithECDHE};
};

struct TTLSPostHandshakeAuthExtension : TTLSEmptyExtension {
  static constexpr TExtensionKind Kind{49, "TTLSPostHandshakeAuthExtension", {ebClientHello}};
};

// In the options only the group counts: every handshake makes its own keys.
struct TScKeyShareEntry {
  TScKExNamedGroupType Group;
  TBytes PublicValue = {};  // Empty in a HelloRetryRequest.
};

struct TTLSKeyShareExtension {
  static constexpr TExtensionKind Kind{
      51, "TTLSKeyShareExtension", {ebClientHello, ebTls13ServerHello, ebHelloRetryRequest}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  std::vector<TScKeyShareEntry> Entries;
  TScGreaseType Grease = 0;
};

struct TTLSRenegotiationIndicationExtension {
  static constexpr TExtensionKind Kind{
      0xFF01, "TTLSRenegotiationIndicationExtension", {ebClientHello, ebServerHello}};
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TBytes VerifyData;  // Of the handshake before; empty in the first.
};

// An extension that the library does not know, with its data as it came.
struct TTLSUnknownExtension {
  void Read(TMessageReader& data, TExtensionBlock block);
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  TExtensionKind Kind{0, "TTLSUnknownExtension", {ebClientHello}};
  TBytes Data;
};

// Only ever sent: one that is received is unknown.
struct TTLSGreaseExtension : TTLSEmptyExtension {
  TExtensionKind Kind{RandomGrease(), "TTLSGreaseExtension", {ebClientHello}};
};

}  // namespace xelvantis
