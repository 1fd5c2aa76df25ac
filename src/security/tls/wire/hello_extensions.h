#pragma once

#include <list>
#include <variant>

#include "security/tls/wire/extensions.h"

namespace xelvantis {

using TTLSHelloExtension =
    std::variant<TTLSUnknownExtension, TTLSGreaseExtension, TTLSServerNameExtension,
                 TTLSMaxFragmentLengthExtension, TTLSSupportedGroupsExtension,
                 TTLSEllipticCurvePointFormatsExtension, TTLSSignatureAlgorithmsExtension,
                 TTLSSignatureAlgorithmsCertExtension, TTLSExtendedMasterSecretExtension,
                 TTLSRecordSizeLimitExtension, TTLSSessionTicketExtension,
                 TTLSPreSharedKeyExtension, TTLSSupportedVersionsExtension, TTLSCookieExtension,
                 TTLSPskKeyExchangeModesExtension, TTLSPostHandshakeAuthExtension,
                 TTLSKeyShareExtension, TTLSRenegotiationIndicationExtension>;

TExtensionKind KindOf(const TTLSHelloExtension& extension);

// Extensions in order, at most one of each type. A reference to one lasts until it is removed.
class TTLSHelloExtensions {
 public:
  // What a client sends unless it is told otherwise: its signature schemes, and the requests for
  // secure renegotiation, the extended master secret and session tickets.
  static TTLSHelloExtensions ClientDefaults();

  // Reads a block with its length. Throws EScAlertError for one that is malformed, repeats a type
  // or has anything behind a client's pre_shared_key.
  static TTLSHelloExtensions Parse(TMessageReader& message, TExtensionBlock block);
  // Writes those that belong in `block`, pre_shared_key last. An empty block is left out of the
  // messages that are older than extensions.
  void Write(THandshakeMessage& message, TExtensionBlock block) const;

  // Null when there is none.
  template <class TExtension>
  const TExtension* Find() const {
    for (const TTLSHelloExtension& item : items_) {
      if (const auto* extension = std::get_if<TExtension>(&item)) return extension;
    }
    return nullptr;
  }
  template <class TExtension>
  TExtension* Find() {
    return const_cast<TExtension*>(
        static_cast<const TTLSHelloExtensions*>(this)->Find<TExtension>());
  }
  template <class TExtension>
  bool Has() const {
    return Find<TExtension>() != nullptr;
  }
  template <class TExtension>
  TExtension& FindOrAdd() {
    if (auto* extension = Find<TExtension>()) return *extension;
    return std::get<TExtension>(items_.emplace_back(std::in_place_type<TExtension>));
  }
  template <class TExtension>
  void Remove() {
    items_.remove_if([](const auto& item) { return std::holds_alternative<TExtension>(item); });
  }

  // Raises seExtensionClassDuplicated when there is one of its type.
  void Add(TTLSHelloExtension extension);
  bool HasType(uint16_t type) const;
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::list<TTLSHelloExtension> items_;
};

}  // namespace xelvantis
