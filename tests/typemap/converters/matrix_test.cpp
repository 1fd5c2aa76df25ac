/*
 * Tests properties that hold across the whole table of converters instead of single results: which
 * pairs exist, what sizes they ask for, and how their routines behave. ForEachRoutine visits the
 * pairs, and the tests pass it a check that builds slots, converts and compares. The checks cover
 * a round trip through each other type, random bad input, and a source and destination that share
 * memory. A new type or pair is picked up by the loops, but the expected counts must be updated by
 * hand.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "runtime/text/text.h"
#include "support/random_seed.h"
#include "typemap/converters/slot.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::test {
namespace {

using namespace TDataConverters;

// Pairs between two blob types are left out, because they hand over the source's blob object
// instead of copying a value. The trace names the pair in a failure, and a fatal assertion in
// `visit` ends only that call, so later pairs still run.
void ForEachRoutine(const std::function<void(TDataType source, TDataType dest)>& visit) {
  for (TDataType source = 0; source <= dtGuid; ++source) {
    for (TDataType dest = 0; dest <= dtGuid; ++dest) {
      if (!RoutineOf(source, dest) || (IsBlobType(source) && IsBlobType(dest))) continue;
      SCOPED_TRACE(Format("from %d to %d", source, dest));
      visit(source, dest);
    }
  }
}

// The loops go beyond the last known type up to 255, so a converter registered for a stray type
// number would upset the total.
TEST(Matrix, HasTheDestinationsOfEachSource) {
  std::map<TDataType, int> counts;
  int total = 0;
  for (TDataType source = 0; source < 256; ++source) {
    for (TDataType dest = 0; dest < 256; ++dest) {
      if (!Manager().GetOnDemandConverter(source, dest)) continue;
      ++counts[source];
      ++total;
    }
  }
  EXPECT_EQ(total, 756);
  const std::map<TDataType, int> expected = {
      {dtString, 31}, {dtInt8, 22},     {dtBoolean, 22},      {dtDecimal, 23},
      {dtDate, 11},   {dtDateTime, 12}, {dtSQLTimeStamp, 11}, {dtHeapBytes, 31},
      {dtBlob, 30},   {dtTextBlob, 29}, {dtVariant, 25},      {dtGuid, 7}};
  for (const auto& [source, count] : expected) EXPECT_EQ(counts[source], count) << source;
  // Having a converter one way does not imply the other: this pair must stay absent.
  EXPECT_EQ(Manager().GetOnDemandConverter(dtInt8, dtHeapBytes), nullptr);
}

// Money to currency has a reading routine of its own. In the other pair, writing uses the very
// routine that converts a double to currency, which the comparison of function pointers shows.
TEST(Matrix, ToleratesAMoneyRemainderOnlyWhenReading) {
  const TConvertProcedure exact = RoutineOf(dtDouble, dtCurrency);
  EXPECT_NE(Manager().GetOnDemandConverter(dtMoney, dtCurrency)->GetDataConverter, exact);
  EXPECT_EQ(Manager().GetOnDemandConverter(dtCurrency, dtMoney)->PutDataConverter, exact);
}

// Each function is given 10, so the expected numbers show the rule: wide text to bytes doubles it
// to 20, bytes to wide text halve it to 5, and a GUID asks for 38, the length of its text with
// braces, whatever the input. kNone means that the pair has no such function.
TEST(Matrix, SizesTheDestination) {
  constexpr int kNone = -1;
  const struct {
    TDataType Source, Dest;
    int Length, Scale;
  } cases[] = {
      {dtString, dtWideString, 10, kNone},   {dtWideString, dtBytes, 20, kNone},
      {dtBytes, dtWideString, 5, kNone},     {dtVarBytes, dtHeapBytes, 10, kNone},
      {dtGuid, dtBytes, 38, kNone},          {dtHeapBytes, dtGuid, 38, kNone},
      {dtCurrency, dtDecimal, 10, 10},       {dtString, dtDecimal, 0, 0},
      {dtBoolean, dtCurrency, 0, 0},         {dtDecimal, dtString, kNone, kNone},
      {dtTextBlob, dtDecimal, kNone, kNone}, {dtVariant, dtDecimal, kNone, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Format("from %d to %d", c.Source, c.Dest));
    const TOnDemandConverter& pair = *Manager().GetOnDemandConverter(c.Source, c.Dest);
    EXPECT_EQ(pair.CalcLength ? pair.CalcLength(10) : kNone, c.Length);
    EXPECT_EQ(pair.CalcScale ? pair.CalcScale(10) : kNone, c.Scale);
  }
}

// A value of each scalar type that every other type it converts to can hold.
std::string_view SampleOf(TDataType type, TDataType other) {
  // A time holds no day and a date no time, so a pair with a time needs a value on day zero, and
  // other pairs need midnight. 59926525200000 is day zero plus one hour. Any other sample would be
  // truncated and could not come back.
  const bool time = type == dtTime || other == dtTime;
  if (type == dtDate) return "738916";
  if (type == dtTime) return "3600000";
  if (type == dtDateTime) return time ? "59926525200000" : "63842342400000";
  if (type == dtSQLTimeStamp) return time ? "1899-12-30 1:0:0.0" : "2024-1-31 0:0:0.0";
  return type == dtBoolean ? "-1" : type == dtCurrency ? "10000" : "1";
}

TEST(Matrix, BringsEveryScalarBackFromEveryOtherType) {
  ForEachRoutine([](TDataType source, TDataType dest) {
    // An offset does not survive the other types.
    if (ImageSize(source) == 0 || source == dtSQLTimeStampOffset) return;
    const TSlot value(source, SampleOf(source, dest));
    TSlot there(dest, 40);
    TSlot back(source, 0);
    ASSERT_EQ(Convert(value, there, Sized(40)), csSuccess);
    ASSERT_EQ(Convert(there, back, {}), csSuccess);
    // Decimals are compared by value, so the same number may come back with a different number of
    // places.
    if (source == dtDecimal) {
      EXPECT_EQ(BcdCompare(Load<TDecimalRecord>(back.Address()), StrToBcd("1")), 0);
    } else {
      EXPECT_EQ(back.Show(), value.Show());
    }
  });
}

// Texts that nearly parse, or bytes that favour the extremes.
std::string HostileContent(std::mt19937& random) {
  static constexpr std::string_view kTexts[] = {
      "",    "-",    "1e4999",     "-0.000001",     "99999999999999999999",
      "nan", "1e64", "0001-01-01", "23:59:59.9999", "9999-12-31 23:59:59.9999",
      "😀é",  "{"};
  static constexpr size_t kSizes[] = {1, 2, 4, 8, 10, 16, 20, 34, 35};
  if (random() % 2 == 0) return std::string(kTexts[random() % std::size(kTexts)]);
  std::string bytes(kSizes[random() % std::size(kSizes)], 0);
  for (char& byte : bytes) {
    // Zero is listed twice and takes two draws in seven; an arbitrary byte takes only one.
    const char choices[] = {0, 0, 1, '\x7F', '\x80', '\xFF', static_cast<char>(random())};
    byte = choices[random() % std::size(choices)];
  }
  return bytes;
}

TEST(Matrix, NeitherRaisesNorStraysOnHostileValues) {
  // It must live to the end of the test, since its trace adds the seed to failures. All draws come
  // from one generator in a fixed order, so the seed repeats the entire run.
  const test::TRandomSeed seed;
  std::mt19937 random(seed.Value());
  ForEachRoutine([&](TDataType source_type, TDataType dest_type) {
    for (int round = 0; round < 40; ++round) {
      std::string content = HostileContent(random);
      const size_t image_size = ImageSize(source_type);
      TSlot source(source_type, image_size == 0 ? content : "0");
      // Raw bytes go straight over a valid "0", which gets in images that no text could produce.
      // The resize pads or cuts them to the exact image. For types without a fixed image it
      // empties the string, so nothing is copied and the slot keeps its text.
      content.resize(image_size);
      std::copy(content.begin(), content.end(), source.Address());

      TConvertInfo info =
          Sized(static_cast<int>(random() % 70), static_cast<int>(random() % 70) - 1);
      info.SourceOffset = static_cast<int32_t>(random() % 3);
      info.SourceScale = static_cast<int32_t>(random() % 9);
      // Values that do not fit are then written in part, which takes the writes right up to the
      // limit that the checks below test.
      info.IgnoreErrors = true;
      TSlot dest(dest_type, info.DestLen);
      ASSERT_NO_THROW(Convert(source, dest, info)) << ToHex(source.Snapshot());
      if (IsStringType(dest_type) || IsByteArrayType(dest_type)) {
        ASSERT_LE(dest.Length, info.DestLen);
        dest.Show();  // checks the terminator and the length word
      }
    }
  });
}

// Runs each routine twice, once with separate slots and once with source and destination at the
// same address, and expects the same status and value. Only types that lie in the record itself
// qualify; the heap and blob types are left out.
TEST(Matrix, ConvertsInPlace) {
  ForEachRoutine([](TDataType source_type, TDataType dest_type) {
    const auto in_record = [](TDataType type) {
      return ImageSize(type) != 0 || type == dtString || type == dtWideString || type == dtBytes ||
             type == dtVarBytes;
    };
    if (!in_record(source_type) || !in_record(dest_type)) return;
    const TSlot source(source_type, source_type == dtSQLTimeStamp ? "2024-1-31 1:2:3.4" : "12");
    TConvertInfo info = Sized(40);
    info.IgnoreErrors = true;
    TSlot apart(dest_type, 40);
    const TConvertStatus status = Convert(source, apart, info);

    // The extra room lets the result be longer than the source. The value starts one byte into the
    // snapshot, hence the + 1 here and the size less one when it is copied out.
    TBytes shared = source.Snapshot();
    shared.resize(100);
    info.Source = info.Dest = shared.data() + 1;
    info.SourceLen = source.Length;
    EXPECT_EQ(RoutineOf(source_type, dest_type)(info), status);
    TSlot in_place(dest_type, 40);
    std::copy_n(shared.data() + 1, in_place.Snapshot().size() - 1, in_place.Address());
    // The routine was called directly and not through Convert, so the slot must be told the
    // written length before Show can read it.
    in_place.Length = info.DestLen;
    EXPECT_EQ(in_place.Show(), apart.Show());
  });
}

}  // namespace
}  // namespace xelvantis::test
