#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

// An X.509 name.
class TScDistinguishedName {
 public:
  // Reads the DER of a Name. Raises seWrongDataFormat when that is malformed.
  void Decode(TByteView data);
  // The DER that was read.
  const TBytes& Encode() const { return encoded_; }

  // The first attribute of that type as UTF-8, embedded NULs included; empty when there is none.
  std::string GetValueByOId(std::string_view id) const;
  // The common name, else the unit, else the organisation, else the e-mail address.
  std::string ShortText() const;
  // The same attributes in the same order. String types, ASCII case and runs of blanks make no
  // difference (RFC 5280, section 7.1).
  bool Equals(const TScDistinguishedName& other) const;

 private:
  struct TAttribute {
    size_t Position;  // Of its relative name, which several may share.
    std::string Id;
    std::string Value;
    std::string Comparable;
  };

  TBytes encoded_{0x30, 0};  // An empty SEQUENCE.
  std::vector<TAttribute> attributes_;
};

using TScDistinguishedNameList = std::vector<TScDistinguishedName>;

}  // namespace xelvantis
