#include "security/web/json/tree/strings.h"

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
  if (string_type_ == jsWideString) {
    SetAsWideString(text.GetAsWideString());
  } else {
    SetAsAnsiString(text.GetAsAnsiString());
  }
}

void TCRJSONAnsiString::SetAsAnsiString(std::string text) {
  text_ = std::move(text);
  SetSize(static_cast<int32_t>(text_.size() + 1));
}

std::u16string TCRJSONAnsiString::GetAsWideString() const { return ToUtf16(text_); }

void TCRJSONAnsiString::SetAsWideString(std::u16string text) { SetAsAnsiString(ToUtf8(text)); }

void TCRJSONAnsiString::SetValueSize(int32_t size) {
  Require(size >= 0);
  text_.resize(size);
  SetSize(size);
}

TCRJSONValuePtr TCRJSONAnsiString::CreateCopy(TCRJSONValue* parent, void* /*owner*/) const {
  return std::make_unique<TCRJSONAnsiString>(parent, text_);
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
  return std::make_unique<TCRJSONNumber>(parent, Text(), NumberKind);
}

void TCRJSONNumber::AssignPayload(const TCRJSONValue& source) {
  const auto& number = source.As<TCRJSONNumber>();
  SetValue(number.Text());
  NumberKind = number.NumberKind;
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
  SetValue(decimal.Text());
  Encoding = decimal.Encoding;
}

TCRJSONStringPtr CreateJSONString(TCRJSONValue* parent, std::string text, bool wide) {
  if (wide) return std::make_unique<TCRJSONWideString>(parent, ToUtf16(text));
  return std::make_unique<TCRJSONAnsiString>(parent, std::move(text));
}

}  // namespace xelvantis
