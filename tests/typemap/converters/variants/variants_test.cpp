/*
 * Tests conversions into and out of variants and the raw bytes that a variant yields. The first
 * test checks which kind of variant each source type produces; the next two convert variants to
 * typed slots, with errors ignored and strictly. The last one calls GetVariantData directly and
 * compares the bytes in hexadecimal.
 */
#include "typemap/converters/variants/variants.h"
#include "runtime/text/text.h"
#include "typemap/converters/slot.h"

namespace xelvantis::test {
namespace {

using namespace std::string_view_literals;

// Extended, currency and decimal all arrive as doubles. A time of 21600000 milliseconds is 6
// hours, or 0.25 days. In a date-time below zero the fraction still counts forward: the
// millisecond value is day 693593 and a quarter, one day before day 693594, which is date zero, so
// it becomes -1.25.
TEST(Variants, TakeTheKindOfTheirSource) {
  const struct {
    TDataType Source;
    std::string_view Value;
    Variant Result;
    TConvertStatus Status = csSuccess;
  } cases[] = {
      {dtInt8, "-5", int8_t{-5}},
      {dtUInt32, "4000000000", 4000000000U},
      {dtSingle, "0.5", 0.5F},
      {dtExtended, "0.5", 0.5},
      {dtCurrency, "15000", 1.5},
      {dtDecimal, "1.5", 1.5},
      {dtBoolean, "256", true},
      {dtTime, "21600000", Variant::FromDateTime(0.25)},
      {dtDateTime, "59926456800000", Variant::FromDateTime(-1.25)},
      {dtDate, "0", Variant::FromDateTime(0), csInvalidDateTimeValue},
      {dtHeapString, "42", "42"},
      {dtWideString, "42", u"42"},
      {dtVarBytes, "\1\2", TBytes{1, 2}},
  };
  TConvertInfo info;
  // Needed for the invalid date, which stores its substitute value only when errors are ignored.
  info.IgnoreErrors = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TSlot dest(dtVariant, 0);
    EXPECT_EQ(Convert(TSlot(c.Source, c.Value), dest, info), c.Status);
    // The kind is compared separately, so an equal value of the wrong kind cannot pass.
    EXPECT_EQ(dest.Value().VarType(), c.Result.VarType());
    EXPECT_TRUE(dest.Value() == c.Result);
  }
}

TEST(Variants, ConvertOrGiveTheDestinationsEmptyValue) {
  TVariantArray words({{0, 1}}, varWord);
  // In little-endian order the two words are the bytes 1, 2, 3, 4, which the BLOB row expects.
  words.Items()[0] = uint16_t{0x0201};
  words.Items()[1] = uint16_t{0x0403};
  const Variant object = MakeRef<TVariantObject>()->ToVariant();
  // Text turned into bytes carries its terminator: "abc" ends in one zero byte and the wide euro
  // sign in two. The number 258 becomes the four bytes of an int, lowest first. Day 2.5 gives date
  // 693594 plus 2, and its lost half day is reported as csDataTruncated.
  const struct {
    Variant Source;
    TDataType Dest;
    std::string_view Result;
    TConvertStatus Status = csSuccess;
  } cases[] = {
      {300, dtInt8, "127", csValueOutOfRange},
      {int64_t{1} << 32, dtUInt32, "4294967295", csValueOutOfRange},
      {"x", dtInt32, "0", csInvalidIntegerValue},
      {"x", dtDouble, "0", csInvalidNumericValue},
      {"x", dtBoolean, "0", csInvalidBooleanValue},
      {1.25, dtCurrency, "12500"},
      {TCurrency{INT64_MAX}, dtCurrency, "9223372036854775807"},
      {StrToBcd("-1E15"), dtCurrency, "-9223372036854770000", csValueOutOfRange},
      {StrToBcd("922337203685477.5808"), dtCurrency, "9223372036854770000", csValueOutOfRange},
      {StrToBcd("922337203685477.5807"), dtCurrency, "9223372036854775807"},
      {0.1, dtDecimal, "0.1"},
      {int64_t{INT64_MAX}, dtDecimal, "9223372036854775807"},
      {"12345678901234567890.5", dtDecimal, "12345678901234567890.5"},
      {Variant::FromDateTime(2.5), dtDate, "693596", csDataTruncated},
      {Variant::FromDateTime(0.25), dtTime, "21600000"},
      {Variant::FromDateTime(2958466), dtDate, "693594", csInvalidDateTimeValue},  // 10000-01-01
      {Variant::Null(), dtString, ""},
      {u"é", dtHeapString, "é"},
      {object, dtWideString, "", csInvalidDataMapping},
      {258, dtBytes, "\2\1\0\0"sv},
      {"abc", dtBytes, "abc\0"sv},
      {u"€", dtVarBytes, "\xAC\x20\0\0"sv},
      {words, dtBlob, "\1\2\3\4"},
      {Variant(), dtVarBytes, ""},
      {Variant(), dtHeapVarBytes, ""},
      {Variant::Null(), dtBlob, ""},
      {object, dtVarBytes, "", csInvalidDataMapping},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // The destination starts with content, so an expected empty value proves that the routine
    // wrote it.
    TSlot dest(c.Dest, "12345678");
    // For a decimal the length is a precision, and 8 would clamp the long numbers in the table, so
    // numbers get no limit.
    TConvertInfo info = Sized(IsNumberType(c.Dest) ? 0 : 8);
    info.IgnoreErrors = true;
    EXPECT_EQ(Convert(TSlot(c.Source), dest, info), c.Status);
    EXPECT_EQ(dest.Show(), c.Result);
  }
}

// As a float does on its way there, and not as the bound of its storage.
TEST(Variants, ThatDoNotFitACurrencyAreStoredOnlyWhenErrorsAreIgnored) {
  // Currency ends just above 922337203685477, so 1e15 lies outside on either side, as a decimal
  // and as a double.
  for (const Variant& source :
       {Variant(StrToBcd("1E15")), Variant(StrToBcd("-1E15")), Variant(1e15), Variant(-1e15)}) {
    SCOPED_TRACE(source.AsString());
    TSlot dest(dtCurrency, "1");
    // Default options are strict here. A decimal source of its own type stores the bound even
    // then, but from a variant the old value must stay.
    EXPECT_EQ(Convert(TSlot(source), dest, TConvertInfo()), csValueOutOfRange);
    EXPECT_EQ(dest.Show(), "1");
  }
}

// The bytes appear in memory order, lowest first: the single 1.0 is 0x3F800000 and reads 0000803F.
// A date-time is the image of its double, and a currency that of its scaled integer. True is the
// single byte FF.
TEST(VariantData, IsTheImageOfItsKind) {
  const std::pair<Variant, std::string_view> cases[] = {
      {true, "FF"},
      {uint8_t{200}, "C8"},
      {int64_t{-2}, "FEFFFFFFFFFFFFFF"},
      {uint64_t{1} << 63, "0000000000000080"},
      {1.0F, "0000803F"},
      {Variant::FromDateTime(2), "0000000000000040"},
      {TCurrency{1}, "0100000000000000"},
      {TBytes{1, 2}, "0102"}};
  for (const auto& [value, image] : cases) {
    EXPECT_EQ(ToHex(TDataConverters::GetVariantData(value).value()), image);
  }
}

}  // namespace
}  // namespace xelvantis::test
