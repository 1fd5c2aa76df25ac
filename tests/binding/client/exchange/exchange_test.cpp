// The forms in which text, replies, dates and descriptions cross to the client library.

#include <gmock/gmock.h>

#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/conversions.h"
#include "binding/client/exchange/info_reader.h"
#include "binding/client/exchange/sqlda.h"
#include "binding/data_types.h"
#include "runtime/text/text.h"
#include "support/raises.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

using namespace std::string_view_literals;

// The size is in bytes, two for each UTF-16 unit. Utf8ToWs returns the bytes it wrote, so the
// result shows just those, with the terminator if one was asked for.
std::u16string Widened(std::string_view source, size_t size, bool terminate) {
  TBytes dest(size);
  return LoadUtf16(TByteView(dest).first(Utf8ToWs(source, dest, terminate)));
}

// The sample text is five UTF-16 units, as the emoji takes a surrogate pair, so ten bytes hold it
// exactly without a terminator.
TEST(ClientText, StaysInsideItsBufferAndSplitsNoCharacter) {
  EXPECT_EQ(Widened("aé€😀", 10, false), u"aé€😀");
  // Eleven bytes hold five units. The terminator claims one and "aé€" three, and the one left
  // cannot take a surrogate pair, so the emoji is dropped whole.
  EXPECT_EQ(Widened("aé€😀", 11, true), u"aé€\0"sv);
  // A zero character ends the source even though the view goes on past it.
  EXPECT_EQ(Widened("a\0b"sv, 10, false), u"a");
  EXPECT_EQ(Widened("a", 1, true), u"");

  // Utf8ToAnsiBuf counts its terminator: ten digits become four and a zero, and "ab€", which would
  // need six bytes, becomes "ab" and a zero. The two UTF-8 writers below return the length of the
  // text alone, so "ab€" may fill the five bytes.
  TBytes dest(5);
  EXPECT_EQ(Utf8ToAnsiBuf("0123456789", dest), 5U);
  EXPECT_EQ(AsText(dest), "0123\0"sv);
  EXPECT_EQ(Utf8ToAnsiBuf("ab€", dest), 3U);
  EXPECT_EQ(Utf8ToAnsiBuf("a", {}), 0U);
  EXPECT_EQ(WideToUtf8Buf(u"ab😀", dest), 2U);
  EXPECT_EQ(AnsiToUtf8Buf("ab€€", dest), 5U);
}

TEST(ClientText, RefusesIllFormedUtf8) {
  // The cases are cut sequences, a bad trail byte, a trail byte with no lead, two overlong forms
  // of "/", a value past U+10FFFF, and half of a surrogate pair.
  const std::pair<const char*, const char*> cases[] = {
      {"a\xC3", "Incomplete multibyte char"},    {"\xF0\x9F\x98", "Incomplete multibyte char"},
      {"\xC3(", "Malformed trail byte"},         {"\x80", "out of range char"},
      {"\xC0\xAF", "out of range char"},         {"\xE0\x80\xAF", "out of range char"},
      {"\xF4\x90\x80\x80", "out of range char"}, {"\xED\xA0\xBD!", "out of range char"}};
  for (const auto& test : cases) {
    EXPECT_RAISES(Widened(test.first, 16, false), EAssertionFailed, test.second);
  }
}

TEST(InfoReply, IsNeverReadBeyondItsEndOrTakenForCompleteWhenCut) {
  // An item is its code, a two-byte length with the low byte first, and the data. Item 7 holds FE
  // FF, which is -2 with its sign; item 9 has three bytes, a width that AsInteger refuses.
  const TBytes whole{7, 2, 0, 0xFE, 0xFF, 9, 3, 0, 1, 2, 3, kInfoEnd};
  EXPECT_EQ(TInfoReader(whole).Find(7)->AsInteger(), -2);
  EXPECT_RAISES(TInfoReader(whole).Find(9)->AsInteger(), Exception, "Unsupported length");
  // The first reply carries the truncation mark, the second claims nine bytes but has one, and the
  // third ends inside a length. Each counts as truncated, so a missing item is not taken for one
  // the server lacks.
  for (const TBytes& cut : {TBytes{7, 0, 0, kInfoTruncated, 0, 0}, {7, 9, 0, 1}, {7, 1}}) {
    TInfoReader reader(cut);
    EXPECT_FALSE(reader.Find(9));
    EXPECT_TRUE(reader.Truncated());
  }

  // Plays a server that writes only the truncation mark until the buffer is large enough.
  // QueryInfo has to ask again with more room, and since the size is an int16_t, 40,000 can never
  // be reached.
  const auto needing = [&](int needed) {
    return [&, needed](int16_t size, uint8_t* reply) {
      size < needed ? void(*reply = kInfoTruncated) : CopyBytes(whole, reply);
    };
  };
  EXPECT_EQ(QueryInfo(16, needing(2000))[0], 7);
  EXPECT_RAISES(QueryInfo(16, needing(40'000)), Exception, "SQL information exception");
}

TEST(ClientDates, CountFromTheirOwnEpoch) {
  // Day 15,017 is 29 December 1899, the day before the zero of the floating-point date, and a time
  // of day adds to the magnitude: 06:00 on day -1 is -1.25, not -0.75.
  EXPECT_EQ(DecodeTimeStamp({15'017, kTicksPerDay / 4}), -1.25);
  EXPECT_EQ(EncodeTime(-1.25), kTicksPerDay / 4);
  // The ordinals of Python's datetime.date, less 678576.
  EXPECT_EQ(EncodeDate(EncodeDate(1, 1, 1)), 1 - 678'576);
  EXPECT_EQ(EncodeDate(EncodeDate(2024, 2, 29)), 738'945 - 678'576);
  // The last second of the year 9999 must come back field by field, with no rounding into the next
  // day.
  const TDateTimeFields last{9999, 12, 31, 23, 59, 59, 999'900};
  EXPECT_EQ(DecodeTimeStampFields(EncodeTimeStamp(last)), last);
  // The magnitude of INT64_MIN does not fit an int64_t, so negating it first would overflow. Its
  // 19 digits at scale 20 need a zero after the point.
  EXPECT_EQ(BcdToStr(IntToBcd(INT64_MIN, 20)), "-0.09223372036854775808");
}

TEST(DescriptorArea, KeepsEachLayoutAtItsOffsets) {
  for (const bool second : {false, true}) {
    TSQLDA area;
    area.SetFormat(second, /*utf8_names=*/false);
    area.AllocSQLDA(3);
    TSQLVARAccessor& entry = area.Vars(2);
    entry.SetSqlType(kSqlLong | kSqlNullable);
    entry.SetSqlLen(40'000);
    entry.SetSqlPrecision(9);

    // 648 and 344 are the byte offsets of the third entry in the second and the first layout.
    // Reading the raw bytes there checks what the client library will see, not just that the
    // accessor agrees with itself.
    auto* bytes = reinterpret_cast<uint8_t*>(area.Area()) + (second ? 648 : 344);
    EXPECT_EQ(area.Area()->version, second ? 2 : 1);
    // The stored type keeps the nullable bit, 496 + 1, while SqlType() gives it without that bit.
    EXPECT_EQ(Load<int16_t>(bytes), 497);
    // A length of 40,000 passes the int16_t maximum of 32,767, so it has to be read as unsigned.
    EXPECT_EQ(Load<uint16_t>(bytes + (second ? 8 : 6)), 40'000);
    EXPECT_EQ(std::tuple(entry.SqlType(), entry.SqlLen(), entry.SqlPrecision()),
              std::tuple(kSqlLong, 40'000, second ? 9 : 0));
    // A name length of 999 exceeds the name's field, and AliasName must stop at the field's own
    // size.
    Store<int16_t>(bytes + (second ? 242 : 126), 999);
    EXPECT_EQ(entry.AliasName().size(), second ? 68U : 32U);
  }
}

TEST(DatabaseTypes, FollowTheSqlTypeAndSubType) {
  // For integers sub type 1 is NUMERIC and 2 is DECIMAL; for text the sub type is the character
  // set, where 1 is OCTETS. A code of 0 means that no type fits.
  const std::tuple<int, int, int> cases[] = {
      {kSqlShort, 0, 402},   {kSqlShort, 3, 0},   {kSqlInt64, -1, 0},          {kSqlLong, 1, 408},
      {kSqlInt128, 2, 407},  {kSqlText, 1, 414},  {kSqlVarying, 4, 413},       {kSqlQuad, 1, 417},
      {kSqlBoolean, 0, 401}, {kSqlArray, 0, 418}, {kSqlTimeStampTZEx, 0, 425}, {100, 0, 0}};
  for (const auto& [sql_type, sub_type, code] : cases) {
    EXPECT_EQ(TXVCConverterManager::GetDBType(sql_type, sub_type), code) << sql_type;
  }

  const TConverterManager& manager = XVCConverterManager();
  EXPECT_EQ(DBTypeInfos().FindTypeInfoByName("decfloat(34)", xvcBase)->DBType, 421);
  EXPECT_EQ(DBTypeInfos().FindTypeInfo(xvcArray), nullptr);
  // A NUMERIC of precision 18 is fetched as a double for a currency and has no converter to a
  // string; one appears at precision 19.
  EXPECT_EQ(manager.GetFetchConverter(xvcNumeric, 18, 2, dtCurrency)->FetchType, dtDouble);
  EXPECT_EQ(manager.GetFetchConverter(xvcNumeric, 18, 2, dtString), nullptr);
  EXPECT_NE(manager.GetFetchConverter(xvcNumeric, 19, 2, dtString), nullptr);

  EXPECT_EQ(GetSQLTypeName(dtBytes, 16, 0, 0, kSqlText, 1), "CHAR(16) CHARACTER SET OCTETS");
  // The SQL type decides the name here, although the data type says string.
  EXPECT_EQ(GetSQLTypeName(dtString, 40, 0, 0, kSqlInt128, 0), "INT128");
  EXPECT_RAISES(GetSQLTypeName(dtSQLTimeStampOffset, 0, 0, 0, 0, 0), Exception,
                "Unknown data type");
}

TEST(MapRules, CanAskForACharacterSet) {
  TXVCMapRules rules;
  const auto add = [&](int charset_id, TDataType type) {
    rules.AddRule("", xvcVarchar, 1, 10, kAnySize, kAnySize, charset_id, type, kAnySize, kAnySize,
                  /*ignore_errors=*/false, "");
  };
  add(4, dtWideString);
  add(TXVCMapRule::kAnyCharset, dtString);
  // Both rules fit a length of 5, and the one that names character set 4 must win. A length that
  // is not known passes the range of 1 to 10, but 11 does not.
  EXPECT_EQ(rules.FindByDBType(xvcVarchar, 5, 0, 4)->FieldType, dtWideString);
  EXPECT_EQ(rules.FindByDBType(xvcVarchar, kAnySize, 0, 3)->FieldType, dtString);
  EXPECT_EQ(rules.FindByDBType(xvcVarchar, 11, 0, 4), nullptr);
}

}  // namespace
}  // namespace xelvantis
