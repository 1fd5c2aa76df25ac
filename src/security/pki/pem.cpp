/*
 * Finds the PEM blocks of a text and turns a chosen one into bytes. The search records only views
 * into the caller's text, so that text must outlive the blocks. A block without its END line is
 * still listed, and fails when it is decoded.
 */
#include "security/pki/pem.h"

#include "crypto/base64.h"
#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/core/codec/der.h"

namespace xelvantis {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// The label of a boundary line that starts with `opening`; empty for any other line.
std::string_view LabelOf(std::string_view line, std::string_view opening) {
  // Both openings end in a space, so the closing dashes cannot overlap them and the length below
  // cannot wrap.
  if (!line.starts_with(opening) || !line.ends_with(kDashes)) return {};
  return line.substr(opening.size(), line.size() - opening.size() - kDashes.size());
}

}  // namespace

TSecretBytes TPemBlock::Decode() const {
  RequireWellFormed(Complete);
  if (Body.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos) {
    throw EScError(seUnsupportedKeyEncryption);
  }
  TSecretBytes digits;
  for (const uint8_t c : AsBytes(Body)) {
    if (c > ' ') digits.push_back(c);
  }
  // The decoder passes over whatever it does not understand, so only the way back shows a fault.
  TBytes decoded = TBase64::Decode(AsText(digits));
  // For example, "QR==" holds the same byte as "QQ==", but encoding gives "QQ==", so the first is
  // refused.
  std::string encoded = TBase64::Encode(decoded);
  const bool exact = ConstantTimeEquals(AsBytes(encoded), digits);
  TSecretBytes result = ToSecret(decoded);
  Wipe(decoded);
  Wipe(encoded);
  // Raised only now, so that a failure too leaves both plain copies wiped.
  RequireWellFormed(exact);
  return result;
}

std::vector<TPemBlock> FindPemBlocks(std::string_view text) {
  std::vector<TPemBlock> blocks;
  for (const std::string_view whole_line : SplitLines(text)) {
    const std::string_view line = Trim(whole_line);
    if (const std::string_view label = LabelOf(line, kBegin); !label.empty()) {
      // The empty body marks the end of the BEGIN line, from which the END line later stretches
      // it.
      blocks.push_back({label, line.substr(line.size()), false});
    } else if (!blocks.empty() && !blocks.back().Complete &&
               LabelOf(line, kEnd) == blocks.back().Label) {
      blocks.back().Body = {blocks.back().Body.data(), line.data()};
      blocks.back().Complete = true;
    }
  }
  return blocks;
}

bool IsDerSequence(TByteView data) {
  try {
    TDerReader::OverSequence(data);
    return true;
  } catch (const EScError&) {
    return false;
  }
}

}  // namespace xelvantis
