/*
 * Exercises a value that carries its own kind through text, conversion, comparison, arithmetic and
 * arrays. Tables pair a value with the kind and text expected of it, so a result in the wrong kind
 * fails even if its text is right. Conversions that cannot keep the value raise EVariantError, and
 * arithmetic moves to a wider kind where the operands' kind would overflow.
 */
#include "runtime/variant/variant.h"

#include <cmath>

#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

Variant Date(int year, int month, int day, int hour = 0) {
  return Variant::FromDateTime(EncodeDateTime(year, month, day, hour, 0, 0));
}

TEST(Variant, KeepsItsKindAndWritesItAsText) {
  // TCurrency counts ten-thousandths, so -5 is -0.0005. A date value on day zero with a time
  // writes the time alone.
  const std::tuple<Variant, TVarType, std::string> cases[] = {
      {{}, varEmpty, ""},
      {true, varBoolean, "True"},
      {int8_t{-1}, varShortInt, "-1"},
      {uint16_t{2}, varWord, "2"},
      {UINT64_MAX, varUInt64, "18446744073709551615"},
      {0.1F, varSingle, "0.1"},
      {TCurrency{-5}, varCurrency, "-0.0005"},
      {StrToBcd("1.50"), varDecimal, "1.50"},
      {Date(2024, 1, 31, 12), varDate, "2024-01-31 12:00:00"},
      {Variant::FromDateTime(0.5), varDate, "12:00:00"},
      {u"é", varWideString, "é"},
      {TBytes{'h', 'i'}, varByteArray, "hi"}};
  for (const auto& [value, type, text] : cases) {
    EXPECT_EQ(value.VarType(), type);
    EXPECT_EQ(value.AsString(), text);
  }
}

TEST(Variant, ConvertsWithoutLosingDigits) {
  // This is 2^53 + 1, which a double cannot hold; going through one would return a number ending
  // in 2.
  EXPECT_EQ(Variant(" 9007199254740993 ").AsInt64(), 9007199254740993);
  EXPECT_EQ(Variant(u"18446744073709551615").AsUInt64(), UINT64_MAX);
  EXPECT_EQ(Variant("922337203685477.5807").AsCurrency().Scaled, INT64_MAX);
  EXPECT_EQ(Variant(0.07).AsCurrency().Scaled, 700);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  // True converts to -1, yet further down it compares equal to 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_FALSE(Variant("false").AsBoolean());
  EXPECT_EQ(Variant("1899-12-31 06:00").AsDateTime(), 1.25);
}

TEST(Variant, RefusesConversionsThatWouldLie) {
  EXPECT_RAISES(Variant(int64_t{1} << 31).AsInteger(), EVariantError, "overflow");
  EXPECT_RAISES(Variant(UINT64_MAX).AsInt64(), EVariantError, "overflow");
  EXPECT_RAISES(Variant(-1).AsUInt64(), EVariantError, "overflow");
  EXPECT_RAISES(Variant("1e999").AsDouble(), EVariantError, "overflow");
  EXPECT_RAISES(Variant(double{NAN}).AsCurrency(), EVariantError, "overflow");
  for (const Variant& bad : {Variant::Null(), Variant(""), Variant("1x"), Variant(TBytes{1})}) {
    EXPECT_RAISES(bad.AsInt64(), EVariantError, "Invalid variant type cast");
    EXPECT_RAISES(bad.AsBcd(), EVariantError, "Invalid variant type cast");
    EXPECT_RAISES(bad.AsDateTime(), EVariantError, "Invalid variant type cast");
  }
}

TEST(Variant, OrdersValuesOfMixedKinds) {
  // Must stay in ascending order, since positions in this array supply the expected results.
  // INT64_MAX - 1 and INT64_MAX round to the same double, so they stay apart only if compared as
  // integers.
  const Variant ascending[] = {{},         Variant::Null(),  INT64_MIN,     -0.5,      TCurrency{1},
                               "2",        StrToBcd("10.5"), INT64_MAX - 1, INT64_MAX, UINT64_MAX,
                               double{NAN}};
  for (const Variant& a : ascending) {
    for (const Variant& b : ascending) {
      // Comparing addresses gives the expected sign: the third element against the fifth is 0 - 1
      // = -1. The diagonal expects 0, so NaN equals itself here, and it ranks above the numbers.
      EXPECT_EQ(VarCompare(a, b), (&a > &b) - (&a < &b)) << a.AsString() << " " << b.AsString();
    }
  }
  // Two strings compare as text, whatever their width, so "1" comes before "9"; against a number,
  // a string counts by its value.
  EXPECT_EQ(VarCompare("10", u"9"), -1);
  // As plain numbers these are -1.25 and -1.75, which would put the evening before the morning.
  EXPECT_EQ(VarCompare(Date(1899, 12, 29, 6), Date(1899, 12, 29, 18)), -1);
  EXPECT_TRUE(Date(2024, 1, 31, 7) == Variant("2024-01-31 07:00"));
  EXPECT_TRUE(Variant(true) == Variant(1));
  EXPECT_THROW(VarCompare(1, "one"), EVariantError);
  // Equality answers false for the kind of pair that makes VarCompare throw.
  EXPECT_FALSE(Variant(1) == Variant("one"));
}

TEST(Variant, CalculatesInTheWiderKind) {
  // The kind follows from operands and result: 0.0001 / 8 needs more than the four decimals of a
  // currency and becomes a decimal. A string is added as a number to a decimal, but joined to
  // another string.
  const std::tuple<Variant, TVarType, std::string> cases[] = {
      {Variant(INT32_MAX) + 1, varInt64, "2147483648"},
      {Variant(INT64_MAX) * 2, varDecimal, "18446744073709551614"},
      {Variant(INT64_MIN) - 1, varDecimal, "-9223372036854775809"},
      {Variant(7) / 2, varDouble, "3.5"},
      {Variant(TCurrency{1000}) * 3, varCurrency, "0.3"},
      {Variant(TCurrency{1}) / 8, varDecimal, "0.0000125"},
      {Variant("0.1") + StrToBcd("0.2"), varDecimal, "0.3"},
      {Variant("1") + u"2", varWideString, "12"},
      {Variant::Null() * 2, varNull, ""},
      {Date(1899, 12, 29, 6) + 0.5, varDate, "1899-12-29 18:00:00"},
      {Date(2024, 3, 1) - Date(2024, 2, 1), varDouble, "29"}};
  for (const auto& [value, type, text] : cases) {
    EXPECT_EQ(value.VarType(), type) << text;
    EXPECT_EQ(value.AsString(), text);
  }
  EXPECT_THROW(Variant(1) / 0, EZeroDivide);
  EXPECT_THROW(Variant(TBytes{1}) + 1, EVariantError);
}

TEST(Variant, HoldsArraysOfAnyShape) {
  // Each pair holds the lowest and highest index, both included: 1 to 2 and -1 to 1 give 2 * 3 = 6
  // elements.
  TVariantArray matrix({{1, 2}, {-1, 1}}, varInteger);
  ASSERT_EQ(matrix.Items().size(), 6);
  // Taken before the change below, so it must keep its own elements for the comparison to find a
  // difference.
  const Variant blank = matrix;
  matrix.Items()[5] = 7;
  Variant filled = matrix;
  EXPECT_FALSE(filled == blank);
  EXPECT_TRUE(filled == Variant(matrix));
  // The source lies inside the array that the target itself holds, so assignment must take the
  // element before letting the array go.
  filled = filled.Array().Items()[5];
  EXPECT_EQ(filled.AsInteger(), 7);
  EXPECT_THROW(TVariantArray({{0, INT32_MAX - 1}, {0, 1}}, varByte), EVariantError);
}

TEST(Variant, ArraysHaveAnElementForEachPlaceInTheirBounds) {
  EXPECT_EQ(VarArrayCreate({{1, 2}, {-1, 1}}, varInteger).Array().Items().size(), 6);
  EXPECT_THROW(VarArrayCreate({{2, 0}}, varInteger), EVariantError);
  // Both bounds are modest, but their product is 10,000,000,000 elements; the limit applies to the
  // product, not to each dimension.
  EXPECT_THROW(VarArrayCreate({{0, 99'999}, {0, 99'999}}, varByte), EVariantError);
}

}  // namespace
}  // namespace xelvantis
