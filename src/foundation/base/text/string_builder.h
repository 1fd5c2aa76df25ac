#pragma once

#include <string>
#include <string_view>

namespace xelvantis {

// Text put together piece by piece. Positions count characters from 0.
template <class Char>
class TStringBuilder {
 public:
  using TView = std::basic_string_view<Char>;

  explicit TStringBuilder(size_t capacity = 0) { text_.reserve(capacity); }
  TStringBuilder(TView value, size_t capacity) : TStringBuilder(capacity) { Append(value); }

  size_t Length() const { return text_.size(); }
  // New characters are zero.
  void SetLength(size_t length) { text_.resize(length); }
  // Zero outside the text.
  Char Chars(size_t index) const { return index < text_.size() ? text_[index] : Char{}; }
  const std::basic_string<Char>& ToString() const { return text_; }

  void Append(TView value) { text_.append(value); }
  void Append(TView value, size_t start, size_t count) { text_.append(value, start, count); }
  void Append(Char c, size_t repeat_count) { text_.append(repeat_count, c); }
  void Append(const TStringBuilder& other) { text_.append(other.text_); }
  void AppendChar(Char c) { text_.push_back(c); }
  void Insert(size_t index, TView value) { text_.insert(index, value); }

  // Replaces every occurrence, without searching the replacements.
  void Replace(TView old_value, TView new_value) {
    if (old_value.empty()) return;
    for (size_t at = 0; (at = text_.find(old_value, at)) != TView::npos; at += new_value.size()) {
      text_.replace(at, old_value.size(), new_value);
    }
  }

 private:
  std::basic_string<Char> text_;
};

using AnsiStringBuilder = TStringBuilder<char>;
using WideStringBuilder = TStringBuilder<char16_t>;

}  // namespace xelvantis
