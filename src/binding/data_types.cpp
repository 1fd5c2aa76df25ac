#include "binding/data_types.h"

#include "binding/client/client_codes.h"
#include "binding/messages.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

constexpr std::pair<int, TDataType> kTimeZoneTypes[] = {{kSqlTimeTZ, dtTimeTZ},
                                                        {kSqlTimeStampTZ, dtTimeStampTZ},
                                                        {kSqlTimeTZEx, dtTimeTZEx},
                                                        {kSqlTimeStampTZEx, dtTimeStampTZEx}};

std::string NumericName(int precision, int scale) {
  return Format("NUMERIC(%d,%d)", precision, scale);
}

// The name of a type that no data type stands for by itself, or else `otherwise`.
std::string NameBySqlType(int sql_type, int precision, int scale, std::string otherwise) {
  if (IsTimeStampTZSqlType(sql_type)) return "TIMESTAMP WITH TIME ZONE";
  if (IsTimeTZSqlType(sql_type)) return "TIME WITH TIME ZONE";
  if (sql_type == kSqlInt128) return precision < 1 ? "INT128" : NumericName(precision, scale);
  if (sql_type == kSqlDec16) return "DECFLOAT(16)";
  if (sql_type == kSqlDec34) return "DECFLOAT(34)";
  return otherwise;
}

std::string BytesName(int length, int sql_type, int sub_type) {
  if (IsTextSqlType(sql_type) && sub_type != kCharsetOctets) return Format("VARCHAR(%d)", length);
  if (length <= 0) return "BLOB";
  return Format("%s(%d) CHARACTER SET OCTETS", sql_type == kSqlText ? "CHAR" : "VARCHAR", length);
}

uint16_t IntegerDBType(uint16_t plain, int sub_type) {
  if (sub_type == kSubTypeNumeric) return xvcNumeric;
  if (sub_type == kSubTypeDecimal) return xvcDecimal;
  return sub_type == 0 ? plain : 0;
}

}  // namespace

TDataType TimeZoneDataType(int sql_type) {
  for (const auto& [sql, data] : kTimeZoneTypes) {
    if (sql == sql_type) return data;
  }
  return dtUnknown;
}

int TimeZoneSqlType(TDataType type) {
  for (const auto& [sql, data] : kTimeZoneTypes) {
    if (data == type) return sql;
  }
  return 0;
}

TDataType PlainDataType(int sql_type) {
  switch (sql_type) {
    case kSqlShort: return dtInt16;
    case kSqlLong: return dtInt32;
    case kSqlInt64: return dtInt64;
    case kSqlFloat: return dtSingle;
    case kSqlDouble: return dtDouble;
    case kSqlDate: return dtDate;
    case kSqlTime: return dtTime;
    case kSqlTimeStamp: return dtDateTime;
    case kSqlBoolean:
    case kSqlFirebirdBoolean: return dtBoolean;
    case kSqlBlob:
    case kSqlQuad: return dtBlob;
    case kSqlArray: return dtArray;
    default: return dtUnknown;
  }
}

int StoragePrecision(int sql_type) {
  return sql_type == kSqlShort ? 4 : sql_type == kSqlLong ? 9 : sql_type == kSqlInt64 ? 18 : 38;
}

std::string GetSQLTypeName(TDataType data_type, int length, int precision, int scale, int sql_type,
                           int sub_type) {
  const auto by_sql_type = [&](std::string otherwise) {
    return NameBySqlType(sql_type, precision, scale, std::move(otherwise));
  };
  if (data_type <= dtFixedWideString) return by_sql_type(Format("VARCHAR(%d)", length));
  if (IsBlobType(data_type)) return "BLOB";
  if (IsTimeZoneType(data_type)) return by_sql_type({});
  switch (data_type) {
    case dtInt8:
    case dtInt16: return "SMALLINT";
    case dtInt32:
    case dtUInt16: return "INTEGER";
    case dtInt64:
    case dtUInt32: return "BIGINT";
    case dtSingle: return "FLOAT";
    case dtDouble:
    case dtMoney: return "DOUBLE PRECISION";
    case dtCurrency:
    case dtDecimal: return by_sql_type(NumericName(precision, scale));
    case dtDate: return "DATE";
    case dtTime: return by_sql_type("TIME");
    case dtDateTime:
    case dtSQLTimeStamp: return by_sql_type("TIMESTAMP");
    case dtBoolean: return "BOOLEAN";
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes: return BytesName(length, sql_type, sub_type);
    default: throw Exception(SUnknownDataType);
  }
}

TXVCConverterManager::TXVCConverterManager() {
  const auto add = [this](uint16_t db_type, std::initializer_list<TDataType> data_types) {
    for (const TDataType data_type : data_types) AddFetchConverter(db_type, data_type);
  };
  add(xvcSmallInt, {dtSingle, dtDouble, dtExtended});
  add(xvcFloat, {dtSingle, dtExtended});
  for (const uint16_t db_type : {xvcDecimal, xvcNumeric}) {
    constexpr int32_t kWiderThanInt64 = 19;
    add(db_type, {dtDouble, dtDecimal});
    AddFetchConverter(db_type, dtCurrency, dtDouble);
    AddFetchConverter(db_type, kWiderThanInt64, kAnySize, kAnySize, kAnySize, dtWideString);
    AddFetchConverter(db_type, kWiderThanInt64, kAnySize, kAnySize, kAnySize, dtString);
  }
  for (const uint16_t db_type : {xvcInt128, xvcDecFloat16, xvcDecFloat34}) {
    add(db_type, {dtDecimal, dtString, dtWideString});
  }

  add(xvcChar, {dtString, dtWideString});
  AddFetchConverter(xvcChar, dtFixedString, dtString);
  AddFetchConverter(xvcChar, dtFixedWideString, dtWideString);
  add(xvcVarchar, {dtString, dtWideString});
  for (const uint16_t db_type : {xvcBlob, xvcText}) {
    add(db_type, {dtTextBlob, dtWideTextBlob});
    AddFetchConverter(db_type, dtString, dtTextBlob);
    AddFetchConverter(db_type, dtWideString, dtWideTextBlob);
  }

  for (const uint16_t db_type : {xvcTimeTZ, xvcTimeTZEx}) {
    add(db_type, {dtTime, dtDateTime, dtString, dtWideString});
  }
  for (const uint16_t db_type : {xvcTimeStampTZ, xvcTimeStampTZEx}) {
    add(db_type, {dtDateTime, dtString, dtWideString});
  }
}

uint16_t TXVCConverterManager::GetDBType(int sql_type, int sub_type) {
  switch (sql_type) {
    case kSqlVarying: return sub_type == kCharsetOctets ? xvcVarbinary : xvcVarchar;
    case kSqlText: return sub_type == kCharsetOctets ? xvcBinary : xvcChar;
    case kSqlBlob:
    case kSqlQuad: return sub_type == kSubTypeTextBlob ? xvcText : xvcBlob;
    case kSqlShort: return IntegerDBType(xvcSmallInt, sub_type);
    case kSqlLong: return IntegerDBType(xvcInteger, sub_type);
    case kSqlInt64: return IntegerDBType(xvcBigInt, sub_type);
    case kSqlInt128: return IntegerDBType(xvcInt128, sub_type);
    default: break;
  }
  constexpr std::pair<int, uint16_t> kPlainTypes[] = {{kSqlDouble, xvcDouble},
                                                      {kSqlFloat, xvcFloat},
                                                      {kSqlTimeStamp, xvcTimeStamp},
                                                      {kSqlDate, xvcDate},
                                                      {kSqlTime, xvcTime},
                                                      {kSqlArray, xvcArray},
                                                      {kSqlBoolean, xvcBoolean},
                                                      {kSqlFirebirdBoolean, xvcBoolean},
                                                      {kSqlDec16, xvcDecFloat16},
                                                      {kSqlDec34, xvcDecFloat34},
                                                      {kSqlTimeTZ, xvcTimeTZ},
                                                      {kSqlTimeTZEx, xvcTimeTZEx},
                                                      {kSqlTimeStampTZ, xvcTimeStampTZ},
                                                      {kSqlTimeStampTZEx, xvcTimeStampTZEx}};
  for (const auto& [sql, db_type] : kPlainTypes) {
    if (sql == sql_type) return db_type;
  }
  return 0;
}

void RegisterDBTypeInfos() {
  static constinit TFirstUse<bool> registered([] {
    // In the order of their codes.
    constexpr std::string_view kNames[] = {"Boolean",
                                           "SmallInt",
                                           "Integer",
                                           "BigInt",
                                           "Float",
                                           "Double",
                                           "Decimal",
                                           "Numeric",
                                           "Date",
                                           "Time",
                                           "TimeStamp",
                                           "Char",
                                           "Varchar",
                                           "Binary",
                                           "Varbinary",
                                           "Blob",
                                           "Text",
                                           "",
                                           "Int128",
                                           "DecFloat(16)",
                                           "DecFloat(34)",
                                           "Time With Time Zone",
                                           "TimeStamp With Time Zone",
                                           "Extended Time With Time Zone",
                                           "Extended TimeStamp With Time Zone"};
    for (uint16_t type = xvcBoolean; type <= xvcTimeStampTZEx; ++type) {
      const bool has_scale = type == xvcDecimal || type == xvcNumeric;
      const bool has_length = has_scale || (type >= xvcChar && type <= xvcVarbinary);
      if (type != xvcArray) {
        DBTypeInfos().Add(type, kNames[type - xvcBoolean], has_length, has_scale);
      }
    }
    return true;
  });
  registered.Get();
}

TXVCConverterManager& XVCConverterManager() {
  RegisterDBTypeInfos();
  static constinit TFirstUse<TXVCConverterManager> manager;
  return manager.Get();
}

void TXVCMapRule::AssignTo(TMapRule& dest) const {
  if (auto* rule = dynamic_cast<TXVCMapRule*>(&dest)) {
    CopyTo(*rule);
  } else {
    TCRMapRule::AssignTo(dest);
  }
}

TMapRulePtr TXVCMapRules::AddRule(std::string_view field_name, uint16_t db_type,
                                  int32_t db_length_min, int32_t db_length_max,
                                  int32_t db_scale_min, int32_t db_scale_max, int32_t db_charset_id,
                                  TDataType field_type, int32_t field_length, int32_t field_scale,
                                  bool ignore_errors, std::string_view format) {
  TMapRulePtr rule =
      AddRule(field_name, db_type, db_length_min, db_length_max, db_scale_min, db_scale_max,
              field_type, field_length, field_scale, ignore_errors, format);
  if (rule) static_cast<TXVCMapRule&>(*rule).DBCharsetID = db_charset_id;
  return rule;
}

bool TXVCMapRules::RuleMatches(const TXVCMapRule& rule, uint16_t db_type, int32_t db_length,
                               int32_t db_scale, int32_t db_charset_id) {
  return rule.Matches(db_type, db_length, db_scale) &&
         (rule.DBCharsetID == TXVCMapRule::kAnyCharset || rule.DBCharsetID == db_charset_id);
}

TMapRulePtr TXVCMapRules::FindByDBType(uint16_t db_type, int32_t db_length, int32_t db_scale,
                                       int32_t db_charset_id) const {
  for (int i = 0; i < Count() && db_type != 0; ++i) {
    const auto& rule = static_cast<const TXVCMapRule&>(*GetRule(i));
    if (RuleMatches(rule, db_type, db_length, db_scale, db_charset_id)) return GetRule(i);
  }
  return nullptr;
}

TMapRulePtr TXVCMapRules::CreateMapRule() const { return std::make_shared<TXVCMapRule>(); }

}  // namespace xelvantis
