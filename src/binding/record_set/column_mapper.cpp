/*
 * Decides, for one result column, which field type the program sees and in which form the server
 * is to send the values. Describe drives the work: it records names, table and database type from
 * the column's entry, picks a type by a mapping rule or else by the connection's options, sizes
 * the text and finally rewrites the entry. The steps hand their results on through type_,
 * sub_type_, length_ and width_, so their order matters. The entry is input at first and output at
 * the end, which is why the server's own SQL type is kept apart in sql_type_.
 */
#include "binding/record_set/column_mapper.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "binding/array/array_type.h"
#include "binding/client/exchange/client_text.h"
#include "binding/messages.h"
#include "binding/record_set/gds_record_set.h"

namespace xelvantis {
namespace {

constexpr char kDbKeyName[] = "RDB$DB_KEY";

// An INT128 has up to 39 digits; a sign and a point make 41. MapByRule also falls back on this
// width.
constexpr int kInt128Width = 41;
// Compared with a width in bytes, not characters: a text of 64 characters at four bytes each
// already reaches it, one of 63 does not.
constexpr int kShortestMemo = 256;
constexpr int kLongestInlineString = 31;
constexpr int kLongestInlineWideString = 32'765;
constexpr int kLongestExactCurrency = 14;

// The bytes that the server needs to write a value of a type that is not text; 0 for the types
// whose width follows from their precision.
int TextWidth(int sql_type) {
  if (IsTimeStampTZSqlType(sql_type)) return 100;
  if (IsTimeTZSqlType(sql_type)) return 80;
  if (IsBooleanSqlType(sql_type)) return 5;
  switch (sql_type) {
    case kSqlInt128: return kInt128Width;
    case kSqlDec16:
    case kSqlDec34: return 1024;
    case kSqlFloat: return 17;
    case kSqlDouble: return 24;
    case kSqlDate: return 11;
    case kSqlTime: return 13;
    case kSqlTimeStamp: return 25;
    // Integers, text and blobs end here. Callers take the width of text from DBLength, and
    // MapInteger works out its own.
    default: return 0;
  }
}

// The narrowest integer that holds every number of that many digits: 6 digits are too many for
// kSqlShort and give kSqlLong, 12 give kSqlInt64. Larger precisions stay at kSqlInt64.
int IntegerSqlType(int precision) {
  return precision <= StoragePrecision(kSqlShort)  ? kSqlShort
         : precision <= StoragePrecision(kSqlLong) ? kSqlLong
                                                   : kSqlInt64;
}

}  // namespace

// Keeps references, so the record set, field and entry must outlive the mapper. sql_type_ has to
// be copied now, before Describe changes the entry.
TColumnMapper::TColumnMapper(TGDSRecordSet& record_set, TXVCFieldDesc& field,
                             TSQLVARAccessor& entry)
    : record_set_(record_set),
      command_(record_set.Command()),
      connection_(command_.Connection()),
      field_(field),
      entry_(entry),
      sql_type_(entry.SqlType()) {}

// Call it once per mapper, since MapByDefault does not clear a sub_type_ left by an earlier call.
// RewriteEntry must stay behind the steps that read the server's scale, length and sub-type,
// because it overwrites them.
void TColumnMapper::Describe(const TColumnNames& names, TLastTable& last_table) {
  is_db_key_ = IsTextSqlType(sql_type_) && (names.Field == "DB_KEY" || names.Field == kDbKeyName);
  field_.Name = is_db_key_ ? kDbKeyName : names.Alias;
  field_.ActualName = is_db_key_ ? kDbKeyName : names.Field;
  // An expression such as A + 1 has no relation to write to. Such a column is not required either,
  // even if the server says that it cannot be null.
  field_.ReadOnly = is_db_key_ || names.Relation.empty();
  field_.Required = !entry_.IsNullable() && !field_.ReadOnly;
  DescribeTable(names.Relation, last_table);
  DescribeDBType(names);

  length_ = field_.DBLength;
  if (!MapByRule()) MapByDefault();
  if (IsBlobType(type_)) length_ = 0;
  // A stated precision beats the length chosen so far, and 0 means that none is stated. SizeText
  // comes later and may replace it again.
  if (entry_.SqlPrecision() != 0) length_ = entry_.SqlPrecision();
  field_.Codec = nullptr;
  // A sub-type of dtString or dtWideString marks a value that arrives as text although the field
  // has another type, such as a long string that MapAsString made a memo.
  if (IsPrefixedType(type_) || sub_type_ == dtString || sub_type_ == dtWideString) SizeText();
  if (field_.DBType == xvcText && type_ == dtTextBlob) {
    field_.Codec = connection_.CodecOf(entry_.SqlScale());  // A blob's character set lies there.
  }
  RewriteEntry();

  field_.SetDataType(type_);
  field_.SetSubDataType(is_db_key_ ? dtDbKey : sub_type_);
  // Without the limit the cast would turn a length of 65'540 into 4.
  field_.Length = static_cast<uint16_t>(std::min<int>(length_, UINT16_MAX));
  field_.Scale = static_cast<uint16_t>(field_.DBScale);
  field_.Size = record_set_.RecordSetClass().GetFieldSize(type_, field_.Length);
  // Reads the entry as rewritten: a number that SizeText asked for as text counts as fixed, a CHAR
  // fetched as dtHeapVarBytes does not.
  field_.Fixed = entry_.SqlType() == kSqlText;
  if (type_ == dtArray) {
    asked_the_client_ = true;
    field_.SetObjectType(
        MakeRef<TXVCArrayType>(&connection_, &command_.Transaction(), names.Relation, names.Field)
            .Get());
  }
}

// An expression leaves `last` alone, so in A.X, 1, A.Y the third column still reuses the table of
// the first. The alias is compared as well because a self-join names one relation twice. `last`
// points into this record set's tables and must not be used with another's.
void TColumnMapper::DescribeTable(const std::string& relation, TLastTable& last) {
  if (relation.empty()) return;
  if (!last.Table || last.Relation != relation || last.Alias != entry_.RelAlias) {
    last = {relation, entry_.RelAlias, &FindOrAddTable(relation)};
  }
  field_.TableInfo = last.Table;
}

// Looks up the escaped names because they are stored escaped; a search by the bare name would miss
// a quoted table and add it again.
TCRTableInfo& TColumnMapper::FindOrAddTable(const std::string& relation) {
  const TSQLInfo& info = command_.GetSQLInfo();
  const std::string name = info.EscapeIfNeeded(relation);
  const std::string alias = info.EscapeIfNeeded(entry_.RelAlias);
  TCRTablesInfo& tables = record_set_.TablesInfo();
  TCRTableInfo* table = alias.empty()
                            ? tables.FindByName(name)
                            : tables.FindByNameAndAlias(name, alias, /*require_alias=*/false);
  if (table) return *table;
  table = &tables.Add();
  table->SetTableName(name);
  table->SetTableAlias(alias);
  return *table;
}

void TColumnMapper::DescribeDBType(const TColumnNames& names) {
  const bool is_text = IsTextSqlType(sql_type_);
  field_.SQLSubType = entry_.SqlSubType();
  field_.DBType =
      TXVCConverterManager::GetDBType(sql_type_, is_text ? entry_.CharsetID() : field_.SQLSubType);
  field_.DBLength = entry_.SqlLen();
  // Where other types have their scale, a blob has its character set.
  field_.DBScale = IsBlobSqlType(sql_type_) ? 0 : std::abs(entry_.SqlScale());

  if (is_text) {
    field_.CharsetID = entry_.CharsetID();
  } else if (IsIntegerSqlType(sql_type_) || (sql_type_ == kSqlInt128 && field_.SQLSubType > 0)) {
    // From here DBLength counts digits rather than bytes, and map rules compare it as such. A
    // stated precision of 12 gives 12; with none, the digits of the storage type stand in.
    field_.DBLength = sql_type_ == kSqlInt128 ? kInt128Width : StoragePrecision(sql_type_);
    if (entry_.SqlPrecision() != 0) field_.DBLength = entry_.SqlPrecision();
  } else if (field_.DBType == xvcText && connection_.UseUnicode() && !names.Relation.empty()) {
    LookUpBlobCharset(names);
  }
  field_.BytesPerChar = connection_.GetBytesPerChar(
      field_.CharsetID, field_.ActualName.empty() ? field_.Name : field_.ActualName);
}

// For client versions in the tested range the character set is derived from the connection's,
// without a call. Otherwise the client library looks up the column, which takes a relation and a
// field name.
void TColumnMapper::LookUpBlobCharset(const TColumnNames& names) {
  const TGDS& gds = connection_.GDS();
  if (gds.ClientVersion().IsBetween(kClient21, kClient6)) {
    const bool is_utf8 = connection_.CharsetId() == kCharsetFirebirdUtf8;
    field_.CharsetID = is_utf8 ? kCharsetFirebirdUtf8 : kCharsetUnicodeFss;
    return;
  }
  // Set before the call, so that it also holds when the library does not know the field.
  asked_the_client_ = true;
  TStatusVector status{};
  ISC_BLOB_DESC description{};
  // The call writes a name here that nothing reads, but it needs the room.
  std::array<char, 256> domain{};
  const ISC_STATUS result = gds.isc_blob_lookup_desc(
      status.data(), connection_.DatabaseHandle(), command_.Transaction().TransactionHandle(),
      ToClientText(names.Relation, /*utf8=*/true).c_str(),
      ToClientText(names.Field, /*utf8=*/true).c_str(), &description, domain.data());
  // Not an error: the field keeps the character set it had. The test must precede Check, which
  // handles the other results.
  if (result == kIscFieldNotDefined) return;
  connection_.Check(status, result);
  field_.CharsetID = description.blob_desc_charset;
}

// Returns false with the outcome untouched if there is no rule or no converter for it, and the
// default mapping takes over. length_ stays the DBLength that Describe put there.
bool TColumnMapper::MapByRule() {
  const TMapRulePtr rule = record_set_.FindMapRule(field_);
  if (!rule) return false;
  const TFetchConverter* converter = XVCConverterManager().GetFetchConverter(
      static_cast<uint16_t>(field_.DBType), field_.DBLength, field_.DBScale, rule->FieldType);
  if (!converter) return false;
  type_ = converter->FetchType;
  sub_type_ = converter->DBType;
  width_ = IsTextSqlType(sql_type_) ? field_.DBLength : TextWidth(sql_type_);
  if (width_ == 0) width_ = kInt128Width;
  return true;
}

// The order of the tests counts: the row identifier and binary columns are text by SQL type, so
// they must be caught before the general text case.
void TColumnMapper::MapByDefault() {
  const bool unicode = connection_.UseUnicode();
  const TDataType zoned = TimeZoneDataType(sql_type_);
  length_ = 0;
  width_ = IsTextSqlType(sql_type_) ? field_.DBLength : TextWidth(sql_type_);

  if (field_.DBType == 0) {
    throw Exception(SDataTypeNotSupported);
  } else if (IsWideNumberSqlType(sql_type_)) {
    type_ = connection_.EnableFMTBCD ? dtDecimal : dtDouble;
    length_ = connection_.EnableFMTBCD ? kInt128Width : sizeof(double);
  } else if (IsIntegerSqlType(sql_type_)) {
    MapInteger();
  } else if (is_db_key_ || field_.DBType == xvcBinary) {
    type_ = dtBytes;
  } else if (IsTextSqlType(sql_type_)) {
    type_ = field_.DBType == xvcVarbinary ? dtVarBytes : unicode ? dtWideString : dtString;
  } else if (field_.DBType == xvcText && connection_.EnableMemos) {
    const bool wide = connection_.HasWideMemos(field_.CharsetID, connection_.DBCharsetId());
    type_ = wide ? dtWideTextBlob : dtTextBlob;
  } else if (zoned != dtUnknown) {
    type_ = connection_.TimeZoneObjects ? zoned : IsZonedTimeOfDay(zoned) ? dtTime : dtDateTime;
    // The field shows a plain time, while the sub-type still tells that the value arrives with a
    // zone.
    if (type_ != zoned) sub_type_ = zoned;
  } else {
    type_ = PlainDataType(sql_type_);
    // exchange returns the old type, so a FLOAT becomes a dtDouble field with sub-type dtSingle.
    if (type_ == dtSingle || type_ == dtDouble) sub_type_ = std::exchange(type_, dtDouble);
  }
  MapAsString();
}

void TColumnMapper::MapInteger() {
  const bool is_numeric = field_.DBType == xvcDecimal || field_.DBType == xvcNumeric;
  // A DECIMAL may be stored wider than its precision needs.
  const int by_precision = is_numeric ? IntegerSqlType(field_.DBLength) : sql_type_;
  // Takes the wider of the two, so that the field is never narrower than what the server stores.
  const int storage =
      StoragePrecision(by_precision) > StoragePrecision(sql_type_) ? by_precision : sql_type_;
  const int digits = storage == kSqlShort ? 5 : storage == kSqlLong ? 10 : 20;
  const bool exact = connection_.ExactNumerics;
  type_ = PlainDataType(storage);
  length_ = exact ? StoragePrecision(storage) : digits;
  // A kSqlLong of scale 2 gets 10 + 2 = 12, enough for -21474836.48. The scale plus one leaves
  // room for a leading zero: a kSqlShort of scale 5 gets 6 + 2 = 8, as in -0.32767.
  width_ = std::max(digits, field_.DBScale + 1) + (field_.DBScale == 0 ? 1 : 2);  // Sign and point.
  if (field_.DBScale == 0 && !(exact && is_numeric)) return;

  // With exact numerics, length_ is the digits of the storage type, not the declared precision, so
  // the storage decides whether currency is allowed.
  if (field_.DBScale <= TCurrency::kPlaces && (connection_.EnableBCD || command_.EnableBCD) &&
      (!exact || length_ <= kLongestExactCurrency)) {
    type_ = dtCurrency;
  } else if ((connection_.SQLDialect() != 1 && connection_.EnableFMTBCD) || command_.EnableFMTBCD) {
    type_ = dtDecimal;
  } else {
    type_ = dtDouble;
  }
}

void TColumnMapper::MapAsString() {
  if (record_set_.FieldsAsString && !IsBlobType(type_) && type_ != dtArray) {
    const bool is_bytes = type_ == dtBytes || type_ == dtVarBytes;
    sub_type_ =
        std::exchange(type_, connection_.UseUnicode() && !is_bytes ? dtWideString : dtString);
  }
  // Both steps can apply: with FieldsAsString a kSqlDec34 first becomes a string of width 1024,
  // then a memo whose sub-type is the string type.
  if (!record_set_.LongCharsAsStrings && width_ >= kShortestMemo &&
      (type_ == dtString || type_ == dtWideString)) {
    sub_type_ = std::exchange(type_, type_ == dtString ? dtTextBlob : dtWideTextBlob);
  }
}

void TColumnMapper::SizeText() {
  if (!IsTextSqlType(sql_type_)) {
    // The server converts the value to text itself. Scale and sub-type are reset because they
    // described the number, and for text the sub-type means the character set.
    entry_.Retype(kSqlText, width_);
    entry_.SetSqlScale(0);
    entry_.SetSqlSubType(kCharsetNone);
  }
  field_.CharCount = length_ = width_;
  const bool is_wide = type_ == dtWideString || type_ == dtWideTextBlob;
  const bool is_text =
      type_ == dtString || type_ == dtFixedString ||
      (type_ == dtTextBlob && (sub_type_ == dtString || sub_type_ == dtFixedString));
  if (is_text && IsTextSqlType(sql_type_)) field_.Codec = connection_.CodecOf(field_.CharsetID);
  // The field holds the text as UTF-8.
  if (field_.Codec) length_ = width_ * static_cast<int>(TCharsetCodec::kMaxUtf8PerByte);
  // Only Firebird gives an expression its length in bytes.
  if (is_wide && (field_.TableInfo || connection_.IsFirebirdServer())) {
    field_.CharCount = width_ / field_.BytesPerChar;
    // A server may limit UNICODE_FSS by bytes alone, and then each byte can be a character.
    if (field_.CharsetID != kCharsetUnicodeFss) {
      // A character of a four-byte set may need two UTF-16 units: 40 bytes are 10 characters and a
      // length of 20.
      length_ = field_.CharCount * (field_.BytesPerChar == 4 ? 2 : 1);
    }
  }

  // Goes to the heap even with InlineStrings: a CHAR of 32'767 single-byte characters is too long.
  const bool too_long = type_ == dtWideString && length_ > kLongestInlineWideString;
  if (!too_long && (record_set_.InlineStrings || field_.CharCount <= kLongestInlineString)) return;
  if (type_ == dtString) type_ = dtHeapString;
  if (type_ == dtWideString) type_ = dtHeapWideString;
  if ((type_ == dtBytes || type_ == dtVarBytes) && !is_db_key_) type_ = dtHeapVarBytes;
}

// Works from the final type. Types not listed keep the entry as the server described it or as
// SizeText left it.
void TColumnMapper::RewriteEntry() {
  const auto ask_for = [this](int sql_type, int length, int scale = 0) {
    entry_.Retype(sql_type, length);
    entry_.SetSqlScale(scale);
  };
  switch (type_) {
    case dtInt32: return ask_for(kSqlLong, sizeof(int32_t));
    case dtInt64: return ask_for(kSqlInt64, sizeof(int64_t));
    case dtSingle: return ask_for(kSqlFloat, sizeof(float));
    // The server rescales the value, so the integer it sends already counts in units of TCurrency.
    case dtCurrency: return ask_for(kSqlInt64, sizeof(int64_t), -TCurrency::kPlaces);
    case dtHeapVarBytes: return entry_.Retype(kSqlVarying, entry_.SqlLen());
    case dtDouble:
    case dtExtended:
      // Scale 0 makes the server apply the decimal point, so a NUMERIC arrives as 12.34 and not
      // 1234. A FLOAT is left to arrive as it is, matching its sub-type dtSingle.
      if (sql_type_ != kSqlFloat) ask_for(kSqlDouble, sizeof(double));
      return;
    case dtBoolean:
      if (connection_.BooleanSqlType() == kSqlShort) ask_for(kSqlShort, sizeof(int16_t));
      return;
    default: return;
  }
}

}  // namespace xelvantis
