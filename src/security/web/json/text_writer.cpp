#include "security/web/json/text_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "crypto/base64.h"
#include "runtime/numbers/parsing.h"
#include "runtime/time/date_time_text.h"
#include "security/web/json/text_utils.h"
#include "security/web/json/tree/composites.h"

namespace xelvantis {
// Room grows by this much at least, which it fills with zeros as it grows.
constexpr size_t kRoomStep = 4096;

void TJSONTextWriter::Reset() {
  TJSONStreamWriter::Reset();
  last_tag_ = jtNone;
  token_.clear();
  gathered_ = 0;
}

TBytes TJSONTextWriter::GetBytes() const {
  Stream().SetPosition(0);
  return Stream().ReadToEnd();
}

std::string TJSONTextWriter::GetText() const {
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&Stream())) {
    Stream().SetPosition(Stream().Size());
    return std::string(AsText(memory->Bytes()));
  }
  std::string text(Stream().Size(), '\0');
  Stream().SetPosition(0);
  Stream().ReadBuffer({reinterpret_cast<uint8_t*>(text.data()), text.size()});
  return text;
}

bool TJSONTextWriter::OverridesNothing() const {
  return typeid(*this) == typeid(TJSONTextWriter) || typeid(*this) == typeid(TJSONSealedTextWriter);
}

void TJSONTextWriter::MakeRoom(size_t size) {
  token_.resize(gathered_ + std::max(size, kRoomStep));
}

void TJSONTextWriter::PutBeyondRoom(std::string_view text) {
  // It goes on the end of what is gathered, with no zeros first.
  token_.resize(gathered_);
  token_ += text;
  gathered_ = token_.size();
}

void TJSONTextWriter::PutEscaped(std::string_view text) {
  while (!text.empty()) {
    const size_t run = PlainRun(text);
    Put(text.substr(0, run));
    text.remove_prefix(run);
    if (!text.empty()) gathered_ += WriteEscape(Room(kMaxEscapeSize), text);
  }
}

void TJSONTextWriter::AppendText(std::string_view text, bool escape) {
  if (escape) {
    PutEscaped(text);
  } else {
    Put(text);
  }
}

void TJSONTextWriter::WriteOut() {
  Stream().WriteBuffer({reinterpret_cast<const uint8_t*>(token_.data()), gathered_});
  gathered_ = 0;
}

void TJSONTextWriter::WriteGathered() {
  gathering_ = false;
  WriteOut();
}

void TJSONTextWriter::WriteToken(std::string_view text, TCRJSONTag tag) {
  BeginToken();
  Put(text);
  EndToken(tag);
}

void TJSONTextWriter::WriteBytes(TByteView bytes, bool escape) {
  BeginToken();
  AppendText(AsText(bytes), escape);
  EndToken(jtString);
}

void TJSONTextWriter::WriteRawWide(std::u16string_view text) { WriteToken(ToUtf8(text), jtString); }

void TJSONTextWriter::WriteQuoted(std::string_view text, bool escape) {
  BeginToken();
  Put('"');
  AppendText(text, escape);
  Put('"');
  EndToken(jtString);
}

void TJSONTextWriter::WriteMemberName(std::string_view name) {
  WriteComma();
  WriteKey(name);
}

void TJSONTextWriter::WriteKey(std::string_view key, TCRJSONTag tag) {
  WriteQuoted(key, /*escape=*/true);
  WriteToken(':', tag);
}

void TJSONTextWriter::Open(std::string_view key, TCRJSONTag tag) {
  WriteBeginObject(0);
  WriteKey(key, tag);
}

void TJSONTextWriter::WriteWrapped(std::string_view key, std::string_view text) {
  Open(key);
  WriteQuoted(text, /*escape=*/true);
  WriteEndObject();
}

void TJSONTextWriter::WriteMarker(std::string_view key, std::string_view raw) {
  Open(key);
  WriteRaw(raw, /*escape=*/false);
  WriteEndObject();
}

void TJSONTextWriter::WriteEndObject() {
  last_tag_ = jtObjectEnd;
  WriteToken('}', jtObjectEnd);
}

void TJSONTextWriter::WriteComma() {
  if (last_tag_ != jtObject && last_tag_ != jtArray) last_tag_ = jtComma;
}

void TJSONTextWriter::WriteOid(const TJSONOid& oid) {
  WriteToken(QuoteString(JSONBytesToHex(oid)), jtObjectId);
}

void TJSONTextWriter::WriteObjectId(const TJSONOid& oid) {
  WriteWrapped(json_keys::kOid, JSONBytesToHex(oid));
}

void TJSONTextWriter::WriteNumber(std::string_view text, TCRJSONTag /*kind*/) {
  CheckJSON(IsNumberText(text), json_messages::kInvalidNumber);
  BeginToken();
  if (TakeSign(text)) Put('-');
  while (text.size() > 1 && text[0] == '0' && IsDigit(text[1])) text.remove_prefix(1);
  Put(text);
  EndToken(jtString);
}

void TJSONTextWriter::WriteInt64(int64_t value, bool extended) {
  if (extended) {
    WriteWrapped(json_keys::kNumberLong, std::to_string(value));
  } else {
    WriteRaw(std::to_string(value), /*escape=*/false);
  }
}

void TJSONTextWriter::WriteDateTime(TDateTime value) {
  WriteWrapped(json_keys::kDate, FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value));
}

void TJSONTextWriter::WriteRegex(std::string_view pattern, std::string_view options) {
  Open(json_keys::kRegex);
  WriteQuoted(pattern, /*escape=*/true);
  WriteMemberName(json_keys::kOptions);
  WriteQuoted(options, /*escape=*/true);
  WriteEndObject();
}

void TJSONTextWriter::WriteTimestamp(const TCRJSONTimestamp& value) {
  // Both halves are unsigned 32-bit numbers, whatever the nodes that hold their bits say.
  const auto unsigned_text = [](const TCRJSONInt32* half) {
    return std::to_string(static_cast<uint32_t>(Present(half).Value));
  };
  Open(json_keys::kTimestamp);
  Open(json_keys::kTime);
  WriteRaw(unsigned_text(value.Time()), /*escape=*/false);
  WriteMemberName(json_keys::kIncrement);
  WriteRaw(unsigned_text(value.Increment()), /*escape=*/false);
  WriteEndObject();
  WriteEndObject();
}

void TJSONTextWriter::WriteBinary(TByteView bytes, uint8_t subtype) {
  Open(json_keys::kBinary);
  WriteQuoted(TBase64::Encode(bytes), /*escape=*/false);
  WriteMemberName(json_keys::kType);
  WriteQuoted(std::to_string(subtype), /*escape=*/false);
  WriteEndObject();
}

void TJSONTextWriter::WriteDouble(double value) {
  CheckJSON(std::isfinite(value), json_messages::kInvalidDouble);
  std::array<char, 32> digits{};
  char* end = std::to_chars(digits.begin(), digits.end(), value).ptr;
  // Without a point or an exponent, readers would take the value for an integer.
  if (std::string_view(digits.data(), end).find_first_not_of("-0123456789") ==
      std::string_view::npos) {
    end = std::copy_n(".0", 2, end);
  }
  WriteRaw(std::string_view(digits.data(), end), /*escape=*/false);
}

}  // namespace xelvantis
