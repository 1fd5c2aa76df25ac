/*
 * Tests raw memory access, byte copies and conversions between numbers and bytes. The expected
 * values rest on little-endian order, and many offsets are odd on purpose, so that reads and
 * writes must work at unaligned addresses.
 */
#include "foundation/base/memory/marshal.h"

#include <gtest/gtest.h>

#include <memory>

namespace xelvantis {
namespace {

using namespace std::string_view_literals;

TEST(Marshal, KeepsUnalignedValuesAcrossAResize) {
  void* block = Marshal::AllocHGlobal(5);
  Marshal::Write<int32_t>(block, 1, 0x010203FF);
  // Takes over the resized block; the old pointer must not be used after this.
  const std::unique_ptr<void, void (*)(void*)> resized(Marshal::ReAllocHGlobal(block, 100'000),
                                                       Marshal::FreeHGlobal);
  const void* end = PtrOffset(resized.get(), 5);
  // The value lies at offsets 1 to 4 as FF 03 02 01. End minus 4 is the FF, which is -1 as a
  // signed byte, and end minus 3 gives 03 02, read as 0x0203.
  EXPECT_EQ(Marshal::Read<int8_t>(end, -4), -1);
  EXPECT_EQ(Marshal::Read<uint16_t>(end, -3), 0x0203);
  EXPECT_EQ(PtrDiff(resized.get(), end), -5);
  EXPECT_EQ(PtrCompareOffsets(resized.get(), 6, end, 0), 1);
  // The highest address checks that pointers compare as unsigned; a signed difference would have
  // the wrong sign.
  const auto* top = reinterpret_cast<const void*>(UINTPTR_MAX);
  EXPECT_EQ(PtrCompare(top, end), 1);
  EXPECT_EQ(PtrCompare(end, top), -1);
}

TEST(Marshal, ReadsTextUpToItsTerminatorOrItsLength) {
  TBytes bytes(8);
  FillBuffer(bytes.data(), bytes.size(), 'x');
  // The six bytes become 41 00 42 00 00 00 among the x's. Read as bytes the text stops at the
  // first zero, while as 16-bit units it is A, B and a terminator.
  CopyAnsiBuffer(std::string("A\0B\0\0"sv), &bytes[1], 6);
  EXPECT_EQ(Marshal::PtrToStringAnsi(&bytes[1]), "A");
  EXPECT_EQ(Marshal::PtrToStringAnsi(&bytes[1], 3), "A\0B"sv);
  EXPECT_EQ(Marshal::PtrToStringUni(&bytes[1]), u"AB");
  EXPECT_EQ(Marshal::PtrToStringAnsi(nullptr), "");
  EXPECT_EQ(Marshal::PtrToStringUni(nullptr), u"");
  EXPECT_EQ(*Marshal::StringToHGlobalAnsi(""), 0);
  EXPECT_EQ(*Marshal::StringToHGlobalUni(u""), 0);
}

TEST(Buffer, MovesOverlappingRangesAndStaysInsideArrays) {
  TBytes bytes{1, 2, 3, 4, 5};
  // The ranges overlap upwards: a plain forward copy would repeat the first byte and give 1, 1, 1,
  // 1, 5.
  Buffer::BlockCopy(bytes, 0, bytes, 1, 3);
  EXPECT_EQ(bytes, (TBytes{1, 1, 2, 3, 5}));
  Buffer::BlockCopy(bytes.data(), 2, bytes.data(), 1, 3);
  Buffer::SetByte(bytes, 4, Buffer::GetByte(bytes, 0));
  EXPECT_EQ(bytes, (TBytes{1, 2, 3, 5, 1}));

  uint8_t pair[2] = {};
  Marshal::CopyBytesToPtr(bytes, 2, pair, 2);
  // A negative count copies nothing, so pair keeps 3, 5.
  Marshal::CopyBytesToPtr(bytes, 0, pair, -1);
  Marshal::CopyPtrToBytes(pair, bytes, 0, 2);
  EXPECT_THROW(Marshal::CopyPtrToBytes(pair, bytes, 4, 2), EAssertionFailed);
  // The offset plus 2 would wrap around to 1, so a bounds check that merely adds them would let
  // this through.
  EXPECT_THROW(Buffer::BlockCopy(bytes, SIZE_MAX, bytes, 0, 2), EAssertionFailed);
  EXPECT_EQ(bytes, (TBytes{3, 5, 3, 5, 1}));
}

TEST(BitConverter, ReadsLittleEndianValues) {
  const TBytes bytes = BitConverter::GetBytes(-2.0);
  EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 0, 0, 0, 0xC0}));
  EXPECT_EQ(BitConverter::ToInt16(bytes, 6), -0x4000);
  EXPECT_EQ(BitConverter::ToUInt16(bytes, 6), 0xC000);
  EXPECT_EQ(BitConverter::ToUInt32(bytes, 4), 0xC0000000);
  // -2 has the bits 0xC0000000 as a single, which are also the upper half of -2 as a double.
  EXPECT_EQ(CRBitConverter::Int32BitsToSingle(BitConverter::ToInt32(bytes, 4)), -2);
  EXPECT_EQ(CRBitConverter::SingleToInt32Bits(BitConverter::ToSingle(bytes, 4)), -0x40000000);
  EXPECT_EQ(BitConverter::Int64BitsToDouble(BitConverter::ToInt64(bytes, 0)), -2);
  EXPECT_EQ(BitConverter::DoubleToInt64Bits(BitConverter::ToDouble(bytes, 0)), INT64_MIN / 2);
  EXPECT_THROW(BitConverter::ToInt32(bytes, 5), EAssertionFailed);

  const TBytes extended = CRBitConverter::GetBytes(0.1L);
  // The value takes 10 bytes, and 0.1L would not survive a detour through a double.
  ASSERT_EQ(extended.size(), 10);
  EXPECT_EQ(CRBitConverter::ToExtended(extended.data()), 0.1L);
}

}  // namespace
}  // namespace xelvantis
