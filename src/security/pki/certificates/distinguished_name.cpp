/*
 * Turns the DER of an X.509 name into a flat list of attributes and answers lookups and
 * comparisons from it. Decode stores two forms of each value: the one to show, which lookups
 * return, and a folded one, which Equals compares along with position and type.
 */
#include "security/pki/certificates/distinguished_name.h"

#include <algorithm>
#include <optional>

#include "runtime/text/text.h"
#include "security/core/codec/der.h"
#include "security/pki/oids.h"

namespace xelvantis {
namespace {

std::string BmpText(TByteView bytes) {
  // A BMPString has two bytes to a character, high byte first, so an odd length is malformed; 00
  // 41 gives "A".
  RequireWellFormed(bytes.size() % sizeof(char16_t) == 0);
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += sizeof(char16_t)) {
    text += LoadBE<char16_t>(&bytes[i]);
  }
  return ToUtf8(text);
}

std::optional<std::string> TextOf(const TDerElement& value) {
  switch (value.Tag) {
    case der::kUtf8String:
    case der::kNumericString:
    case der::kPrintableString:
    case der::kIa5String:
    case der::kVisibleString: return std::string(AsText(value.Content));
    case der::kTeletexString:  // Holds Latin-1 in practice.
      return ToUtf8(std::u16string(value.Content.begin(), value.Content.end()));
    case der::kBmpString: return BmpText(value.Content);
    default: return std::nullopt;
  }
}

// In lower case, with one blank in front of each word.
std::string Fold(std::string_view text) {
  std::string folded;
  for (const std::string_view word : Split(text, ' ')) {
    // Runs of blanks give empty words, which are dropped: "Foo  Bar" becomes " foo bar". The blank
    // in front also keeps a text that starts with '#' from matching the hexadecimal form of a
    // value that is not text.
    if (!word.empty()) folded += ' ' + LowerCase(word);
  }
  return folded;
}

}  // namespace

void TScDistinguishedName::Decode(TByteView data) {
  std::vector<TAttribute> attributes;
  TDerReader names = TDerReader::OverSequence(data);
  // Attributes of one SET share a position, so two in one SET get 0 and 0 but in two SETs 0 and 1,
  // and Equals tells these names apart.
  for (size_t position = 0; !names.AtEnd(); ++position) {
    TDerReader relative_name = names.Enter(der::kSet);
    // The end is tested after the body, so an empty SET is still read from, not passed over.
    do {
      TDerReader attribute = relative_name.Enter();
      const std::string id = attribute.ReadOid();
      const TDerElement value = attribute.ReadAny();
      attribute.ExpectEnd();
      // What is not text is shown, and compared, in the hexadecimal form of RFC 4514.
      const auto text = TextOf(value);
      const std::string shown = text ? *text : '#' + ToHex(value.Encoded);
      attributes.push_back({position, id, shown, text ? Fold(shown) : shown});
    } while (!relative_name.AtEnd());
  }
  // A malformed name has thrown by now, so the object keeps its former contents.
  encoded_ = ToBytes(data);
  attributes_ = std::move(attributes);
}

std::string TScDistinguishedName::GetValueByOId(std::string_view id) const {
  for (const TAttribute& attribute : attributes_) {
    if (attribute.Id == id) return attribute.Value;
  }
  return {};
}

std::string TScDistinguishedName::ShortText() const {
  for (const std::string_view id :
       {oid::kCommonName, oid::kOrganizationalUnit, oid::kOrganization, oid::kEmailAddress}) {
    if (std::string value = GetValueByOId(id); !value.empty()) return value;
  }
  return {};
}

bool TScDistinguishedName::Equals(const TScDistinguishedName& other) const {
  return std::equal(attributes_.begin(), attributes_.end(), other.attributes_.begin(),
                    other.attributes_.end(), [](const TAttribute& a, const TAttribute& b) {
                      return a.Position == b.Position && a.Id == b.Id &&
                             a.Comparable == b.Comparable;
                    });
}

}  // namespace xelvantis
