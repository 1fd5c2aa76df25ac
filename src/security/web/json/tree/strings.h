#pragma once

#include <array>
#include <cstring>
#include <optional>

#include "security/web/bson/decimal128.h"
#include "security/web/json/tree/value.h"

namespace xelvantis {

enum TJSONStringType : uint8_t { jsAnsiString, jsWideString };

// Text that is held as UTF-8 or as UTF-16 and can be had as either. Storing text makes the size
// that of its units and a terminator.
class TCRJSONString : public TCRJSONValue {
 public:
  TJSONStringType StringType() const { return wide_ ? jsWideString : jsAnsiString; }

  std::string Value() const { return GetAsAnsiString(); }
  void SetValue(std::string text) { SetAsAnsiString(std::move(text)); }
  std::string AsString() const override { return Value(); }

  virtual std::string GetAsAnsiString() const;
  virtual void SetAsAnsiString(std::string text);
  virtual std::u16string GetAsWideString() const;
  virtual void SetAsWideString(std::u16string text);

  // Makes the text `size` units long, to be filled through GetValuePtr.
  virtual void SetValueSize(int32_t size) = 0;

 protected:
  TCRJSONString(TCRJSONTag tag, TCRJSONValue* parent, TJSONStringType string_type, size_t size)
      : TCRJSONValue(tag, parent, static_cast<int32_t>(size)) {
    wide_ = string_type == jsWideString;
  }

  void AssignPayload(const TCRJSONValue& source) override;

  // A number's kind, kept here where it takes no room of its own.
  TCRJSONTag number_kind_ = jtInt32;
};

using TCRJSONStringPtr = std::unique_ptr<TCRJSONString>;

// Text that an arena placed beside its node: `Data` holds `Size` bytes and a terminator, and lasts
// as long as the node.
struct TJSONPlacedText {
  char* Data;
  size_t Size;
  uint8_t Shift;  // of the block
};

// A number's text of up to 20 characters, a minus, digits and at most one point, with at most 18
// digits whose value is below 2^58, held in 8 bytes: the value, whether the minus leads, and where
// the point is (1 + its index, or 0 for none). The text's length, which tells how many digits
// the value has (leading zeros too), is that of the node's.
struct TJSONDigits {
  uint64_t Bits;
  size_t Length;

  static constexpr size_t kLongest = 20;

  // Nothing for a text of another form.
  static std::optional<TJSONDigits> Of(std::string_view text) {
    if (text.empty() || text.size() > kLongest) return std::nullopt;
    const bool minus = text[0] == '-';
    uint64_t value = 0;
    uint64_t point = 0;
    size_t digits = 0;
    for (size_t i = minus ? 1 : 0; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned>(static_cast<uint8_t>(text[i])) - '0';
      if (digit < 10) {
        value = value * 10 + digit;  // 20 digits at most, which 64 bits hold
        ++digits;
      } else if (text[i] == '.' && point == 0) {
        point = i + 1;
      } else {
        return std::nullopt;
      }
    }
    return From(value, digits, minus, point, text.size());
  }
  // The same of a text of `length` characters, with `digits` digits of this `value` (right for
  // 18 or fewer), a leading minus or not, and its point where `point` says.
  static std::optional<TJSONDigits> From(uint64_t value, size_t digits, bool minus, size_t point,
                                         size_t length) {
    if (digits == 0 || digits > 18 || value >= (uint64_t{1} << 58) || length > kLongest) {
      return std::nullopt;
    }
    return TJSONDigits{value << 6 | uint64_t{minus} << 5 | point, length};
  }

  // The text of `length` characters that `bits` hold, written into `out`.
  static std::string_view Text(uint64_t bits, size_t length, char* out) {
    uint64_t value = bits >> 6;
    const size_t point = bits & 31;
    const size_t first = (bits & 32) != 0 ? 1 : 0;
    for (size_t i = length; i-- > first;) {
      if (i + 1 == point) {
        out[i] = '.';
      } else {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
      }
    }
    if (first != 0) out[0] = '-';
    return {out, length};
  }
};

// Text that an arena placed for nodes to share, in a block of 2^Shift bytes; see
// TJSONNodeArena::Share.
struct TJSONSharedText {
  const char* Data;
  size_t Size;
  uint8_t Shift;
};

class TCRJSONAnsiString : public TCRJSONString {
 public:
  explicit TCRJSONAnsiString(TCRJSONValue* parent = nullptr, std::string_view text = {})
      : TCRJSONAnsiString(jtString, parent, text) {}
  TCRJSONAnsiString(TCRJSONValue* parent, TJSONPlacedText text)
      : TCRJSONAnsiString(jtString, parent, text) {}
  ~TCRJSONAnsiString() override { Release(); }

  // Room for a text that the node holds in another form, as digits.
  using TTextBuffer = std::array<char, TJSONDigits::kLongest>;

  // The text. A number held as digits is written out as text for it, once: TextIn gives it without
  // that.
  std::string_view Text() const {
    if (digits_) [[unlikely]] {
      const_cast<TCRJSONAnsiString*>(this)->WriteOut();
    }
    const char* data = Data();
    return data ? std::string_view(data, Length()) : std::string_view();
  }
  // The text, in `buffer` where it is held as digits; it lasts while both do and the node is
  // unchanged.
  std::string_view TextIn(TTextBuffer& buffer) const {
    if (digits_) return TJSONDigits::Text(digits_bits_, Length(), buffer.data());
    const char* data = Data();
    return data ? std::string_view(data, Length()) : std::string_view();
  }

  // The digits of a number that holds them rather than its text.
  std::optional<TJSONDigits> HeldDigits() const {
    if (!digits_) return std::nullopt;
    return TJSONDigits{digits_bits_, Length()};
  }

  std::string GetAsAnsiString() const override;
  void SetAsAnsiString(std::string text) override;
  std::u16string GetAsWideString() const override;
  void SetAsWideString(std::u16string text) override;
  void SetValueSize(int32_t size) override;
  void* GetValuePtr() override {
    if (digits_) WriteOut();
    return Data() && Length() > 0 ? const_cast<char*>(Data()) : nullptr;
  }

  // Where an arena places the text of a node of this class: in the node's own allocation, from
  // the place of the pointer that it then does not need on.
  static constexpr size_t kPlacedTextAt = 3 * sizeof(void*);

 protected:
  TCRJSONAnsiString(TCRJSONTag tag, TCRJSONValue* parent, std::string_view text)
      : TCRJSONString(tag, parent, jsAnsiString, text.size() + 1) {
    Store(text, text.size());
  }
  TCRJSONAnsiString(TCRJSONTag tag, TCRJSONValue* parent, TJSONPlacedText text)
      : TCRJSONString(tag, parent, jsAnsiString, text.Size + 1) {
    Require(text.Size < INT32_MAX && text.Data == reinterpret_cast<char*>(this) + kPlacedTextAt);
    placed_text_ = true;
    text_length_ = tlSizeLess;
  }
  TCRJSONAnsiString(TCRJSONTag tag, TCRJSONValue* parent, TJSONDigits digits)
      : TCRJSONString(tag, parent, jsAnsiString, digits.Length + 1) {
    digits_bits_ = digits.Bits;
    digits_ = true;
    text_length_ = tlSizeLess;
  }
  // A number's text, held as digits where it has their form.
  struct TNumberText {
    std::string_view Text;
  };
  TCRJSONAnsiString(TCRJSONTag tag, TCRJSONValue* parent, TNumberText text)
      : TCRJSONString(tag, parent, jsAnsiString, text.Text.size() + 1) {
    if (const auto digits = TJSONDigits::Of(text.Text)) {
      digits_bits_ = digits->Bits;
      digits_ = true;
      text_length_ = tlSizeLess;
    } else {
      Store(text.Text, text.Text.size());
    }
  }

  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;

 private:
  friend class TCRJSONValue;

  size_t Length() const {
    switch (text_length_) {
      case tlSize: return static_cast<uint32_t>(Size());
      case tlSizeLess: return static_cast<uint32_t>(Size() - 1);
      default: {
        uint32_t length = 0;
        std::memcpy(&length, data_ - sizeof length, sizeof length);
        return length;
      }
    }
  }
  // Holds the first `size` bytes of `text`, followed by zeros up to `size` bytes, on the heap.
  void Store(std::string_view text, size_t size);
  // Before the size becomes `size`.
  void KeepLength(int32_t size);
  void Release() {
    if (!placed_text_ && !digits_ && data_) delete[](data_ - sizeof(uint32_t));
  }
  // Holds the text that the digits give on the heap instead, for a caller that needs its bytes.
  void WriteOut();

  // The text and a terminator, or null for no text: unless the node's arena placed it.
  const char* Data() const {
    return placed_text_ ? reinterpret_cast<const char*>(this) + kPlacedTextAt : data_;
  }

  union {
    // The text on the heap, after its length; or null for no text. A text that the arena placed
    // starts here instead.
    char* data_ = nullptr;
    uint64_t digits_bits_;  // while digits_ is set
  };
};

static_assert(sizeof(TCRJSONString) == TCRJSONAnsiString::kPlacedTextAt &&
              sizeof(TCRJSONAnsiString) == TCRJSONAnsiString::kPlacedTextAt + sizeof(char*));

class TCRJSONWideString : public TCRJSONString {
 public:
  explicit TCRJSONWideString(TCRJSONValue* parent = nullptr, std::u16string text = {})
      : TCRJSONString(jtString, parent, jsWideString, SizeOf(text)), text_(std::move(text)) {}

  std::string GetAsAnsiString() const override;
  void SetAsAnsiString(std::string text) override;
  std::u16string GetAsWideString() const override { return text_; }
  void SetAsWideString(std::u16string text) override;
  void SetValueSize(int32_t size) override;
  void* GetValuePtr() override { return text_.empty() ? nullptr : text_.data(); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;

 private:
  static size_t SizeOf(std::u16string_view text) { return (text.size() + 1) * sizeof(char16_t); }

  std::u16string text_;
};

// A number kept as its text, so that no digit is lost.
class TCRJSONNumber : public TCRJSONAnsiString {
 public:
  explicit TCRJSONNumber(TCRJSONValue* parent = nullptr, std::string_view text = "0",
                         TCRJSONTag kind = jtInt32)
      : TCRJSONAnsiString(jtNumber, parent, TNumberText{text}) {
    number_kind_ = kind;
  }
  TCRJSONNumber(TCRJSONValue* parent, TJSONDigits digits, TCRJSONTag kind)
      : TCRJSONAnsiString(jtNumber, parent, digits) {
    number_kind_ = kind;
  }
  TCRJSONNumber(TCRJSONValue* parent, TJSONPlacedText text, TCRJSONTag kind)
      : TCRJSONAnsiString(jtNumber, parent, text) {
    number_kind_ = kind;
  }

  // jtInt32, jtInt64 or jtDouble: its type in BSON, unless the text needs a wider one.
  TCRJSONTag NumberKind() const { return number_kind_; }
  void SetNumberKind(TCRJSONTag kind) { number_kind_ = kind; }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
};

// A 128-bit decimal kept as its text.
class TCRJSONDecimal128 : public TCRJSONAnsiString {
 public:
  explicit TCRJSONDecimal128(TCRJSONValue* parent = nullptr, std::string_view text = "0")
      : TCRJSONAnsiString(jtDecimal128, parent, text) {}

  // Setting the text forgets the bytes it was read from.
  void SetAsAnsiString(std::string text) override;

  // The 16 bytes it was read from, if it was. BSON gets them back while the text is still theirs:
  // they hold what the text does not, a NaN's sign and payload and a significand beyond 34 digits.
  std::optional<TBinaryDecimal128> Encoding;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  void AssignPayload(const TCRJSONValue& source) override;
};

// A string node of either width.
TCRJSONStringPtr CreateJSONString(TCRJSONValue* parent, std::string_view text, bool wide);

}  // namespace xelvantis
