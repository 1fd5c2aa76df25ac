#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/record/data_type.h"
#include "typemap/converter_manager.h"
#include "typemap/map_rules.h"

namespace xelvantis {

// The database's types, as mapping rules name them. 0 is unknown.
enum : uint16_t {
  xvcBase = 400,
  xvcBoolean,
  xvcSmallInt,
  xvcInteger,
  xvcBigInt,
  xvcFloat,
  xvcDouble,
  xvcDecimal,
  xvcNumeric,
  xvcDate,
  xvcTime,
  xvcTimeStamp,
  xvcChar,
  xvcVarchar,
  xvcBinary,
  xvcVarbinary,
  xvcBlob,
  xvcText,
  xvcArray,  // No rule can name it.
  xvcInt128,
  xvcDecFloat16,
  xvcDecFloat34,
  xvcTimeTZ,
  xvcTimeStampTZ,
  xvcTimeTZEx,
  xvcTimeStampTZEx,
};

// The data types that the binding adds to the engine's: each is held as a TXVCTimeStampTZ.
inline constexpr TDataType dtTimeTZEx = 102;
inline constexpr TDataType dtTimeStampTZEx = 103;
inline constexpr TDataType dtTimeTZ = 104;
inline constexpr TDataType dtTimeStampTZ = 105;
// The sub-type of the row identifier column RDB$DB_KEY.
inline constexpr TDataType dtDbKey = 101;

constexpr bool IsTimeZoneType(TDataType type) {
  return type >= dtTimeTZEx && type <= dtTimeStampTZ;
}
constexpr bool IsZonedTimeOfDay(TDataType type) { return type == dtTimeTZ || type == dtTimeTZEx; }
// The data type that holds a zoned value of this SQL type, or dtUnknown; and the reverse.
TDataType TimeZoneDataType(int sql_type);
int TimeZoneSqlType(TDataType type);

// The data type with the same values as an SQL type that has no variants; dtUnknown for text, zoned
// values and the numbers that need the client library.
TDataType PlainDataType(int sql_type);
// The digits that any value of an integer SQL type of this size may have.
int StoragePrecision(int sql_type);

constexpr bool IsInt128Type(int db_type, int precision) {
  return db_type == xvcInt128 ||
         ((db_type == xvcDecimal || db_type == xvcNumeric) && precision > 19);
}

// The type as a declaration or a cast would name it. Throws for a data type that SQL lacks.
std::string GetSQLTypeName(TDataType data_type, int length, int precision, int scale, int sql_type,
                           int sub_type);

// The engine's converters, and the field types into which each database type may be fetched.
class TXVCConverterManager : public TConverterManager {
 public:
  TXVCConverterManager();

  uint16_t GetDBTypeBase() const override { return xvcBase; }
  // `sql_type` is without its nullable bit.
  static uint16_t GetDBType(int sql_type, int sub_type);
};

// Adds the database's types to DBTypeInfos(), once. Making a TXVCMapRules does so too.
void RegisterDBTypeInfos();
// The one registry that every connection shares, built on first use.
TXVCConverterManager& XVCConverterManager();

// A mapping rule that can also ask for a character set.
class TXVCMapRule : public TCRMapRule {
 public:
  static constexpr int32_t kAnyCharset = -1;

  void AssignTo(TMapRule& dest) const override;
  void CopyTo(TXVCMapRule& dest) const { dest = *this; }

  int32_t DBCharsetID = kAnyCharset;
};

class TXVCMapRules : public TCRMapRules {
 public:
  TXVCMapRules() { RegisterDBTypeInfos(); }

  TConverterManager& GetConverterManager() const override { return XVCConverterManager(); }

  using TCRMapRules::AddRule;
  TMapRulePtr AddRule(std::string_view field_name, uint16_t db_type, int32_t db_length_min,
                      int32_t db_length_max, int32_t db_scale_min, int32_t db_scale_max,
                      int32_t db_charset_id, TDataType field_type, int32_t field_length,
                      int32_t field_scale, bool ignore_errors, std::string_view format);

  static bool RuleMatches(const TXVCMapRule& rule, uint16_t db_type, int32_t db_length,
                          int32_t db_scale, int32_t db_charset_id);
  using TCRMapRules::FindByDBType;
  TMapRulePtr FindByDBType(uint16_t db_type, int32_t db_length, int32_t db_scale,
                           int32_t db_charset_id) const;

 protected:
  TMapRulePtr CreateMapRule() const override;
};

}  // namespace xelvantis
