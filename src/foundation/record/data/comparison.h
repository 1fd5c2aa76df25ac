#pragma once

#include <string_view>

#include "foundation/record/field_value.h"
#include "foundation/record/record_types.h"
#include "foundation/record/text_slot.h"

namespace xelvantis {

// -1, 0 or 1.
template <class T>
int Order(const T& a, const T& b) {
  return static_cast<int>(b < a) - static_cast<int>(a < b);
}

// The order of two values of which at least one is null.
inline int NullOrder(bool first_is_null, bool second_is_null, TCompareOptions options) {
  const int order = Order(second_is_null, first_is_null);
  return options.Has(coInvertNullOrder) ? -order : order;
}

// The characters of a text value as the comparisons take them: a key without a length ends at its
// terminator.
template <class Char>
std::basic_string_view<Char> KeyTextOf(const TValueRef& value) {
  const auto text = TextOf<Char>(value);
  return text.empty() && text.data() != nullptr ? text.data() : text;
}

// Text against text under the options, `key` first: -1, 0 or 1. Only the partial options make it
// other than an order of the two.
template <class Char>
int CompareTexts(std::basic_string_view<Char> key, std::basic_string_view<Char> text,
                 TCompareOptions options);
extern template int CompareTexts(std::string_view, std::string_view, TCompareOptions);
extern template int CompareTexts(std::u16string_view, std::u16string_view, TCompareOptions);

}  // namespace xelvantis
