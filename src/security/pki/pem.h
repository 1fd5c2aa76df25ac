#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crypto/secret.h"

namespace xelvantis {

inline constexpr std::string_view kPemCertificate = "CERTIFICATE";

// What stands between "-----BEGIN <Label>-----" and its END line (RFC 7468).
struct TPemBlock {
  // The bytes. Raises seUnsupportedKeyEncryption for an encrypted block, and seWrongDataFormat for
  // one that is cut short or is not Base64.
  TSecretBytes Decode() const;

  std::string_view Label;
  std::string_view Body;
  bool Complete;  // It has its END line.
};

// The blocks of a text, which they borrow from. Whatever lies around them is ignored.
std::vector<TPemBlock> FindPemBlocks(std::string_view text);

// Whether the bytes are exactly one DER SEQUENCE, and so no PEM text.
bool IsDerSequence(TByteView data);

}  // namespace xelvantis
