/*
 * Checks how converters move text, raw bytes, number images, GUIDs and blobs between storage
 * types, and what they leave behind when the value does not fit or is malformed. The table cases
 * hand ExpectConversions rows of source type, source text, destination type and expected text,
 * with a status and a TConvertInfo where these matter. Cases about repeated writes, buffer
 * ownership or blob state build TSlot objects and call Convert themselves, because there the
 * result of one call is the input of the next. Where DestLen is used, it goes in as a capacity and
 * comes out as the length written.
 */
#include "runtime/errors/exception.h"
#include "typemap/converters/bytes/blobs.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/slot.h"

namespace xelvantis::test {
namespace {

using namespace std::string_view_literals;

// Builds on Sized, so `length` is the room in the whole destination, counted from its start and
// not from dest_offset. Writing three bytes at offset 3 with length 5 therefore leaves room for
// two.
TConvertInfo At(int source_offset, int dest_offset, int length, bool ignore_errors = false) {
  TConvertInfo info = Sized(length);
  info.SourceOffset = source_offset;
  info.DestOffset = dest_offset;
  info.IgnoreErrors = ignore_errors;
  return info;
}

// The limit counts units of the destination, and a character that does not fit whole is dropped.
// The euro sign takes three UTF-8 bytes, so "a€b" needs 1 + 3 + 1: four bytes hold "a€", but three
// hold only "a". The emoji takes two UTF-16 units, so a wide limit of 2 also leaves "a". A byte
// array has no characters to respect, and its row ends inside the euro sign.
TEST(Text, IsCutAtAWholeCharacter) {
  ExpectConversions({
      {dtString, "a€b", dtString, "a€", csStringTruncated, Sized(4)},
      {dtHeapString, "a€b", dtHeapString, "a", csStringTruncated, Sized(3)},
      {dtString, "a€b", dtWideString, "a€b", csSuccess, Sized(3)},
      {dtWideString, "a😀", dtHeapWideString, "a", csStringTruncated, Sized(2)},
      {dtHeapWideString, "a😀", dtString, "a", csStringTruncated, Sized(4)},
      {dtString, "a€b", dtTextBlob, "a", csStringTruncated, Sized(2)},
      {dtString, "a😀", dtWideTextBlob, "a", csStringTruncated, Sized(2)},
      {dtTextBlob, "€€€", dtWideString, "€€€", csSuccess, Sized(3)},
      {dtTextBlob, "abcd", dtWideString, "abc", csStringTruncated, Sized(3)},
      {dtString, "a€b", dtBytes, "a\xE2", csBinaryTruncated, Sized(2)},
  });
  // Reading out of text blobs obeys the same rule: three bytes cannot hold "a" and the euro sign,
  // nor two wide units "a" and a surrogate pair.
  ExpectConversions(
      {
          {dtTextBlob, "a€b", dtString, "a", csStringTruncated, Sized(3)},
          {dtWideTextBlob, "a😀", dtWideString, "a", csStringTruncated, Sized(2)},
          {dtWideTextBlob, "abcd", dtString, "abc", csStringTruncated, Sized(3)},
      },
      /*may_write=*/true);
}

// A SourceLen of -1 makes the converter find the end of the text itself, at the first zero, so
// "ab\0c" arrives as "ab". Between strings of different widths nothing is measured: the result is
// empty, and still a success.
TEST(Text, IsMeasuredOnlyBetweenStringsOfOneWidth) {
  TConvertInfo measure;
  measure.SourceLen = -1;
  ExpectConversions({
      {dtString, "ab\0c"sv, dtHeapString, "ab", csSuccess, measure},
      {dtHeapWideString, "ab\0c"sv, dtWideString, "ab", csSuccess, measure},
      {dtWideString, "ab", dtString, "", csSuccess, measure},
  });
}

// The unit of the source offset depends on the pair. Wide text going to bytes is skipped by bytes:
// "ab" is 61 00 62 00, and offset 1 leaves 00 62 00. A wide text blob going to a string is skipped
// by characters, so offset 3 of "abcde" leaves "de". A number is printed first, and 12345 from
// offset 2 gives "345". An offset beyond the end, such as 9 in "abc", gives an empty value and no
// error.
TEST(Copies, SkipTheSourceOffsetEvenPastTheEnd) {
  ExpectConversions({
      {dtString, "abcde", dtString, "cde", csSuccess, At(2, 0, 3)},
      {dtWideString, "ab", dtVarBytes, "\0b\0"sv, csSuccess, At(1, 0, 3)},
      {dtInt32, "12345", dtTextBlob, "345", csSuccess, At(2, 0, 0)},
      {dtWideTextBlob, "abcde", dtString, "de", csSuccess, At(3, 0, 2)},
      {dtBlob, "abcde", dtHeapVarBytes, "de", csSuccess, At(3, 0, 2)},
      {dtBlob, "abcde", dtVariant, "de", csSuccess, At(3, 0, 0)},
      {dtString, "abc", dtString, "", csSuccess, At(9, 0, 3)},
      {dtBytes, "abc", dtBlob, "", csSuccess, At(9, 0, 0)},
      {dtBlob, "abc", dtVarBytes, "", csSuccess, At(9, 0, 3)},
      {dtVarBytes, "abc", dtVariant, "", csSuccess, At(9, 0, 0)},
  });
}

// The calls run in sequence on one destination with room for 5, so each starts from what the last
// one left.
TEST(Copies, AppendAfterTheDestinationOffsetWithinTheCapacity) {
  for (const TDataType type :
       {dtString, dtHeapString, dtWideString, dtHeapWideString, dtBytes, dtVarBytes, dtHeapBytes,
        dtHeapVarBytes, dtBlob, dtTextBlob, dtWideTextBlob}) {
    SCOPED_TRACE(type);
    const TSlot source(dtString, "abc");
    TSlot dest(type, 5);
    EXPECT_EQ(Convert(source, dest, At(0, 0, 5)), csSuccess);
    // Three more at offset 3 would need 6. Without IgnoreErrors the call must leave the old value
    // whole. The status is only compared with success, because text and binary destinations report
    // truncation differently.
    EXPECT_NE(Convert(source, dest, At(0, 3, 5)), csSuccess);
    EXPECT_EQ(dest.Show(), "abc");
    // With IgnoreErrors the part that fits is written, here "ab" after "abc". At offset 5, the
    // next call, no room is left and nothing changes.
    EXPECT_NE(Convert(source, dest, At(0, 3, 5, true)), csSuccess);
    EXPECT_EQ(dest.Show(), "abcab");
    EXPECT_NE(Convert(source, dest, At(0, 5, 5, true)), csSuccess);
    EXPECT_EQ(dest.Show(), "abcab");
    EXPECT_EQ(dest.Length, 5);
    // Offset 0 replaces instead of appending: the one character left of the source also shortens
    // the destination from 5 to 1.
    EXPECT_EQ(Convert(source, dest, At(2, 0, 5)), csSuccess);
    EXPECT_EQ(dest.Show(), "c");
  }
}

// Source and destination are the same slot in the first call, so the old buffer must be read
// before it is let go.
TEST(Copies, ReleaseTheOldHeapBufferAfterReadingIt) {
  const std::string large(5000, 'x');
  TSlot slot(dtHeapString, large);
  EXPECT_EQ(Convert(slot, slot, At(0, 0, 5000)), csSuccess);
  EXPECT_EQ(slot.Show(), large);

  // The extra reference keeps the old buffer alive after the slot drops it, so that its count can
  // still be read. A count of 1 means that only the test's reference is left, which DisposeBuf
  // then gives back.
  auto* old_buffer = Load<void*>(slot.Address());
  TStringHeap::AddRefStr(old_buffer);
  EXPECT_EQ(Convert(TSlot(dtString, "y"), slot, At(0, 0, 5000)), csSuccess);
  EXPECT_EQ(TStringHeap::ReferenceCount(old_buffer), 1);
  slot.Heap.DisposeBuf(old_buffer);
}

// The length word has 16 bits, so 65535 is the most it can tell. Wrapped, 70000 would become 4464;
// read as signed, 65535 would become -1. The last row reads a full array back to catch the second
// case.
TEST(Bytes, KeepTheirLengthWordUnsignedAndUnwrapped) {
  const std::string many(70000, 'x');
  const std::string_view most(many.data(), 65535);
  ExpectConversions({
      {dtBytes, many, dtVarBytes, most, csBinaryTruncated, Sized(70000)},
      {dtBlob, many, dtHeapVarBytes, most, csBinaryTruncated, Sized(70000)},
      {dtVarBytes, most, dtBytes, most, csSuccess, Sized(70000)},
  });
}

// Without a length word, trailing zeros cannot be told from padding and are dropped. With one they
// are data and stay. In the wide row with a length word, five bytes make three characters, the odd
// last byte giving a zero character.
TEST(Bytes, LoseTheirPaddingIntoTextUnlessTheyHaveALengthWord) {
  ExpectConversions({
      {dtBytes, "AB\0\0"sv, dtString, "AB"},
      {dtVarBytes, "AB\0\0"sv, dtString, "AB\0\0"sv},
      {dtHeapBytes, "A\0B\0\0\0\0"sv, dtWideString, "AB"},
      {dtHeapVarBytes, "A\0B\0\0"sv, dtWideString, "AB\0"sv},
      {dtBlob, "A\0B\0"sv, dtWideString, "AB"},
  });
}

// Numbers are copied low byte first: 258 is 0x0102 and becomes 2, 1. The date row gives offsets,
// yet its four bytes arrive whole and at the start, so offsets do not apply to an image.
TEST(Images, ReportTheBytesWritten) {
  ExpectConversions({
      {dtInt16, "258", dtBytes, "\2\1"},
      {dtInt16, "258", dtVarBytes, "\2", csBinaryTruncated, Sized(1)},
      {dtBoolean, "-1", dtHeapVarBytes, "\1\0"sv},
      {dtExtended, "1", dtHeapBytes, "\0\0\0\0\0\0\0\x80\xFF\x3F"sv},
      {dtDate, "1", dtBlob, "\1\0\0\0"sv, csSuccess, At(1, 2, 0)},
  });
}

// Replace starts at the beginning even though DestOffset is 2, while ExtendFromBlob honours it and
// puts "cd" behind "ab".
TEST(Bytes, ReplaceOrExtendEachKindOfArray) {
  using namespace TDataConverters;
  const struct {
    TDataType Type;
    TConvertStatus (*Replace)(TByteView, TConvertInfo&);
    TConvertProcedure ExtendFromBlob;
  } kinds[] = {{dtBytes, CopyBytesAt, ReadBlobBytes},
               {dtVarBytes, CopyVarBytesAt, ReadBlobVarBytes},
               {dtHeapBytes, CopyBytesToHeapAt, ReadBlobBytesToHeap},
               {dtHeapVarBytes, CopyVarBytesToHeapAt, ReadBlobVarBytesToHeap},
               {dtBlob, WriteBlobBytesAt, nullptr}};
  const TSlot blob(dtBlob, "cd");
  for (const auto& kind : kinds) {
    TSlot dest(kind.Type, 4);
    TConvertInfo info = At(0, 2, 4);
    info.Source = blob.Address();
    info.Dest = dest.Address();
    info.StringHeap = &dest.Heap;
    EXPECT_EQ(kind.Replace(AsBytes("ab"), info), csSuccess);
    if (kind.ExtendFromBlob) {
      // Replace left the written length in DestLen, so the capacity has to be set again before the
      // second write.
      info.DestLen = 4;
      EXPECT_EQ(kind.ExtendFromBlob(info), csSuccess);
    }
    dest.Length = info.DestLen;
    EXPECT_EQ(dest.Show(), kind.ExtendFromBlob ? "abcd" : "ab") << kind.Type;
  }
}

// Bytes of the wrong size or with impossible contents yield an error status along with a usable
// value. Short input is filled with zeros, so 1, 2 still reads as 513 in an int32, and surplus
// bytes are left out. A decimal, date or timestamp that fails its check becomes the zero value of
// its type. An empty blob is a valid 0.
TEST(Images, AreCheckedAndFilledWithZeros) {
  const std::string too_precise = "\x41" + std::string(33, '\0');
  const std::string too_many_places = "\1\2" + std::string(32, '\0');
  const std::string bad_digit = std::string("\2\0\x1A"sv) + std::string(31, '\0');
  const std::string_view month_13 = "\xE8\7\15\0\1\0\0\0\0\0\0\0\0\0\0\0"sv;
  ExpectConversions({
      {dtVarBytes, "\1\2\0\0"sv, dtInt32, "513"},
      {dtBytes, "\1\2", dtInt32, "513", csInvalidBinaryValue},
      {dtBlob, "\1\2\3", dtInt16, "513", csInvalidBlobValue},
      {dtBlob, "", dtInt64, "0"},
      {dtBlob, "\1\0"sv, dtBoolean, "-1"},
      {dtBytes, too_precise, dtDecimal, "0.00", csInvalidBinaryValue},
      {dtBytes, too_many_places, dtDecimal, "0.00", csInvalidBinaryValue},
      {dtBlob, bad_digit, dtDecimal, "0.00", csInvalidBlobValue},
      {dtBytes, "\1", dtDateTime, "59926521600000", csInvalidBinaryValue},
      {dtBlob, month_13, dtSQLTimeStamp, "1899-12-30 0:0:0.0", csInvalidSQLTimeStampValue},
  });
  ExpectConversions(
      {
          {dtBytes, "\xFF\xFF\xFF\xFF", dtDate, "693594", csInvalidDateTimeValue},
          // 3652060 is the day after 9999-12-31.
          {dtBytes, "\xDC\xB9\x37\0"sv, dtDate, "693594", csInvalidDateTimeValue},
          {dtBytes, "\0\0\x31\x97\xAE\xEF\xF1\x42"sv, dtDateTime, "59926521600000",
           csInvalidDateTimeValue},
          {dtBytes, "\1\2\3", dtBoolean, "-1", csInvalidBinaryValue},
      },
      /*may_write=*/true);
}

// Byte n of the array is the nth pair of hex digits in the text, with no group reversed. Text may
// lack braces and have spaces around it. Fifteen bytes, or a G among the digits, give the zero
// GUID and an error.
TEST(Guids, KeepTheirBytesInTextOrder) {
  constexpr auto kText = "{00010203-0405-0607-0809-0A0B0C0D0E0F}";
  constexpr auto kZero = "{00000000-0000-0000-0000-000000000000}";
  constexpr auto kBytes = "\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17"sv;
  const std::string zeros(16, '\0');
  ExpectConversions({
      {dtBytes, kBytes, dtGuid, kText},
      {dtBytes, kBytes.substr(1), dtGuid, kZero, csInvalidGUIDValue},
      {dtWideString, " 6f9619ff-8b86-d011-b42d-00c04fc964ff ", dtGuid,
       "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"},
      {dtString, "xyz", dtGuid, kZero, csInvalidGUIDValue},
      {dtGuid, kText, dtWideString, "{0001", csStringTruncated, Sized(5)},
      {dtGuid, kText, dtBytes, kBytes},
      {dtGuid, kText, dtVarBytes, kBytes},
      {dtGuid, kText, dtHeapVarBytes, kBytes},
      {dtGuid, kText, dtBytes, "\0\0"sv, csBinaryTruncated, Sized(2)},
      {dtGuid, "{00010203-0405-0607-0809-0A0B0C0D0E0G}", dtBytes, zeros, csInvalidGUIDValue},
  });
}

// The blob still holds narrow text when the slot is relabelled as wide, so writing to it must
// raise. Storing an empty text removes that tie, and the next write sets the width: "ab" then
// takes four bytes. Cancel undoes all these writes at once.
TEST(Blobs, TakeTheWidthOfTheirFirstTextAndCanRollBack) {
  TSlot blob(dtTextBlob, "old");
  blob.Type = dtWideTextBlob;
  EXPECT_THROW(Convert(TSlot(dtString, "new"), blob, {}), EAssertionFailed);

  blob.Type = dtTextBlob;
  EXPECT_EQ(Convert(TSlot(dtString, ""), blob, {}), csSuccess);
  blob.Type = dtWideTextBlob;
  EXPECT_EQ(Convert(TSlot(dtString, "ab"), blob, {}), csSuccess);
  EXPECT_TRUE(blob.Blob().IsUnicode());
  EXPECT_EQ(blob.Blob().GetSize(), 4U);

  blob.Blob().Cancel();
  EXPECT_EQ(blob.Show(), "old");
}

// The destination receives the source's own object and the count stays 1, so it holds a pointer
// without owning a reference and must not outlive the source.
TEST(Blobs, AreBorrowedFromOneBlobTypeToAnother) {
  const TSlot source(dtBlob, "abc");
  TSlot dest(dtTextBlob, 0);
  EXPECT_EQ(Convert(source, dest, {}), csSuccess);
  EXPECT_EQ(Load<TSharedObject*>(dest.Address()), &source.Blob());
  EXPECT_EQ(source.Blob().RefCount(), 1);

  // The borrowed pointer is cleared without a release, since no reference was taken. It also sets
  // up the last check: a text cannot be written where there is no blob object.
  Store<TSharedObject*>(dest.Address(), nullptr);
  EXPECT_THROW(Convert(TSlot(dtString, "abc"), dest, {}), EAssertionFailed);
}

}  // namespace
}  // namespace xelvantis::test
