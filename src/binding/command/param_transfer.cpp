#include "binding/command/param_transfer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "binding/array/xvc_array.h"
#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/conversions.h"
#include "binding/client/library/oo_api.h"
#include "binding/command/gds_command.h"
#include "binding/messages.h"
#include "binding/values/timestamp_tz.h"
#include "binding/values/xvc_blob.h"
#include "foundation/timestamp/timestamp_text.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// The first layout's length is a signed 16-bit number, and no server has longer strings.
constexpr size_t kMaxTextLength = INT16_MAX;
constexpr size_t kNumberTextLength = 1024;
constexpr size_t kGuidSize = 16;
constexpr int kInt64Digits = 19;

// How a value of fixed width travels, for writing one and for receiving the server's: its SQL type,
// length and scale.
struct TFixedSlot {
  TDataType DataType;
  int SqlType;
  size_t Length;
  int Scale = 0;
};

constexpr TFixedSlot kFixedSlots[] = {
    {dtInt8, kSqlShort, sizeof(int16_t)},
    {dtUInt8, kSqlShort, sizeof(int16_t)},
    {dtInt16, kSqlShort, sizeof(int16_t)},
    {dtInt32, kSqlLong, sizeof(int32_t)},
    {dtUInt16, kSqlLong, sizeof(int32_t)},
    {dtInt64, kSqlInt64, sizeof(int64_t)},
    {dtUInt32, kSqlInt64, sizeof(int64_t)},
    {dtUInt64, kSqlInt64, sizeof(int64_t)},
    {dtSingle, kSqlFloat, sizeof(float)},
    {dtDouble, kSqlDouble, sizeof(double)},
    {dtMoney, kSqlInt64, sizeof(int64_t), -TCurrency::kPlaces},
    {dtCurrency, kSqlInt64, sizeof(int64_t), -TCurrency::kPlaces},
    {dtTime, kSqlTime, sizeof(ISC_TIME)},
    {dtDate, kSqlDate, sizeof(ISC_DATE)},
    {dtDateTime, kSqlTimeStamp, sizeof(ISC_TIMESTAMP)},
    {dtSQLTimeStamp, kSqlTimeStamp, sizeof(ISC_TIMESTAMP)},
};

// Every type of a fixed slot lies between these two.
constexpr TDataType kFirstFixedType = dtInt8;
constexpr TDataType kLastFixedType = dtSQLTimeStamp;

// The slot of each type from the first to the last fixed one, or null. Every value passes through
// here, so that it costs no walk over the slots.
constexpr auto kFixedSlotOfType = [] {
  std::array<const TFixedSlot*, kLastFixedType - kFirstFixedType + 1> slots{};
  for (const TFixedSlot& slot : kFixedSlots) slots[slot.DataType - kFirstFixedType] = &slot;
  return slots;
}();

// The slot of `type`, or null for a type of its own way. Dialect 1 has no DATE, so a date travels
// as a timestamp there.
constexpr const TFixedSlot* FixedSlotOf(TDataType type, int dialect) {
  if (type == dtDate && dialect != 3) type = dtDateTime;
  if (type < kFirstFixedType || type > kLastFixedType) return nullptr;
  return kFixedSlotOfType[type - kFirstFixedType];
}

// Empty text stands for null in a column that is a number, a date, a time or a boolean.
bool TakesEmptyTextAsNull(int db_type) {
  return (db_type >= xvcBoolean && db_type <= xvcTimeStamp) ||
         (db_type >= xvcInt128 && db_type <= xvcDecFloat34);
}

// Timestamps and text go field by field, so that no fraction of a second is lost in a double.
ISC_TIMESTAMP ToClientTimeStamp(const Variant& value) {
  if (VarIsSQLTimeStamp(value)) return EncodeTimeStamp(VarToSQLTimeStamp(value));
  if (VarIsSQLTimeStampOffset(value)) return EncodeTimeStamp(VarToSQLTimeStampOffset(value));
  if (value.IsString()) return EncodeTimeStamp(StrToSQLTimeStamp(value.AsString()));
  return EncodeTimeStamp(value.AsDateTime());
}

int64_t ToSmallInteger(const Variant& value) {
  return value.VarType() == varBoolean ? value.AsBoolean() : value.AsInt64();
}

// The bytes of a GUID go in the order of its digits.
std::string GuidText(std::string_view bytes) {
  std::string text = ToHex(AsBytes(bytes));
  for (const size_t position : {20, 16, 12, 8}) text.insert(position, 1, '-');
  return '{' + text + '}';
}

}  // namespace

TParamTransfer::TParamTransfer(TGDSCommand& command, TXVCParamDesc& param, TParamItem& item,
                               TSQLVARAccessor& entry)
    : command_(command),
      connection_(command.Connection()),
      param_(param),
      item_(item),
      entry_(entry) {}

TParamTransfer::TParamTransfer(TGDSCommand& command, TGDSConnection& connection,
                               TXVCParamDesc& param, int position, TParamItem& item,
                               TSQLVARAccessor& entry)
    : command_(command),
      connection_(connection),
      param_(param),
      item_(item),
      entry_(entry),
      position_(position) {}

// The buffer has room for what the entry's DataSize then reads back: its length, which it holds
// in 16 bits, and the length word of VARYING. One copy, called from each writer: inlined into
// them all, it made the code that a select runs longer and the select slower.
uint8_t* TParamTransfer::Label(int sql_type, size_t length, int scale, int sub_type) {
  const size_t size =
      static_cast<uint16_t>(length) + (sql_type == kSqlVarying ? sizeof(uint16_t) : 0);
  uint8_t* data = item_.AllocBuffer(size);
  entry_.Label(sql_type | kSqlNullable, static_cast<int>(length), scale, sub_type, data,
               &item_.Indicator);
  return data;
}

template <class T>
void TParamTransfer::Put(int sql_type, const T& value, int scale) {
  Store(Label(sql_type, sizeof value, scale), value);
}

void TParamTransfer::RaiseOutOfRange() const {
  throw ERangeError(Format(SParamValueOutOfRange, param_.GetName()));
}

// A sub-type other than boolean says that the column is an integer used as one.
int TParamTransfer::BooleanSqlType() const {
  const int type = connection_.BooleanSqlType();
  const TDataType sub_type = param_.GetSubDataType();
  const bool is_integer = sub_type != dtBoolean && sub_type != dtUnknown;
  return type == kSqlFirebirdBoolean && is_integer ? kSqlShort : type;
}

bool TParamTransfer::IsNullInput(int row) const {
  if (param_.GetItemNull(row)) return true;
  const Variant& value = param_.GetItemValue(row);
  if (!value.IsString()) return value.IsEmptyOrNull();
  return TakesEmptyTextAsNull(param_.DBType) &&
         (value.VarType() == varString ? value.Text().empty() : value.WideText().empty());
}

void TParamTransfer::WriteVariantValue(int row) {
  const Variant& value = param_.GetItemValue(row);
  if (IsNullInput(row)) return WriteNull();
  item_.Indicator = kIndicatorNotNull;
  if (param_.GetTZKind() != dtUnknown) return WriteZoned(value);
  if (param_.IsGuid() && value.IsString()) return WriteGuid(value);
  WriteByDataType(value);
}

void TParamTransfer::WriteNull() {
  item_.Indicator = kIndicatorNull;
  Label(kSqlText, 0);
}

// Does what WriteParamValue does with the variant that the row stands for. A packed parameter has
// a plain type, neither zoned nor a GUID.
void TParamTransfer::WritePackedValue(const TPackedValues& rows, int row) {
  const TByteView item = rows.Item(row);
  const bool is_text = rows.DataType() == dtString;
  if (rows.IsNull(row) || (is_text && item.empty() && TakesEmptyTextAsNull(param_.DBType))) {
    return WriteNull();
  }
  item_.Indicator = kIndicatorNotNull;
  switch (rows.DataType()) {
    case dtString: return WriteText(AsText(item));
    case dtBytes: return WriteBytes(item, kCharsetOctets);
    case dtInt64: return Put(kSqlInt64, Load<int64_t>(item.data()));
    case dtDouble: return WriteDouble(Load<double>(item.data()));
    case dtBoolean: return WriteBoolean(item[0] != 0);
    case dtDate:
    case dtTime: return WriteDateTime(EncodeTimeStamp(Load<TDateTime>(item.data())));
    case dtSQLTimeStamp: return WriteDateTime(EncodeTimeStamp(Load<TSQLTimeStamp>(item.data())));
    default: throw Exception(SUnknownDataType);
  }
}

void TParamTransfer::WriteByDataType(const Variant& value) {
  if (const TFixedSlot* slot = FixedSlotOf(param_.GetDataType(), connection_.SQLDialect())) {
    return WriteFixed(slot->SqlType, slot->Scale, value);
  }
  switch (param_.GetDataType()) {
    case dtUnknown: throw Exception(Format(SUnknownParamDataType, param_.GetName()));
    case dtString:
    case dtFixedString:
    case dtWideString:
    case dtFixedWideString: return WriteText(value);
    case dtBytes:
    case dtVarBytes:
      if (value.VarType() != varByteArray) throw Exception(SUnknownValueType);
      return WriteBytes(value.Bytes(), kCharsetOctets);
    case dtGuid: return WriteGuid(value);
    case dtDecimal:
      if (!WriteDecimalAsText([&] { return BcdToStr(value.AsBcd()); })) {
        WriteDecimal(value.AsBcd());
      }
      return;
    case dtBoolean: return WriteBoolean(value.AsBoolean());
    case dtBlob:
    case dtTextBlob:
    case dtWideTextBlob: return WriteBlob(value);
    case dtArray: return WriteArray(value);
    default: throw Exception(SUnknownDataType);
  }
}

// A scaled INT64 holds money; a narrower integer is checked for range.
void TParamTransfer::WriteFixed(int sql_type, int scale, const Variant& value) {
  switch (sql_type) {
    case kSqlShort: return WriteInteger<int16_t>(kSqlShort, ToSmallInteger(value));
    case kSqlLong: return WriteInteger<int32_t>(kSqlLong, value.AsInt64());
    case kSqlInt64:
      if (scale != 0) return Put(kSqlInt64, value.AsCurrency().Scaled, scale);
      return Put(kSqlInt64, value.AsInt64());
    case kSqlFloat: return WriteSingle(value.AsDouble());
    case kSqlDouble: return WriteDouble(value.AsDouble());
    default: break;
  }
  // A moment with its offset keeps its instant in a column that holds a zone; any other column
  // takes its clock time as it stands.
  const bool is_zoned = param_.DBType == xvcTimeStampTZ || param_.DBType == xvcTimeStampTZEx;
  if (is_zoned && VarIsSQLTimeStampOffset(value))
    return WriteMoment(VarToSQLTimeStampOffset(value));
  WriteDateTime(ToClientTimeStamp(value));
}

template <class T>
void TParamTransfer::WriteInteger(int sql_type, int64_t value) {
  if (!std::in_range<T>(value)) RaiseOutOfRange();
  Put(sql_type, static_cast<T>(value));
}

// The server turns a NaN, and a number that it scales to 2^63 exactly, into the lowest integer when
// the input is an exact number. Other numbers beyond the range it refuses by itself.
void TParamTransfer::CheckExactNumber(double value) {
  const std::optional<int> scale = ScaleToInt64Limit(value);
  if (!scale && !std::isnan(value)) return;
  const TSQLVARAccessor* described = DescribedInput();
  if (!described || !IsIntegerSqlType(described->SqlType())) return;
  if (std::isnan(value) || scale == -described->SqlScale()) throw Exception(SInvalidParamValue);
}

void TParamTransfer::WriteDouble(double value) {
  if (WriteDecimalAsText([value] { return FloatToStr(value); })) return;
  CheckExactNumber(value);
  Put(kSqlDouble, value);
}

void TParamTransfer::WriteBoolean(bool value) {
  if (const int type = BooleanSqlType(); type != kSqlFirebirdBoolean) {
    return Put<int16_t>(type, value);
  }
  Put<uint8_t>(kSqlFirebirdBoolean, value);
}

void TParamTransfer::WriteSingle(double value) {
  const auto single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) RaiseOutOfRange();
  CheckExactNumber(single);
  Put(kSqlFloat, single);
}

void TParamTransfer::WriteBytes(TByteView bytes, int charset_id) {
  if (bytes.size() <= kMaxTextLength) {
    if (charset_id == kCharsetOctets) CheckBytesSendable(AsText(bytes));
    CopyBytes(bytes, Label(kSqlText, bytes.size(), 0, charset_id));
  } else if (param_.DBType == xvcBlob || param_.DBType == xvcText) {
    WriteBlob(ToBytes(bytes));
  } else {
    throw Exception(Format(SParamValueTooLong, param_.GetName(), kMaxTextLength));
  }
}

void TParamTransfer::WriteText(const Variant& value) {
  if (value.VarType() != varString) return WriteText(std::string_view(value.AsString()));
  WriteText(std::string_view(value.Text()));
}

// Text is in the connection's character set. On a UTF8 connection its entry names that set, which
// spares the server a conversion; on any other it names none, which the server takes to mean the
// connection's. A connection that names no set writes each parameter in the set that the server
// describes for it, and says so.
void TParamTransfer::WriteText(std::string_view text) {
  const int column_charset_id = ColumnCharset();
  connection_.CheckSendable(text, column_charset_id);
  int charset_id = kCharsetNone;
  if (const TCharsetCodec* codec = TextCodec(column_charset_id, charset_id)) {
    std::string encoded;
    codec->EncodeAll(text, encoded, SParameterHolder, param_.GetName());
    return WriteBytes(AsBytes(encoded), charset_id);
  }
  const bool is_utf8 = connection_.CharsetId() == kCharsetFirebirdUtf8;
  WriteBytes(AsBytes(text), is_utf8 ? kCharsetFirebirdUtf8 : kCharsetNone);
}

// Bytes go as they are, but the server reads them in the set of the text column or BLOB they are
// for, and where that is UNICODE_FSS it cuts a character beyond U+FFFF to 16 bits. Such bytes are
// refused whole, as such text is.
void TParamTransfer::CheckBytesSendable(std::string_view bytes) {
  const bool may_go_as_fss = connection_.CharsetId() == kCharsetUnicodeFss || IsInColumnCharset();
  if (may_go_as_fss && TGDSConnection::HoldsBeyondFss(bytes) && IsForText()) {
    connection_.CheckSendable(bytes, ColumnCharset());
  }
}

// The statement keeps its description while its rows are written.
const TSQLVARAccessor* TParamTransfer::DescribedInput() {
  if (described_asked_) return described_;
  described_ = command_.DescribedInput(position_);
  described_asked_ = true;
  return described_;
}

bool TParamTransfer::IsForText() {
  const TSQLVARAccessor* described = DescribedInput();
  if (!described) return false;
  const int type = described->SqlType();
  if (IsTextSqlType(type)) return described->CharsetID() != kCharsetOctets;
  return IsBlobSqlType(type) && described->SqlSubType() == kSubTypeTextBlob;
}

bool TParamTransfer::IsInColumnCharset() const {
  return connection_.CharsetId() == kCharsetNone && !connection_.UseUnicode();
}

int TParamTransfer::ColumnCharset() {
  if (!IsInColumnCharset()) return kCharsetNone;
  const TSQLVARAccessor* described = DescribedInput();
  if (!described) return kCharsetNone;
  // A blob's character set lies where other types have their scale.
  const int type = described->SqlType();
  return IsTextSqlType(type) ? described->CharsetID()
         : IsBlobSqlType(type) && described->SqlSubType() == kSubTypeTextBlob
             ? described->SqlScale()
             : kCharsetNone;
}

const TCharsetCodec* TParamTransfer::TextCodec(int column_charset_id, int& charset_id) {
  if (!IsInColumnCharset()) return connection_.TextCodec();
  const TCharsetCodec* codec = connection_.CodecOf(column_charset_id);
  if (codec) charset_id = column_charset_id;
  return codec;
}

void TParamTransfer::WriteGuid(const Variant& value) {
  const std::string text = value.AsString();
  std::string digits = text.starts_with('{') ? text.substr(1, kGuidTextLength - 2) : text;
  std::erase(digits, '-');
  const std::optional<TBytes> bytes = TryFromHex(digits);
  if (!bytes || bytes->size() != kGuidSize) throw EConvertError(Format(SInvalidGuid, text));
  WriteBytes(*bytes, kCharsetOctets);
}

void TParamTransfer::WriteDecimal(const TDecimalRecord& value) {
  if (value.Precision >= kInt64Digits && connection_.IsFirebirdServerAtLeast(4)) {
    return WriteBytes(AsBytes(BcdToStr(value)), kCharsetNone);
  }
  for (const int places : {value.Places(), BcdActualScale(value)}) {
    if (const std::optional<int64_t> scaled = TryBcdToInt64(value, places)) {
      return Put(kSqlInt64, *scaled, -places);
    }
  }
  RaiseOutOfRange();
}

// INT128 and DECFLOAT values are made by the client library, from the text that `to_text` gives.
template <class TextOf>
bool TParamTransfer::WriteDecimalAsText(TextOf to_text) {
  const int db_type = param_.DBType;
  if (db_type < xvcInt128 || db_type > xvcDecFloat34) return false;
  const std::string text = to_text();
  const TOOApi& api = connection_.GDS().OOApi();
  if (db_type == xvcInt128) {
    api.StrToInt128(-param_.GetScale(), text, Label(kSqlInt128, 16, -param_.GetScale()));
  } else if (db_type == xvcDecFloat16) {
    api.StrToDecFloat(kSqlDec16, text, Label(kSqlDec16, 8));
  } else {
    api.StrToDecFloat(kSqlDec34, text, Label(kSqlDec34, 16));
  }
  return true;
}

void TParamTransfer::WriteDateTime(const ISC_TIMESTAMP& stamp) {
  const TFixedSlot* slot = FixedSlotOf(param_.GetDataType(), connection_.SQLDialect());
  const int sql_type = slot ? slot->SqlType : kSqlTimeStamp;
  if (sql_type == kSqlTime) return Put(kSqlTime, stamp.timestamp_time);
  if (sql_type == kSqlDate) return Put(kSqlDate, stamp.timestamp_date);
  Put(kSqlTimeStamp, stamp);
}

void TParamTransfer::WriteZoned(const Variant& value) {
  const auto write = [this](const TXVCTimeStampTZ& zoned) {
    CopyBytes(zoned.Value(), Label(TimeZoneSqlType(zoned.DataType()), zoned.ValueSize()));
  };
  if (value.VarType() == varObject) {
    return write(TXVCTimeStampTZ::From(TSharedObject::FromVariant(value)));
  }
  TXVCTimeStampTZ zoned(&connection_, param_.GetTZKind());
  zoned.SetAsDateTime(DecodeTimeStamp(ToClientTimeStamp(value)));
  write(zoned);
}

// As text with its offset, which the server reads into the column's type itself: that needs no
// time zones of the client library.
void TParamTransfer::WriteMoment(const TSQLTimeStampOffset& moment) {
  const int offset = SQLTimeStampOffsetMinutes(moment);
  constexpr unsigned kMicrosecondsPerFraction = 100;  // The server keeps ten-thousandths.
  const std::string text = Format(
      "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.4d %s%.2d:%.2d", moment.Year, moment.Month, moment.Day,
      moment.Hour, moment.Minute, moment.Second, moment.Fractions / kMicrosecondsPerFraction,
      offset < 0 ? "-" : "+", std::abs(offset) / 60, std::abs(offset) % 60);
  WriteBytes(AsBytes(text), kCharsetNone);
}

void TParamTransfer::WriteBlob(const Variant& value) {
  TSharedObject* object =
      value.VarType() == varObject ? TSharedObject::FromVariant(value) : nullptr;
  Ref<TXVCBlob> blob(dynamic_cast<TXVCBlob*>(object));
  if (blob) {
    // What lies on a server is read from where it came from, before the blob moves here.
    blob->SetCached(true);
    if (blob->NeedsRead()) blob->ReadBlob();
    blob->FreeServerHandle();
  } else {
    blob = MakeRef<TXVCBlob>();
    auto* source = dynamic_cast<TBlob*>(object);
    if (object && !source) throw Exception(SUnknownValueType);
    source ? blob->Assign(*source) : blob->SetAsBytes(value.AsBytes());
  }
  const bool is_text = param_.GetDataType() == dtTextBlob || param_.GetDataType() == dtWideTextBlob;
  if (!is_text && !blob->IsUnicode()) CheckBytesSendable(blob->AsString());
  const int column_charset_id = is_text ? ColumnCharset() : kCharsetNone;
  // A blob held as UTF-16 is checked against the connection's set as it is written; its text is
  // made here only for a column whose set is the stricter one.
  if (is_text && (!blob->IsUnicode() || column_charset_id == kCharsetUnicodeFss)) {
    connection_.CheckSendable(blob->AsString(), column_charset_id);
  }
  int charset_id = kCharsetNone;
  const TCharsetCodec* codec = is_text ? TextCodec(column_charset_id, charset_id) : nullptr;
  if (codec && !blob->IsUnicode()) {
    // The blob would say only that a blob was refused.
    std::string encoded;
    codec->EncodeAll(blob->AsString(), encoded, SParameterHolder, param_.GetName());
  }
  blob->SetTextCodec(codec);
  blob->SetConnection(&connection_);
  blob->SetTransaction(&command_.Transaction());
  blob->SetStreamed(command_.StreamedBlobs);
  blob->WriteBlob();
  Store(Label(kSqlBlob, sizeof(ISC_QUAD), 0, blob->SubType()), blob->GetID());
}

void TParamTransfer::WriteArray(const Variant& value) {
  TSharedObject* object =
      value.VarType() == varObject ? TSharedObject::FromVariant(value) : nullptr;
  auto* array = dynamic_cast<TCustomXVCArray*>(object);
  if (!array) throw Exception(SUnknownValueType);
  const ISC_QUAD id = array->WriteForStatement(&connection_, &command_.Transaction());
  Store(Label(kSqlArray, sizeof id, array->ItemScale()), id);
  if (array->GetIsNull()) item_.Indicator = kIndicatorNull;
}

void TParamTransfer::LabelAs(const TSQLVARAccessor& described) {
  Label(described.SqlType(), described.SqlLen(), described.SqlScale(), described.SqlSubType());
}

void TParamTransfer::PrepareOutput(const TSQLVARAccessor& described) {
  item_.Indicator = kIndicatorNull;
  const auto label = [this](int sql_type, size_t length, int scale = 0) {
    Label(sql_type, length, scale);
  };
  if (const TDataType kind = param_.GetTZKind(); kind != dtUnknown) {
    return label(TimeZoneSqlType(kind),
                 IsZonedTimeOfDay(kind) ? sizeof(ISC_TIME_TZ) : sizeof(ISC_TIMESTAMP_TZ));
  }
  if (const TFixedSlot* slot = FixedSlotOf(param_.GetDataType(), connection_.SQLDialect())) {
    return label(slot->SqlType, slot->Length, slot->Scale);
  }
  switch (param_.GetDataType()) {
    case dtUnknown: throw Exception(Format(SUnknownParamDataType, param_.GetName()));
    case dtString:
    case dtFixedString:
    case dtWideString:
    case dtFixedWideString:
    case dtBytes:
    case dtVarBytes:
    case dtGuid:
      if (IsTextSqlType(described.SqlType())) return LabelAs(described);
      return label(kSqlVarying,
                   IsBlobSqlType(described.SqlType()) ? kMaxTextLength - 2 : kNumberTextLength);
    case dtDecimal: return PrepareDecimalOutput(described);
    case dtBoolean: return label(BooleanSqlType(), BooleanSqlType() == kSqlFirebirdBoolean ? 1 : 2);
    case dtBlob:
    case dtTextBlob:
    case dtWideTextBlob:
      return IsBlobSqlType(described.SqlType()) ? LabelAs(described)
                                                : label(kSqlBlob, sizeof(ISC_QUAD));
    case dtArray: return label(kSqlArray, sizeof(ISC_QUAD));
    default: throw Exception(SUnknownDataType);
  }
}

void TParamTransfer::PrepareDecimalOutput(const TSQLVARAccessor& described) {
  if (IsWideNumberSqlType(described.SqlType())) return LabelAs(described);
  if (param_.GetScale() == 0 && IsIntegerSqlType(described.SqlType())) {
    param_.SetScale(-described.SqlScale());
    param_.SetPrecision(described.SqlPrecision());
  } else if (param_.GetScale() == 0) {
    Label(kSqlVarying, kNumberTextLength);
    return;
  }
  Label(kSqlInt64, sizeof(int64_t), -param_.GetScale());
}

void TParamTransfer::ReadOutputValue(int row, const TSQLVARAccessor& described) {
  if (!param_.IsArray()) row = 0;
  if (item_.Indicator == kIndicatorNull) return param_.SetItemNull(row, /*value=*/true);
  if (!param_.IsArray()) param_.SetNull(false);
  if (IsBlobSqlType(entry_.SqlType()) || param_.GetTZKind() != dtUnknown) return ReadObject(row);
  if (entry_.SqlType() == kSqlArray) return ReadArray(row, described.Names());
  param_.GetItemRef(row) = ReadPlainValue();
}

Variant TParamTransfer::ReadPlainValue() const {
  const int type = entry_.SqlType();
  const uint8_t* data = entry_.SqlData();
  if (IsTextSqlType(type)) return ReadText();
  if (param_.GetDataType() == dtBoolean) {
    return data[0] != 0 || (entry_.SqlLen() > 1 && data[1] != 0);
  }
  if (IsIntegerSqlType(type)) return ReadInteger();
  if (IsWideNumberSqlType(type)) {
    return StrToBcd(connection_.GDS().OOApi().WideNumberToString(data, entry_));
  }
  if (type == kSqlDouble) return Load<double>(data);
  if (type == kSqlFloat) return Load<float>(data);
  return Variant::FromDateTime(LoadClientDateTime(data, type));
}

Variant TParamTransfer::ReadText() const {
  const TDataType type = param_.GetDataType();
  std::string_view text = entry_.Text();
  if (type == dtDecimal) return StrToBcd(text);
  if (param_.IsGuid() && text.size() == kGuidSize) return GuidText(text);
  if (type == dtBytes || type == dtVarBytes) return ToBytes(text);

  if (command_.TrimFixedChar && (type == dtFixedString || type == dtFixedWideString)) {
    text = WithoutPadding(text);
  }
  const bool is_utf8 = connection_.UseUnicode() && entry_.CharsetID() != kCharsetOctets;
  if (const TCharsetCodec* codec = is_utf8 ? nullptr : connection_.CodecOf(entry_.CharsetID())) {
    std::string decoded;
    codec->DecodeAll(text, decoded, SParameterHolder, param_.GetName());
    return decoded;
  }
  if (!is_utf8) return text;
  std::u16string wide = ClientBytesToWideString(text);
  return type == dtString || type == dtFixedString ? Variant(ToUtf8(wide)) : std::move(wide);
}

Variant TParamTransfer::ReadInteger() const {
  const int64_t value = LoadClientInteger(entry_.SqlData(), entry_.SqlType());
  switch (param_.GetDataType()) {
    case dtMoney:
    case dtCurrency: return TCurrency{value};
    case dtDecimal: return IntToBcd(value, -entry_.SqlScale());
    default: break;
  }
  if (entry_.SqlType() == kSqlShort) return static_cast<int16_t>(value);
  if (entry_.SqlType() == kSqlLong) return static_cast<int32_t>(value);
  return value;
}

// The row keeps its object from one execution to the next.
void TParamTransfer::ReadObject(int row) {
  TSharedObject* object = param_.GetItemObject(row);
  const bool is_zoned = param_.GetTZKind() != dtUnknown;
  if (is_zoned ? !dynamic_cast<TXVCTimeStampTZ*>(object) : !dynamic_cast<TXVCBlob*>(object)) {
    param_.SetItemObject(row, param_.CreateItemObject().Get());
    object = param_.GetItemObject(row);
  }
  if (is_zoned) {
    TXVCTimeStampTZ& zoned = TXVCTimeStampTZ::From(object);
    zoned.SetDataType(param_.GetTZKind());
    return zoned.SetValue(entry_.SqlData());
  }

  auto& blob = static_cast<TXVCBlob&>(*object);
  blob.SetFetchedID({});
  command_.BindBlob(blob);
  blob.SetFetchedID(Load<ISC_QUAD>(entry_.SqlData()));
  if (blob.Cached()) blob.ReadBlob();
}

// An array that the row holds already keeps its description.
void TParamTransfer::ReadArray(int row, const TColumnNames& names) {
  Ref<TCustomXVCArray> array(dynamic_cast<TCustomXVCArray*>(param_.GetItemObject(row)));
  if (!array) array = MakeRef<TCustomXVCArray>();
  param_.SetItemObject(row, array.Get());
  if (array->TableName().empty()) {
    array->SetTableName(names.Relation);
    array->SetColumnName(names.Field);
  }
  array->Clear();
  array->SetConnection(&connection_);
  array->SetTransaction(&command_.Transaction());
  array->SetCached(command_.CacheArrays);
  array->SetArrayID(Load<ISC_QUAD>(entry_.SqlData()));
  // Without names there is no describing it, until the caller gives some.
  if (array->Cached() && !array->TableName().empty()) array->ReadArray();
}

}  // namespace xelvantis
