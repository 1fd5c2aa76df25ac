/*
 * Turns the extension block of a TLS handshake message into a list of typed extensions and back.
 * The type code picks an alternative of the variant, and std::visit hands the data to that
 * alternative's own Read or Write. Both directions are told the kind of block, which decides
 * whether an empty one may be missing altogether.
 */
#include "security/tls/wire/hello_extensions.h"

#include <algorithm>
#include <set>

namespace xelvantis {
namespace {

// The classes before this place in TTLSHelloExtension have no type code of their own.
constexpr size_t kFirstKnownClass = 2;

// Steps through the variant's alternatives by index, one instantiation for each, so a class added
// to the variant is recognised without a table to update. A code that none of them has ends in
// TTLSUnknownExtension, which keeps it for KindOf to report.
template <size_t kIndex = kFirstKnownClass>
TTLSHelloExtension CreateExtension(uint16_t type) {
  if constexpr (kIndex < std::variant_size_v<TTLSHelloExtension>) {
    using TExtension = std::variant_alternative_t<kIndex, TTLSHelloExtension>;
    if (TExtension::Kind.Type == type) return TTLSHelloExtension(std::in_place_index<kIndex>);
    return CreateExtension<kIndex + 1>(type);
  } else {
    TTLSUnknownExtension unknown;
    unknown.Kind.Type = type;
    return unknown;
  }
}

bool MayBeLeftOut(TExtensionBlock block) {
  return block == ebClientHello || block == ebServerHello;
}

bool IsPreSharedKey(const TTLSHelloExtension& extension) {
  return std::holds_alternative<TTLSPreSharedKeyExtension>(extension);
}

}  // namespace

TExtensionKind KindOf(const TTLSHelloExtension& extension) {
  return std::visit([](const auto& item) { return item.Kind; }, extension);
}

TTLSHelloExtensions TTLSHelloExtensions::ClientDefaults() {
  TTLSHelloExtensions list;
  list.FindOrAdd<TTLSRenegotiationIndicationExtension>();
  list.FindOrAdd<TTLSExtendedMasterSecretExtension>();
  list.FindOrAdd<TTLSSessionTicketExtension>();
  list.FindOrAdd<TTLSPskKeyExchangeModesExtension>();
  list.FindOrAdd<TTLSSignatureAlgorithmsExtension>();
  return list;
}

TTLSHelloExtensions TTLSHelloExtensions::Parse(TMessageReader& message, TExtensionBlock block) {
  TTLSHelloExtensions list;
  // This covers a block with no length field at all; a length of zero is read below and gives an
  // empty list as well.
  if (message.AtEnd() && MayBeLeftOut(block)) return list;

  std::set<uint16_t> seen;
  for (TMessageReader items = message.ReadVector16(0, TMessageReader::kMax16); !items.AtEnd();) {
    const uint16_t type = items.ReadInt16();
    TMessageReader data = items.ReadVector16(0, TMessageReader::kMax16);
    TTLSHelloExtension& extension = list.items_.emplace_back(CreateExtension(type));
    // There MUST NOT be two of one type in a block (RFC 8446, section 4.2; RFC 5246, 7.4.1.4).
    AlertUnless(seen.insert(type).second, adIllegalParameter, seReceivedExtensionDuplicated,
                KindOf(extension).ClassName);
    std::visit([&](auto& item) { item.Read(data, block); }, extension);
    // Read must use up its data exactly; a byte left over is a decode_error.
    data.ExpectEnd();
    // pre_shared_key MUST be the last extension of a ClientHello (RFC 8446, section 4.2.11).
    AlertUnless(block != ebClientHello || !IsPreSharedKey(extension) || items.AtEnd(),
                adIllegalParameter, seInvalidMessage);
  }
  return list;
}

void TTLSHelloExtensions::Write(THandshakeMessage& message, TExtensionBlock block) const {
  std::vector<const TTLSHelloExtension*> chosen;
  for (const TTLSHelloExtension& extension : items_) {
    if (KindOf(extension).Blocks.Has(block)) chosen.push_back(&extension);
  }
  if (chosen.empty() && MayBeLeftOut(block)) return;
  // Only the pointers are reordered, and the rest keep their order: A, pre_shared_key, B is
  // written as A, B, pre_shared_key.
  std::stable_partition(chosen.begin(), chosen.end(),
                        [](const auto* item) { return !IsPreSharedKey(*item); });

  message.WriteVector16([&] {
    for (const TTLSHelloExtension* extension : chosen) {
      message.WriteInt16(KindOf(*extension).Type);
      message.WriteVector16(
          [&] { std::visit([&](const auto& item) { item.Write(message, block); }, *extension); });
    }
  });
}

// Compares type codes, not classes, so two unknown extensions can stand side by side as long as
// their codes differ.
void TTLSHelloExtensions::Add(TTLSHelloExtension extension) {
  const TExtensionKind kind = KindOf(extension);
  if (HasType(kind.Type)) throw EScError(seExtensionClassDuplicated, kind.ClassName);
  items_.push_back(std::move(extension));
}

bool TTLSHelloExtensions::HasType(uint16_t type) const {
  return std::ranges::any_of(items_,
                             [type](const auto& item) { return KindOf(item).Type == type; });
}

}  // namespace xelvantis
