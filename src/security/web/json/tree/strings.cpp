#include "security/web/json/tree/strings.h"

#include <algorithm>
#include <cstring>

#include "runtime/errors/not_overridden.h"
#include "runtime/text/unicode.h"

namespace xelvantis {

std::string TCRJSONString::GetAsAnsiString() const {
  RaiseFunctionNotOverridden("TCRJSONString.GetAsAnsiString");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): descendants keep the text.
void TCRJSONString::SetAsAnsiString(std::string /*text*/) {
  RaiseProcedureNotOverridden("TCRJSONString.SetAsAnsiString");
}

std::u16string TCRJSONString::GetAsWideString() const {
  RaiseFunctionNotOverridden("TCRJSONString.GetAsWideString");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): descendants keep the text.
void TCRJSONString::SetAsWideString(std::u16string /*text*/) {
  RaiseProcedureNotOverridden("TCRJSONString.SetAsWideString");
}

void TCRJSONString::AssignPayload(const TCRJSONValue& source) {
  const auto& text = source.As<TCRJSONString>();
  if (StringType() == jsWideString) {
    SetAsWideString(text.GetAsWideString());
  } else {
    SetAsAnsiString(text.GetAsAnsiString());
  }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is that of every string kind.
void TCRJSONAnsiString::SetAsAnsiString(std::string text) {
  Store(text, text.size());
  SetSize(static_cast<int32_t>(text.size() + 1));
}

void TCRJSONAnsiString::Store(std::string_view text, size_t size) {
  Require(size <= UINT32_MAX - sizeof(uint32_t) - 1);
  char* data = nullptr;
  if (size > 0) {
    const auto length = static_cast<uint32_t>(size);
    char* stored = new char[sizeof length + size + 1];
    data = stored + sizeof length;
    std::memcpy(data - sizeof length, &length, sizeof length);
    const size_t kept = std::min(text.size(), size);
    std::memcpy(data, text.data(), kept);
    std::memset(data + kept, 0, size + 1 - kept);
  }
  Release();
  data_ = data;
  placed_text_ = false;
  digits_ = false;
  text_length_ = tlStored;
}

void TCRJSONAnsiString::WriteOut() {
  TTextBuffer buffer;
  Store(TextIn(buffer), Length());
}

void TCRJSONAnsiString::KeepLength(int32_t size) {
  if (text_length_ == tlStored || (!digits_ && !Data())) return;
  const size_t length = Length();
  if (static_cast<size_t>(size) == length && size >= 0) {
    text_length_ = tlSize;
  } else if (static_cast<size_t>(size) == length + 1 && size > 0) {
    text_length_ = tlSizeLess;
  } else {
    // A size that says nothing of the text, which keeps its length itself.
    TTextBuffer buffer;
    Store(TextIn(buffer), length);
  }
}

void TCRJSONValue::KeepTextLength(int32_t size) {
  // Only 8-bit strings have a text length.
  static_cast<TCRJSONAnsiString*>(this)->KeepLength(size);
}

std::string TCRJSONAnsiString::GetAsAnsiString() const {
  TTextBuffer buffer;
  return std::string(TextIn(buffer));
}

std::u16string TCRJSONAnsiString::GetAsWideString() const {
  TTextBuffer buffer;
  return ToUtf16(TextIn(buffer));
}

void TCRJSONAnsiString::SetAsWideString(std::u16string text) { SetAsAnsiString(ToUtf8(text)); }

void TCRJSONAnsiString::SetValueSize(int32_t size) {
  Require(size >= 0);
  TTextBuffer buffer;
  Store(TextIn(buffer), size);
  SetSize(size);
}

TCRJSONValuePtr TCRJSONAnsiString::CreateCopy(TCRJSONValue* parent, void* /*owner*/) const {
  TTextBuffer buffer;
  return std::make_unique<TCRJSONAnsiString>(parent, TextIn(buffer));
}

std::string TCRJSONWideString::GetAsAnsiString() const { return ToUtf8(text_); }

void TCRJSONWideString::SetAsAnsiString(std::string text) { SetAsWideString(ToUtf16(text)); }

void TCRJSONWideString::SetAsWideString(std::u16string text) {
  text_ = std::move(text);
  SetSize(static_cast<int32_t>(SizeOf(text_)));
}

void TCRJSONWideString::SetValueSize(int32_t size) {
  Require(size >= 0);
  text_.resize(size);
  SetSize(size);
}

TCRJSONValuePtr TCRJSONWideString::CreateCopy(TCRJSONValue* parent, void* /*owner*/) const {
  return std::make_unique<TCRJSONWideString>(parent, text_);
}

TCRJSONValuePtr TCRJSONNumber::CreateCopy(TCRJSONValue* parent, void* /*owner*/) const {
  TTextBuffer buffer;
  return std::make_unique<TCRJSONNumber>(parent, TextIn(buffer), NumberKind());
}

void TCRJSONNumber::AssignPayload(const TCRJSONValue& source) {
  const auto& number = source.As<TCRJSONNumber>();
  TTextBuffer buffer;
  SetValue(std::string(number.TextIn(buffer)));
  SetNumberKind(number.NumberKind());
}

void TCRJSONDecimal128::SetAsAnsiString(std::string text) {
  Encoding.reset();
  TCRJSONAnsiString::SetAsAnsiString(std::move(text));
}

TCRJSONValuePtr TCRJSONDecimal128::CreateCopy(TCRJSONValue* parent, void* /*owner*/) const {
  auto copy = std::make_unique<TCRJSONDecimal128>(parent, Text());
  copy->Encoding = Encoding;
  return copy;
}

void TCRJSONDecimal128::AssignPayload(const TCRJSONValue& source) {
  const auto& decimal = source.As<TCRJSONDecimal128>();
  SetValue(std::string(decimal.Text()));
  Encoding = decimal.Encoding;
}

TCRJSONStringPtr CreateJSONString(TCRJSONValue* parent, std::string_view text, bool wide) {
  if (wide) return std::make_unique<TCRJSONWideString>(parent, ToUtf16(text));
  return std::make_unique<TCRJSONAnsiString>(parent, text);
}

}  // namespace xelvantis
