// A BLOB's content read as text. It is always taken as one text, since a character or a line break
// may span pieces.

#include <string>

#include "foundation/blob/blob_data.h"
#include "foundation/blob/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/unicode.h"

namespace xelvantis {
namespace {

// The size in bytes of the start of `text` that takes `position` bytes as a string of type Other.
template <class Other, class Char>
size_t TranslatePosition(std::basic_string_view<Char> text, size_t position) {
  std::basic_string_view<Char> rest = text;
  size_t reached = 0;
  Other character;
  while (reached < position && !rest.empty()) {
    character.clear();
    AppendCodePoint(character, TakeCodePoint(rest).value_or(kReplacementCharacter));
    reached += AsBytes(character).size();
  }
  if (reached != position) throw Exception(kInvalidBlobPosition);
  return (text.size() - rest.size()) * sizeof(Char);
}

// `bytes`, in units of type Unit, with every line break written as CR LF or as LF.
template <class Unit>
TBytes WithLineBreaks(TByteView bytes, bool with_cr) {
  TBytes result;
  result.reserve(bytes.size());
  Unit previous = 0;
  for (; bytes.size() >= sizeof(Unit); bytes = bytes.subspan(sizeof(Unit))) {
    const Unit unit = Load<Unit>(bytes.data());
    if (unit == '\n' && with_cr && previous != '\r') AppendLE<Unit>(result, '\r');
    if (unit == '\n' && !with_cr && previous == '\r') result.resize(result.size() - sizeof(Unit));
    AppendLE<Unit>(result, unit);
    previous = unit;
  }
  Append(result, bytes);
  return result;
}

TBytes WithLineBreaks(TByteView bytes, bool is_unicode, bool with_cr) {
  return is_unicode ? WithLineBreaks<char16_t>(bytes, with_cr)
                    : WithLineBreaks<char>(bytes, with_cr);
}

}  // namespace

size_t TCRBlobData::GetSizeAnsi() { return ToUtf8(LoadUtf16(ReadAll())).size(); }

size_t TCRBlobData::GetSizeUni() { return ToUtf16(AsText(ReadAll())).size() * sizeof(char16_t); }

size_t TCRBlobData::GetUniPosition(size_t ansi_position) {
  if (ansi_position == 0) return 0;
  return TranslatePosition<std::string, char16_t>(LoadUtf16(ReadAll()), ansi_position);
}

size_t TCRBlobData::GetAnsiPosition(size_t uni_position) {
  if (uni_position == 0) return 0;
  return TranslatePosition<std::u16string, char>(AsText(ReadAll()), uni_position);
}

void TCRBlobData::AddCR(bool is_unicode) {
  ReplaceContent(WithLineBreaks(ReadAll(), is_unicode, /*with_cr=*/true));
}

void TCRBlobData::RemoveCR(bool is_unicode) {
  ReplaceContent(WithLineBreaks(ReadAll(), is_unicode, /*with_cr=*/false));
}

}  // namespace xelvantis
