/*
 * Exercises field storage through a one-record, one-field table: raw bytes, Variants, BLOBs and
 * comparison. Raw writes go through PutField and come back through GetField into a buffer of the
 * promised size, while Put and Get take the Variant path and convert. The table-driven tests build
 * a new table for each row, so options and data do not leak between rows. The comparison tests
 * work either on two fields of one record or on bare value references that need no open table.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "foundation/blob/blob.h"
#include "foundation/record/table.h"
#include "foundation/timestamp/timestamp_text.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using namespace std::string_literals;
using test::TTable;

// A table of one record with one field.
class TCell : public TTable {
 public:
  // The base must come first: it defines the column and opens the table, which Fields() and Add()
  // rely on. Scale is set after the null record is added, so it affects later writes only.
  explicit TCell(TDataType type, uint16_t length = 0, uint16_t scale = 0)
      : TTable({{"f", type, length}}), Field(Fields()[0]), Record(Add()) {
    Field.Scale = scale;
  }

  void Put(const Variant& value) { PutFieldAsVariant(Field, Record, value, /*exact_value=*/false); }
  // The default len of 0 suits values whose size comes from the type or from their own prefix. A
  // null value pointer stores null.
  void Write(const void* value, uint16_t len = 0, bool exact = false) {
    PutField(Field, Record, value, len, {.ExactValue = exact});
  }

  // What GetField writes into a buffer of just the promised size, which is filled with "?" first.
  std::string Read(size_t size) {
    // Bytes that GetField leaves alone stay "?", so an expected trailing "?" proves that it wrote
    // no further. A size beyond the promised buffer gives a shorter string and fails the
    // comparison.
    std::string buffer(GetFieldBufferSize(Field.DataType(), Field.Length), '?');
    // State describes the latest read, so a check on it must follow the Read it belongs to.
    State = GetField(Field, Record, buffer.data(), /*need_convert=*/false);
    return buffer.substr(0, size);
  }
  template <class T>
  T Read() {
    // The temporary string lives until the end of the full expression, long enough for Load to
    // copy the value out. T must fit the promised buffer.
    return Load<T>(
        Read(sizeof(T)).data());  // NOLINT(bugprone-sizeof-expression): T may be a pointer
  }

  // Lets a test switch line end conversion on between two accesses to the same cell.
  bool GetConvertEOL() override { return ConvertEOL; }

  // Refers into the table's own field list, so changes such as Scale act on the live column.
  TFieldDesc& Field;
  // The stored record itself, not an edit copy: Put and Write change it directly, with no
  // BeginEdit or PostRecord.
  uint8_t* Record;
  TFieldState State;
  bool ConvertEOL = false;
};

TEST(FieldAccess, CutsTrimsAndConvertsText) {
  for (const TDataType type : {dtString, dtHeapString}) {
    TClosing<TCell> cell(type, 4);
    // Eight characters are cut to the column's four, blanks included. The fixed-char option leaves
    // these variable types alone; the var-char option then trims the value already stored, so
    // trimming happens on reading.
    cell.Write("ab  cdef", 8);
    EXPECT_EQ(cell.Read(6), "ab  \0?"s);
    cell.SetTrimFixedChar(true);
    EXPECT_EQ(cell.Get("f"), "ab  ");
    cell.SetTrimVarChar(true);
    EXPECT_EQ(cell.Read(3), "ab\0"s);
    EXPECT_EQ(cell.State.Len, 2);
    EXPECT_EQ(cell.Get("f"), "ab");

    cell.ConvertEOL = true;
    // The lone line feed becomes a pair, which makes five characters of four. The length limit
    // holds after conversion too, so the "b" is lost.
    cell.Write("\r\n\nb", 4);
    EXPECT_EQ(cell.Read(6), "\r\n\r\n\0?"s);
    cell.Write(nullptr);
    // For null nothing is copied and the "?" stays, so a caller has to look at IsBlank before
    // using the buffer.
    EXPECT_EQ(cell.Read(1), "?");
    EXPECT_TRUE(cell.State.IsBlank);
  }
  for (const TDataType type : {dtWideString, dtHeapWideString}) {
    TClosing<TCell> cell(type, 4);
    cell.ConvertEOL = true;
    cell.SetTrimVarChar(true);
    // Cut to four units and trimmed, this leaves é, CR and LF. Len counts those 3 UTF-16 units,
    // not their 6 bytes, and the terminator brings the output to 8 bytes.
    cell.Write(u"é\n  x", 5);
    EXPECT_EQ(cell.Read(8), AsText(AsBytes(u"é\r\n\0"s)));
    EXPECT_EQ(cell.State.Len, 3);
  }
}

TEST(FieldAccess, PadsFixedBytesAndCountsVariableOnes) {
  TClosing<TCell> fixed(dtBytes, 5);
  // Three bytes in a field of five are padded with zeros. The sixth byte stays "?", so no
  // terminator follows.
  fixed.Write("abc", 3);
  EXPECT_EQ(fixed.Read(6), "abc\0\0?"s);

  for (const TDataType type : {dtVarBytes, dtHeapVarBytes}) {
    TClosing<TCell> cell(type, 2);
    // The data starts with its own two-byte length, low byte first. Length 3 is cut to the
    // column's 2, and the prefix read back says 2 as well.
    cell.Write("\3\0abc");
    EXPECT_EQ(cell.Read(5), "\2\0ab?"s);
    // Here a null pointer with length 0 stores an empty value, unlike Write(nullptr), which stores
    // null.
    cell.PutDataToRecord(cell.Field, cell.Field.ValuePtr(cell.Record), cell.Record, nullptr, 0, {});
    EXPECT_EQ(cell.Get("f"), TBytes());
  }
}

TEST(FieldAccess, WidensAndRoundsNumbers) {
  TClosing<TCell> word(dtUInt32);
  word.Put(UINT32_MAX);
  // The 32-bit field is handed out as 64 bits. With the top bit set, a sign extension would show
  // as a far larger number.
  EXPECT_EQ(word.Read<uint64_t>(), UINT32_MAX);

  // Halves round away from zero, so 1.25 at scale 1 gives 1.3 and -1.25 gives -1.3. Scale 0 means
  // no rounding, and an exact write skips it. Scale 400 leaves the value alone, as 10 to the 400th
  // does not fit a double.
  const struct {
    TDataType Type;
    uint16_t Scale;
    bool Exact;
    double Value, Stored;
  } cases[] = {{dtDouble, 1, false, 1.25, 1.3},   {dtDouble, 1, false, -1.25, -1.3},
               {dtDouble, 0, false, 2.5, 2.5},    {dtDouble, 1, true, 1.25, 1.25},
               {dtMoney, 1, false, 1.25, 1.25},   {dtSingle, 1, false, 1.25, 1.25},
               {dtDouble, 400, false, 1.25, 1.25}};
  for (const auto& c : cases) {
    TClosing<TCell> cell(c.Type, 0, c.Scale);
    cell.Write(&c.Value, 0, c.Exact);
    EXPECT_EQ(cell.Read<double>(), c.Stored);
  }
}

TEST(FieldAccess, GivesDatesAsDayNumbersAndNeverRoundsIntoTheNextDay) {
  // The last double before midnight. Rounded to milliseconds it would become the first day of year
  // 10000, so the time has to be cut to 86,399,999 instead.
  const Variant last_moment =
      Variant::FromDateTime(std::nextafter(EncodeDate(9999, 12, 31) + 1, 0));
  TClosing<TCell> date(dtDate), time(dtTime), both(dtDateTime);
  for (TCell* cell : {&date, &time, &both}) cell->Put(last_moment);
  EXPECT_EQ(date.Read<int32_t>(), 3'652'059);
  EXPECT_EQ(time.Read<int32_t>(), 86'399'999);
  EXPECT_EQ(both.Read<double>(), 3'652'059 * 86'400'000.0 + 86'399'999);
  EXPECT_EQ(both.Get("f").AsDateTime(), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));

  // Day 693,593 is 1899-12-29, one day before the zero of TDateTime, and 21,600,000 ms is 06:00.
  // The fraction runs forward from midnight even on negative days, hence -1.25 and not -0.75.
  const double morning_before_zero = 693'593 * 86'400'000.0 + 21'600'000;
  both.Write(&morning_before_zero);
  EXPECT_EQ(both.Get("f").AsDateTime(), -1.25);
  // Day numbers start at 1, so 0 is refused.
  const int32_t no_day = 0;
  EXPECT_THROW(date.Write(&no_day), EConvertError);
}

TEST(FieldAccess, TakesBackWhatItGaveOut) {
  const std::pair<TDataType, Variant> cases[] = {{dtTime, Variant::FromDateTime(0.25)},
                                                 {dtGuid, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
                                                 {dtVariant, 1.5}};
  for (const auto& [type, value] : cases) {
    TClosing<TCell> from(type, kGuidTextLength), to(type, kGuidTextLength);
    from.Put(value);
    Variant variant;
    TBytes bytes(from.GetFieldBufferSize(type, kGuidTextLength));
    // GetField assigns to a live Variant for dtVariant, so raw bytes will not do as its target.
    // The other types fill plain bytes.
    void* buffer = type == dtVariant ? static_cast<void*>(&variant) : bytes.data();
    to.Write(buffer, from.GetField(from.Field, from.Record, buffer, /*need_convert=*/false).Len);
    EXPECT_EQ(to.Get("f"), value) << type;
  }
}

TEST(FieldVariants, ComeBackInTheFieldsOwnKind) {
  const Variant stamp = VarSQLTimeStampCreate(StrToSQLTimeStamp("2020-02-29 01:02:03.456789"));
  const Variant offset =
      VarSQLTimeStampOffsetCreate(StrToSQLTimeStampOffset("2020-02-29 01:02:03.456789 -05:30"));
  // Bounds 5 to 6 check that the bytes are taken by position and not by an index starting at zero.
  TVariantArray from_five({{5, 6}}, varByte);
  from_five.Items()[0] = 1;
  from_five.Items()[1] = 2;
  const struct {
    TDataType Type;
    Variant In, Out;
  } cases[] = {
      {dtString, 12, "12"},
      {dtHeapString, std::string(3000, 'x'), std::string(3000, 'x')},
      {dtWideString, "é", u"é"},
      {dtHeapWideString, u"", u""},
      {dtInt8, -128, int8_t{-128}},
      {dtUInt8, "255", uint8_t{255}},
      {dtInt16, 2.5, int16_t{2}},
      {dtUInt16, 65535, uint16_t{65535}},
      {dtInt32, "12", 12},
      {dtUInt32, "4294967295", UINT32_MAX},
      {dtInt64, "-9223372036854775808", INT64_MIN},
      {dtUInt64, "18446744073709551615", UINT64_MAX},
      {dtSingle, "1.26", 1.3F},
      {dtDouble, 1.26, 1.3},
      {dtExtended, 7, 7.0},
      {dtCurrency, "1.2345", TCurrency{12345}},
      {dtDecimal, "-12.50", StrToBcd("-12.50")},
      {dtDate, Variant::FromDateTime(3.75), Variant::FromDateTime(3)},
      {dtTime, Variant::FromDateTime(3.75), Variant::FromDateTime(0.75)},
      {dtSQLTimeStamp, stamp, stamp},
      {dtSQLTimeStamp, offset, stamp},
      {dtSQLTimeStampOffset, offset, offset},
      {dtBoolean, 65536, true},
      {dtBoolean, 0.25, true},
      {dtBoolean, "False", false},
      {dtBytes, TBytes{1, 2}, TBytes{1, 2}},
      {dtHeapVarBytes, from_five, TBytes{1, 2}},
      {dtBlob, "ab", TBytes{'a', 'b'}},
      {dtTextBlob, "", ""},
      {dtWideTextBlob, "é", u"é"},
      {dtVariant, 1.5F, 1.5F},
      {dtGuid, "", "{00000000-0000-0000-0000-000000000000}"},
      {dtGuid, std::string(50, 'x'), std::string(38, 'x')},
      {dtInt32, Variant(), Variant::Null()},
  };
  for (const auto& c : cases) {
    // Length 4000 holds the 3000-character text, though a GUID still stops at 38. Scale 1 turns
    // 1.26 into 1.3 for single and double, while currency keeps 1.2345.
    TClosing<TCell> cell(c.Type, 4000, 1);
    cell.Put(c.In);
    const Variant value = cell.Get("f");
    // Kind and text are checked apart, so a right value in the wrong kind, such as 12 for "12",
    // fails.
    EXPECT_EQ(value.VarType(), c.Out.VarType()) << c.Type;
    EXPECT_EQ(value.AsString(), c.Out.AsString()) << c.Type;
    cell.Put(Variant::Null());
    EXPECT_TRUE(cell.Get("f").IsNull()) << c.Type;
  }
}

TEST(FieldVariants, AreRefusedWithoutTouchingTheRecord) {
  const struct {
    TDataType Type;
    Variant Value;
    const char* Message;
  } cases[] = {
      {dtInt8, 128, "out of range"},
      {dtUInt8, -1, "out of range"},
      {dtInt16, "32768", "out of range"},
      {dtInt32, int64_t{1} << 32, "out of range"},
      {dtUInt32, -1, "out of range"},
      {dtInt64, UINT64_MAX, "out of range"},
      {dtInt64, std::nan(""), "out of range"},
      {dtUInt64, "-1", "out of range"},
      {dtSingle, 1e300, "out of range"},
      {dtInt32, "x", "x"},
      {dtInt32, true, "Cannot convert type"},
      {dtUInt64, TCurrency{10000}, "Cannot convert type"},
      {dtFlatArray, 1, "Cannot convert type"},
      {dtVarBytes, "text", "Invalid VType"},
      {dtVarBytes, TBytes(9), "Invalid data size"},
      {dtHeapVarBytes, TBytes(65536), "Invalid data size"},
  };
  for (const auto& c : cases) {
    TClosing<TCell> cell(c.Type, 8);
    // A refused value must leave the record's bytes as they were, so conversion and range checks
    // come before the store. For example, 2 to the 32nd would be cut to 0 in an int32, and 65536
    // bytes overflow a 16-bit length.
    const TBytes before(cell.Record, cell.Record + cell.RecordSize());
    EXPECT_RAISES(cell.Put(c.Value), Exception, c.Message) << c.Type;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), cell.Record)) << c.Type;
  }
  TClosing<TCell> cell(dtFlatArray);
  // No value can be put into this type, so the null flag is cleared by hand; Get then has to
  // convert and fails.
  cell.SetNull(cell.Field, cell.Record, /*value=*/false);
  EXPECT_RAISES(cell.Get("f"), EConvertError, "Cannot convert type 36");
}

TEST(FieldVariants, AreMadeOfACallersBufferToo) {
  TClosing<TCell> cell(dtHeapString, 9);
  const char* text = "abc";
  // With inline_heap_value false the buffer holds a pointer to the text, otherwise the text
  // itself. Length 2 ends the value before the terminator does.
  EXPECT_EQ(cell.GetValueAsVariant(cell.Field, &text, 2, false, /*inline_heap_value=*/false), "ab");
  EXPECT_EQ(cell.GetValueAsVariant(cell.Field, text, 2, false, /*inline_heap_value=*/true), "ab");
}

TEST(BlobField, IsNullOnlyWhileItHoldsNothing) {
  TClosing<TCell> cell(dtBlob);
  TBlob& blob = cell.GetBlob(cell.Field, cell.Record);
  // The object's address is given out even while the BLOB is empty and the field counts as null.
  EXPECT_EQ(cell.Read<TSharedObject*>(), &blob);
  EXPECT_TRUE(cell.State.IsBlank);
  // Changing the object directly is enough to end null, as the state follows the contents.
  blob.SetAsString("x");
  EXPECT_FALSE(cell.GetNull(cell.Field, cell.Record));
  cell.TruncateBlob(cell.Field, cell.Record, 0, TBlobUnits::kBytes);
  EXPECT_TRUE(cell.GetNull(cell.Field, cell.Record));

  // Unlike Add, this creates no BLOB object for the new record, so GetBlob has nothing to return.
  cell.AppendBlankRecord();
  EXPECT_RAISES(cell.GetBlob(cell.Field, cell.CurrentRecord()), EAssertionFailed,
                "Object for field f (0) = nil");
  TBytes copy = cell.AllocRecBuf();
  cell.GetRecord(copy.data());
  cell.AddRefComplexFields(copy.data(), /*create_missing=*/true);
  EXPECT_TRUE(cell.GetBlob(cell.Field, copy.data()).IsNull());
  cell.FreeComplexFields(TRecordRefs(copy.data()), /*with_blobs=*/true);
  // The copy needs a reference of its own, which the last FreeComplexFields gives back. Without it
  // the stored record would lose its BLOB.
  blob.AddRef();
  TData::SetBlob(cell.Field, copy.data(), blob);
  EXPECT_EQ(&cell.GetBlob(cell.Field, copy.data()), &blob);
  cell.FreeComplexFields(TRecordRefs(copy.data()), /*with_blobs=*/true);

  TClosing<TCell> number(dtInt32);
  EXPECT_RAISES(number.GetBlob(number.Field, number.Record), Exception, "Field is not BLOB");
}

TEST(BlobField, IsReadAndWrittenInTheOtherTextWidth) {
  TClosing<TCell> wide(dtWideTextBlob);
  wide.Set("f", "éèabcd");
  // Positions and counts are UTF-8 bytes here although the BLOB holds UTF-16: é and è take two
  // each, so "a" is at 4. Count 0 reads to the end, and position 1 falls inside é.
  const auto read = [](TCell& cell, size_t position, size_t count, TBlobOptions options = {}) {
    TBytes buffer(32);
    buffer.resize(cell.ReadBlob(cell.Field, cell.Record, position, count, buffer, options));
    return std::string(AsText(buffer));
  };
  EXPECT_EQ(read(wide, 2, 4), "èab");
  EXPECT_EQ(read(wide, 4, 0), "abcd");
  EXPECT_EQ(read(wide, 4, 100), "abcd");
  EXPECT_RAISES(read(wide, 1, 1), Exception, "Invalid BLOB position");

  // "ü" replaces one character, not two bytes: "éèabcd" becomes "éèübcd", 9 bytes in UTF-8. Size 7
  // then keeps "éèüb", while the rollback still gives the 8 bytes from before.
  wide.WriteBlob(wide.Field, wide.Record, 4, AsBytes("ü"), TBlobUnits::kBytes);
  wide.SetBlobSize(wide.Field, wide.Record, 7, {});
  EXPECT_EQ(wide.Get("f"), u"éèüb");
  EXPECT_EQ(wide.GetBlobSize(wide.Field, wide.Record, {.FromRollback = true}), 8);
  EXPECT_EQ(read(wide, 0, 0, {.FromRollback = true}), "éèabcd");
  EXPECT_EQ(wide.GetFieldAsVariant(wide.Field, wide.Record, true), u"éèabcd");

  TClosing<TCell> narrow(dtTextBlob);
  narrow.WriteBlob(narrow.Field, narrow.Record, 0, AsBytes(u"éèab"), TBlobUnits::kUtf16);
  EXPECT_EQ(read(narrow, 2, 4, {.Units = TBlobUnits::kUtf16}), AsText(AsBytes(u"èa")));
  // Six UTF-16 bytes are three characters, "éèa", and the result is their stored size, 5. Growing
  // to 10 adds two zero characters.
  EXPECT_EQ(narrow.TruncateBlob(narrow.Field, narrow.Record, 6, TBlobUnits::kUtf16), 5);
  narrow.SetBlobSize(narrow.Field, narrow.Record, 10, {.Units = TBlobUnits::kUtf16});
  EXPECT_EQ(narrow.Get("f"), "éèa\0\0"s);
}

TEST(Comparison, ReadsEachValueByItsOwnType) {
  const auto date = Variant::FromDateTime;
  const double millisecond = 1.0 / kMSecsPerDay;
  // Rows are picked so that a careless conversion gives another order: 257 cut to 8 bits equals 1,
  // -1 has the bits of UINT64_MAX, and INT64_MAX rounds up to 2 to the 63rd as a double. Date
  // -1.75 is 18:00 and -1.25 is 06:00 of the same day, so the first is later.
  const struct {
    TDataType FirstType;
    Variant First;
    TDataType SecondType;
    Variant Second;
    int Order;
    // With coPartialKey the first value may be a prefix of the second, but not the reverse; with
    // coPartialCompare it may occur inside it. Null sorts first unless coInvertNullOrder is set.
    TCompareOptions Options = {};
  } cases[] = {
      {dtInt8, 1, dtInt32, 257, -1},
      {dtInt64, -1, dtUInt64, UINT64_MAX, -1},
      {dtInt64, INT64_MAX, dtDouble, 0x1p63, -1},
      {dtSingle, 0.5, dtExtended, 0.5, 0},
      {dtExtended, "1.000000000000000001", dtExtended, 1, 1},
      {dtDouble, std::nan(""), dtDouble, 1, 1},
      {dtCurrency, TCurrency{INT64_MAX}, dtCurrency, TCurrency{INT64_MAX - 1}, 1},
      {dtCurrency, 2, dtInt16, 2, 0},
      {dtDecimal, "18446744073709551615.1", dtUInt64, UINT64_MAX, 1},
      {dtCurrency, "0.5", dtDouble, 0.5, 0},
      {dtDecimal, "0.75", dtSingle, 0.5, 1},
      {dtInt32, 9, dtString, "10", -1},
      {dtString, "06:00:00", dtTime, date(0.25), 0},
      {dtString, "1900-01-01 06:00:00", dtDateTime, date(2.25), 0},
      {dtDateTime, date(1), dtDateTime, date(1 + millisecond / 2), 0},
      {dtDouble, 1, dtDateTime, date(1 + millisecond * 2), -1},
      {dtDateTime, date(-1.75), dtDateTime, date(-1.25), 1},
      {dtSQLTimeStamp, date(2), dtSQLTimeStamp, date(1), 1},
      {dtSQLTimeStampOffset, "2020-01-01 12:00 +02:00", dtSQLTimeStampOffset, "2020-01-01 10:00",
       0},
      {dtBoolean, false, dtBoolean, true, -1},
      {dtString, "ab", dtHeapString, "ab  ", -1},
      {dtString, "B", dtString, "a", -1, {coOrdinalCompare}},
      {dtWideString, "É", dtString, "é", 0, {coCaseInsensitive}},
      {dtString, "ab", dtWideString, "abc", 0, {coPartialKey}},
      {dtWideString, "abcd", dtWideString, "abc", 1, {coPartialKey}},
      {dtString, "BC", dtString, "abcd", 0, {coPartialCompare, coCaseInsensitive}},
      {dtString, "BC", dtString, "abcd", 1, {coPartialCompare}},
      {dtString, "4294967295", dtUInt32, UINT32_MAX, 0},
      {dtString, "1900-01-01", dtDate, date(2), 0},
      {dtString, "1900-01-01 00:00:00.250", dtSQLTimeStamp, date(2 + 250 * millisecond), 0},
      {dtWideTextBlob, "é", dtTextBlob, "é", 0},
      {dtBytes, TBytes{1, 2}, dtBytes, TBytes{1, 2, 0, 0}, 0},
      {dtVarBytes, TBytes{1, 2}, dtHeapVarBytes, TBytes{1, 2, 0}, -1},
      {dtVarBytes, TBytes{2}, dtVarBytes, TBytes{1, 2}, 0, {coPartialCompare}},
      {dtVarBytes, TBytes{1}, dtVarBytes, TBytes{1, 2}, 0, {coPartialKey}},
      {dtVariant, uint64_t{1}, dtVariant, 2, -1},
      {dtVariant, TBytes{9}, dtVariant, TBytes{1, 1}, -1},
      {dtVariant, TBytes{}, dtVariant, "z", 1},
      {dtVariant, true, dtVariant, 5, 1},
      {dtVariant, 10, dtVariant, "9", -1, {coOrdinalCompare}},
      {dtInt32, Variant::Null(), dtInt32, 1, -1},
      {dtInt32, Variant::Null(), dtInt32, 1, 1, {coInvertNullOrder}},
      {dtString, Variant::Null(), dtString, Variant::Null(), 0},
  };
  for (const auto& c : cases) {
    TClosing<TTable> table({{"a", c.FirstType, 30}, {"b", c.SecondType, 30}});
    uint8_t* record = table.Add({c.First, c.Second});
    const TFieldValue first = table.GetFieldBuf(record, table.Fields()[0]);
    EXPECT_EQ(table.CompareFieldValueWithNull(first, first.IsBlank, table.Fields()[1], record,
                                              c.Options, false),
              c.Order)
        << "case " << &c - cases;
  }
}

TEST(Comparison, TrimsByTheOptionAndRefusesUnknownTypes) {
  TClosing<TMemData> data;
  data.SetTrimFixedChar(true);
  // Length 0 means up to the terminator, and the last flag marks the second text as fixed-char, so
  // its blanks are trimmed.
  EXPECT_EQ(data.CompareValues({"ab", 0, dtString}, {"ab  ", 4, dtString, true}, {}), 0);
  EXPECT_RAISES(data.CompareValues({"", 0, dtArray}, {"", 0, dtArray}, {}), Exception,
                "InternalCompareFieldValuer.\r\nInvalid ValueType: 37");
}

TEST(Comparison, LeavesVectorsToTheirOwnClass) {
  struct TVector : TSharedObject, TComparableVector {
    std::string VectorText() override { return "[1]"; }
    int CompareVector(TSharedObject& other) override { return &other == this ? 0 : 1; }
  } first, second;
  // A value reference points to a slot holding the object pointer, as in a record. The slots are
  // typed as TSharedObject because the other base may lie at a different address.
  const TSharedObject* slots[] = {&first, &second};
  const TValueRef a{&slots[0], 0, dtFloat32Vector};
  TClosing<TMemData> data;
  EXPECT_EQ(data.CompareValues(a, {&slots[1], 0, dtFloat32Vector}, {}), 1);
  // Text on the left is compared with VectorText; the same pair the other way round is refused.
  EXPECT_EQ(data.CompareValues({"[1]", 3, dtString}, a, {}), 0);
  EXPECT_RAISES(data.CompareValues(a, {"[1]", 3, dtString}, {}), Exception, "Invalid ValueType: 1");
}

}  // namespace
}  // namespace xelvantis
