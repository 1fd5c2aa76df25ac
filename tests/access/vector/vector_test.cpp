/*
 * Exercises TCRVector, a vector with one element type that can be filled and read as text, arrays,
 * raw bytes or single elements, stored densely or sparsely. Most tests build a vector from text
 * through Parse, change it through one form and read it back through another. Conversions between
 * half and single precision are checked against Python, which must therefore be available.
 * Elements count from 1 unless the vector's format settings say otherwise.
 */
#include "access/vector/vector.h"

#include <bit>
#include <cmath>

#include "runtime/text/text.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

// Starts with no dimensions, because SetAsString takes the number of elements from the text.
Ref<TCRVector> Parse(TDataType type, std::string_view text) {
  auto vector = MakeRef<TCRVector>(type, 0);
  vector->SetAsString(text);
  return vector;
}

TEST(Float16, WidensAsPythonDoesAndComesBackThroughNumberAndText) {
  const std::string expected =
      RunCommand(Python("import struct\n"
                        "for h in range(65536): print(struct.unpack('<I', struct.pack('<f', "
                        "struct.unpack('<e', struct.pack('<H', h))[0]))[0])"));
  const auto lines = SplitLines(expected);
  TCRVector vector(dtFloat16Vector, 1);
  for (int pattern = 0; pattern <= UINT16_MAX; ++pattern) {
    const float value = HalfToSingle(pattern);
    if (pattern == 0x8000) continue;  // Narrowing drops the sign of zero.
    // This stands before the NaN check on purpose: NaN patterns too must survive widening and
    // narrowing, though their widened bits are not compared with Python's.
    ASSERT_EQ(SingleToHalf(value), pattern);
    if (std::isnan(value)) continue;
    ASSERT_EQ(std::to_string(std::bit_cast<uint32_t>(value)), lines.at(pattern));
    vector.SetAsHalf(1, pattern);
    vector.SetAsString(vector.GetAsString());
    ASSERT_EQ(vector.AsHalf(1), pattern);
  }
}

TEST(Float16, RoundsTiesAwayFromZeroAndKeepsNaN) {
  // 65504 (0x7BFF) is the largest finite half, and 65520 lies midway to 65536, so it becomes
  // infinity while 65519 does not. 1.00048828125 is 1 + 2^-11, midway between 0x3C00 and 0x3C01;
  // rounding to even would give 0x3C00.
  EXPECT_THAT(
      Parse(dtFloat16Vector, "[1.5, -2, 65519, 65520, 1e5, -1e-10, 6e-8, 1.9999, 1.00048828125]")
          ->AsHalfArray(),
      ElementsAre(0x3E00, 0xC000, 0x7BFF, 0x7C00, 0x7C00, 0, 1, 0x4000, 0x3C01));
  // The single mantissa bit of this NaN is too low to fit in a half. Plain truncation would leave
  // an empty mantissa, which means infinity.
  EXPECT_TRUE(std::isnan(HalfToSingle(SingleToHalf(std::bit_cast<float>(0x7F800001)))));
}

TEST(Vector, PrintsTheShortestTextThatReadsBack) {
  // The nearest half to 0.1 is 0.0999755859375, yet "0.1" is printed because it already reads back
  // as the same pattern.
  const std::pair<TDataType, std::string> cases[] = {
      {dtFloat16Vector, "[0.1,65504,-3.14]"},
      {dtFloat32Vector, "[1,0.1,7.038531e-26,Nan,-Inf]"},
      {dtFloat64Vector, "[0.30000000000000004,1e+300]"},
      {dtInt8Vector, "[-128,127]"},
      {dtUInt8Vector, "[0,255]"},
      {dtBitVector, "[1,0,0,0,0,0,0,1]"},
      {dtSparseFloat32Vector, "[0,2.5,0]"},
      {dtInt8Vector, "[]"},
  };
  // Characters before the opening and after the closing bracket are ignored.
  for (const auto& [type, text] : cases)
    EXPECT_EQ(Parse(type, " v" + text + "x")->GetAsString(), text);

  // These settings bring braces, semicolons, a decimal comma and two decimals, and make the
  // elements count from 0.
  TCRVector other(dtFloat64Vector, 0, {2, 9, 0, '{', '}', ';', ','});
  other.SetAsString("{0,5; 1}");
  EXPECT_EQ(other.AsDouble(0), 0.5);
  EXPECT_EQ(other.GetAsString(), "{0,50;1,00}");
}

TEST(Vector, TakesAndGivesArraysAndElementsOfItsType) {
  TCRVector halves(dtFloat16Vector, 0);
  halves.SetAsHalfArray({0x3C00, 0xC000});
  EXPECT_THAT(halves.AsDoubleArray(), ElementsAre(1, -2));
  halves.SetAsDoubleArray({0.5, 3, 4});
  // A variant of a half element holds its bit pattern, 0x3800, and not the number 0.5.
  EXPECT_EQ(halves.AsVariant(1), 0x3800);
  EXPECT_EQ(halves.Dimensions(), 3);

  TCRVector bytes(dtUInt8Vector, 0);
  bytes.SetAsByteArray({255, 1});
  EXPECT_THAT(bytes.AsByteArray(), ElementsAre(255, 1));
  TCRVector signed_bytes(dtInt8Vector, 0);
  signed_bytes.SetAsShortIntArray({-128, 1});
  EXPECT_EQ(signed_bytes.AsVariant(1), -128);

  TCRVector bits(dtBitVector, 0);
  // A nonzero value such as 7 is stored as 1. Elements fill a byte from its lowest bit, so once
  // elements 2 and 3 alone are set the buffer holds 0b110.
  bits.SetAsBitArray({0, 7, 0, 0, 0, 0, 0, 1});
  bits.SetAsBit(8, /*value=*/false);
  bits.SetAsVariant(3, true);
  EXPECT_TRUE(bits.AsBit(2));
  EXPECT_THAT(bits.AsBitArray(), ElementsAre(0, 1, 1, 0, 0, 0, 0, 0));
  EXPECT_THAT(ToBytes(bits.GetBuffer()), ElementsAre(0b110));
}

TEST(Vector, ARefusedChangeLeavesItAsItWas) {
  const auto bits = Parse(dtBitVector, "[1,0,0,0,0,0,0,0]");
  const auto bytes = Parse(dtInt8Vector, "[1,2]");
  EXPECT_RAISES(bytes->SetAsString("[3,4"), Exception, "Invalid vector string");
  // The first two values are valid and the third does not fit, so nothing may be stored until the
  // whole text has been read.
  EXPECT_RAISES(bytes->SetAsString("[3,4,128]"), Exception, "out of range");
  EXPECT_RAISES(bytes->SetAsString("[3,]"), EConvertError, "");
  EXPECT_RAISES(bytes->SetAsVariant(1, 300), Exception, "out of range");
  EXPECT_RAISES(bytes->SetAsShortInt(3, 1), Exception, "must be in range 1 - 2.");
  EXPECT_RAISES(bytes->AsShortInt(0), Exception, "Index out of range");
  EXPECT_RAISES(bytes->SetAsByteArray({1}), Exception, "Cannot access a Int8 vector as desired");
  EXPECT_RAISES(bytes->SetAsSparseArray({}), Exception, "Cannot access a consistent vector");
  EXPECT_RAISES(bytes->SetDimensions(65536), Exception, "must be in range 0 - 65535.");
  // An Int8 element takes one byte, so 65536 bytes would mean one dimension more than the limit of
  // 65535.
  EXPECT_RAISES(bytes->SetBuffer(TBytes(65536)), Exception, "Invalid vector dimensions");
  EXPECT_RAISES(bytes->Assign(*bits), Exception, "Invalid assign type");
  EXPECT_RAISES(bytes->Compare(*bits), Exception, "Invalid compare type");
  bytes->SetIsNull(false);
  EXPECT_THAT(bytes->AsShortIntArray(), ElementsAre(1, 2));

  EXPECT_RAISES(bits->SetDimensions(12), Exception, "must be a multiple of 8.");
  EXPECT_RAISES(bits->SetAsString("[0,0,0,0,0,0,0,2]"), Exception, "out of range");
  EXPECT_EQ(bits->Dimensions(), 8);
  EXPECT_THAT(ToBytes(bits->GetBuffer()), ElementsAre(1));

  EXPECT_RAISES(Parse(dtFloat32Vector, "[]")->SetBuffer(TBytes(5)), Exception, "Invalid bytes");
  EXPECT_RAISES(TCRVector(dtSparseVariantVector, 1), Exception, "Unsupported vector type");
}

TEST(Vector, ASparseOneKeepsEachIndexOnceAndInOrder) {
  TCRVector vector(dtSparseFloat16Vector, 8);
  vector.BeginUpdate();
  // Indexes 7 and 3 come twice and out of order; three entries must remain, in rising order.
  for (const int index : {7, 3, 5, 7, 3}) vector.SetAsDouble(index, index / 2.0);
  vector.EndUpdate();
  EXPECT_EQ(vector.Count(), 3);
  EXPECT_EQ(vector.GetAsString(), "[0,0,1.5,0,2.5,0,3.5,0]");
  EXPECT_THAT(vector.AsSingleArray(), ElementsAre(0, 0, 1.5, 0, 2.5, 0, 3.5, 0));
  EXPECT_RAISES(vector.SetAsSingleArray({1}), Exception, "Use AsSparseArray instead.");

  for (const int index : {0, 65536}) {
    // The first pair is valid, so a vector that stored pairs as it checked them would lose its old
    // entries here.
    EXPECT_RAISES(vector.SetAsSparseArray({{1, 1}, {index, 1}}), Exception, "Index out of range");
  }
  EXPECT_EQ(vector.Count(), 3);
  vector.SetAsSparseArray({{12, 0x3C00}, {5, 0xC000}});
  // The dimensions grow from 8 to the highest index given, 12.
  EXPECT_EQ(vector.Dimensions(), 12);
  EXPECT_EQ(vector.AsSparseArray().front().Index, 5);
  EXPECT_EQ(vector.AsSingle(5), -2);
  // Setting the dimensions discards the sparse entries even when the number stays the same.
  vector.SetDimensions(12);
  EXPECT_TRUE(vector.GetIsNull());
}

TEST(Vector, CopiesTakeTheShapeAndNeverChangeTheSource) {
  const auto source = MakeRef<TInternalVector>(dtSparseUInt8Vector, 4);
  const auto copy = Parse(dtSparseUInt8Vector, "[1,2]");
  copy->Assign(*source);
  // Being copied must not make the unwritten source allocate a buffer.
  EXPECT_TRUE(source->GetBuffer().empty() && source->GetIsNull() && copy->GetIsNull());

  source->SetAsByte(3, 9);
  source->Disconnect();
  copy->Assign(*source);
  // One value for one stored entry replaces that value and keeps its index, 3.
  copy->SetBuffer(TBytes{7});
  EXPECT_EQ(copy->GetAsString(), "[0,0,7,0]");
  copy->SetBuffer(TBytes{1, 2, 3, 4, 5});
  EXPECT_EQ(copy->AsByte(5), 5);

  const auto dense = Parse(dtFloat32Vector, "[1,2,3]");
  dense->SetIsNull(true);
  EXPECT_EQ(dense->AsSingle(3), 0);
  EXPECT_TRUE(dense->GetIsNull());
  // Writing to a null vector starts from zeros, so the earlier 1 and 3 do not return, but the
  // three dimensions are kept.
  dense->SetAsSingle(2, 4);
  EXPECT_EQ(dense->GetAsString(), "[0,4,0]");
}

TEST(Vector, ComparesByCountThenIndexesThenElements) {
  const struct {
    TDataType type;
    std::string a, b;
    int order;
  } cases[] = {
      {dtInt8Vector, "[9,9,9]", "[0,0,0,0]", -1},
      {dtInt8Vector, "[1,-1]", "[1,1]", -1},
      {dtFloat32Vector, "[0,Inf]", "[1e-8,Inf]", 0},
      {dtFloat64Vector, "[0]", "[1e-8]", -1},
      {dtFloat64Vector, "[Nan]", "[Nan]", 1},
      {dtFloat16Vector, "[Nan,-1]", "[5,-2]", 1},
      {dtBitVector, "[1,0,0,0,0,0,0,0]", "[0,1,0,0,0,0,0,0]", -1},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Parse(test.type, test.a)->CompareVector(*Parse(test.type, test.b)), test.order)
        << test.a;
  }
  TCRVector a(dtSparseInt8Vector, 4);
  TCRVector b(dtSparseInt8Vector, 4);
  a.SetAsShortInt(1, 5);
  b.SetAsShortInt(2, 5);
  // Both hold one entry of value 5, at different indexes. Which comes first is left open, but
  // swapping the operands must reverse the sign.
  EXPECT_EQ(a.Compare(b), -b.Compare(a));
  EXPECT_NE(a.Compare(b), 0);
}

}  // namespace
}  // namespace xelvantis::test
