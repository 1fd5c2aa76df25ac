/*
 * Compares two texts in the order of the user's locale, falling back to code points. The four
 * public functions differ only in encoding and case handling and all lead to Collate. It decodes
 * both texts into wide characters for the system's collation, and walks them again by code point
 * when there is no collation or it sees no difference.
 */
#include "runtime/text/collation.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <string>

#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

// Null when the order is that of the code points.
locale_t OpenCollation() {
  const locale_t locale = newlocale(LC_COLLATE_MASK, "", nullptr);
  if (!locale) return nullptr;
  const std::string_view name = nl_langinfo_l(_NL_LOCALE_NAME(LC_COLLATE), locale);
  // The name belongs to the locale, so it must be examined before freelocale. "C.UTF-8", for one,
  // takes the code point path.
  if (name != "C" && name != "POSIX" && !name.starts_with("C.")) return locale;
  freelocale(locale);
  return nullptr;
}

// An ill-formed unit counts as a character of its own above all real ones.
template <class View>
char32_t TakeCharacter(View& text, bool ignore_case) {
  constexpr char32_t kBeyondUnicode = 0x110000;
  View rest = text;
  if (const auto c = TakeCodePoint(rest)) {
    text = rest;
    return ignore_case ? UnicodeUpperCase(*c) : *c;
  }
  const auto unit = static_cast<char16_t>(text.front());
  text.remove_prefix(1);
  // A lone surrogate 0xD800 becomes 0x11D800, so different bad units still differ.
  return kBeyondUnicode + unit;
}

template <class View>
std::wstring Characters(View text, bool ignore_case) {
  std::wstring characters;
  while (!text.empty()) characters += static_cast<wchar_t>(TakeCharacter(text, ignore_case));
  return characters;
}

locale_t Collation() {
  static constinit TFirstUse<locale_t> collation(OpenCollation);
  return collation.Get();
}

template <class View>
int Collate(View a, View b, bool ignore_case) {
  if (const locale_t collation = Collation()) {
    const int order = wcscoll_l(Characters(a, ignore_case).c_str(),
                                Characters(b, ignore_case).c_str(), collation);
    // A tie is not final: a locale may rank different texts alike, and wcscoll_l stops at a zero
    // character. The loop below then decides, so "a", zero, "b" still comes before "a", zero, "c".
    if (order != 0) return order < 0 ? -1 : 1;
  }
  while (!a.empty() && !b.empty()) {
    const char32_t left = TakeCharacter(a, ignore_case);
    const char32_t right = TakeCharacter(b, ignore_case);
    if (left != right) return left < right ? -1 : 1;
  }
  // At least one text is used up here; the one with characters left is the greater.
  return b.empty() - a.empty();
}

}  // namespace

int CompareStr(std::string_view a, std::string_view b) {
  return Collate(a, b, /*ignore_case=*/false);
}
int CompareStrIgnoreCase(std::string_view a, std::string_view b) {
  return Collate(a, b, /*ignore_case=*/true);
}
int CompareWideStr(std::u16string_view a, std::u16string_view b) {
  return Collate(a, b, /*ignore_case=*/false);
}

int CompareWideStrIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return Collate(a, b, /*ignore_case=*/true);
}

}  // namespace xelvantis
