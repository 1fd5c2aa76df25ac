#pragma once

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "foundation/base/memory/buffers.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"
#include "runtime/text/bytes.h"
#include "runtime/text/unicode.h"

// Raw memory. Values are in the machine's layout and may lie at any alignment. Pointers and their
// counts are trusted; a range outside a byte array throws EAssertionFailed.

namespace xelvantis {

inline void CopyBuffer(const void* source, void* dest, size_t count) {
  CopyBytes({static_cast<const uint8_t*>(source), count}, dest);
}
// `count` may take in the text's terminator.
inline void CopyAnsiBuffer(const std::string& source, void* dest, size_t count) {
  Require(count <= source.size() + 1);
  CopyBuffer(source.c_str(), dest, count);
}
inline void FillBuffer(void* dest, size_t count, uint8_t value) {
  if (count != 0) std::memset(dest, value, count);
}

inline void* PtrOffset(void* address, ptrdiff_t offset) {
  return static_cast<uint8_t*>(address) + offset;
}
inline const void* PtrOffset(const void* address, ptrdiff_t offset) {
  return static_cast<const uint8_t*>(address) + offset;
}
inline int64_t PtrDiff(const void* a, const void* b) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b));
}
// -1, 0 or 1, as the addresses compare unsigned.
inline int PtrCompare(const void* a, const void* b) {
  const auto left = reinterpret_cast<uintptr_t>(a);
  const auto right = reinterpret_cast<uintptr_t>(b);
  return (left > right) - (left < right);
}
inline int PtrCompareOffsets(const void* a, ptrdiff_t a_offset, const void* b, ptrdiff_t b_offset) {
  return PtrCompare(PtrOffset(a, a_offset), PtrOffset(b, b_offset));
}

// Copies between byte arrays and blocks. The ranges may overlap.
struct Buffer {
  template <class Byte>
  static std::span<Byte> Range(std::span<Byte> bytes, size_t offset, size_t count) {
    Require(offset <= bytes.size() && count <= bytes.size() - offset);
    return bytes.subspan(offset, count);
  }

  static void BlockCopy(TByteView source, size_t source_offset, TByteSpan dest, size_t dest_offset,
                        size_t count) {
    CopyBytes(Range(source, source_offset, count), Range(dest, dest_offset, count).data());
  }
  static void BlockCopy(const void* source, ptrdiff_t source_offset, void* dest,
                        ptrdiff_t dest_offset, size_t count) {
    CopyBuffer(PtrOffset(source, source_offset), PtrOffset(dest, dest_offset), count);
  }

  static uint8_t GetByte(TByteView bytes, size_t index) { return Range(bytes, index, 1)[0]; }
  static void SetByte(TByteSpan bytes, size_t index, uint8_t value) {
    Range(bytes, index, 1)[0] = value;
  }
};

// Blocks that no object owns, and the values and texts in them.
struct Marshal {
  // The contents are not cleared. They throw std::bad_alloc, and the old block then stays.
  static void* AllocHGlobal(size_t size) { return ReAllocHGlobal(nullptr, size); }
  static void* ReAllocHGlobal(void* block, size_t size) {
    void* resized = std::realloc(block, size == 0 ? 1 : size);
    if (!resized) throw std::bad_alloc();
    return resized;
  }
  static void FreeHGlobal(void* block) { std::free(block); }

  template <class T>
  static T Read(const void* address, ptrdiff_t offset = 0) {
    return Load<T>(PtrOffset(address, offset));
  }
  template <class T>
  static void Write(void* address, ptrdiff_t offset, std::type_identity_t<T> value) {
    Store(PtrOffset(address, offset), value);
  }

  // Up to the terminator (null is empty text), or exactly `length` characters.
  static std::string PtrToStringAnsi(const void* text) {
    return text ? static_cast<const char*>(text) : "";
  }
  static std::string PtrToStringAnsi(const void* text, size_t length) {
    return {static_cast<const char*>(text), length};
  }
  static std::u16string PtrToStringUni(const void* text) {
    return PtrToStringUni(text, WideStrLen(text));
  }
  static std::u16string PtrToStringUni(const void* text, size_t length) {
    return LoadUtf16({static_cast<const uint8_t*>(text), length * sizeof(char16_t)});
  }

  // The string's own characters, valid while it lives; there is nothing to free.
  static const char* StringToHGlobalAnsi(const std::string& text) { return text.c_str(); }
  static const char16_t* StringToHGlobalUni(const std::u16string& text) { return text.c_str(); }

  // A length of 0 or less copies nothing.
  static void CopyBytesToPtr(TByteView source, size_t start, void* dest, ptrdiff_t length) {
    if (length > 0) CopyBytes(Buffer::Range(source, start, length), dest);
  }
  static void CopyPtrToBytes(const void* source, TByteSpan dest, size_t start, ptrdiff_t length) {
    if (length > 0) CopyBuffer(source, Buffer::Range(dest, start, length).data(), length);
  }
};

// Numbers to and from their bytes.
struct BitConverter {
  static constexpr bool IsLittleEndian = std::endian::native == std::endian::little;

  template <class T>
  requires std::is_arithmetic_v<T>
  static TBytes GetBytes(T value) {
    return ToBytes({reinterpret_cast<uint8_t*>(&value), sizeof(T)});
  }

  static int16_t ToInt16(TByteView bytes, size_t start) { return To<int16_t>(bytes, start); }
  static uint16_t ToUInt16(TByteView bytes, size_t start) { return To<uint16_t>(bytes, start); }
  static int32_t ToInt32(TByteView bytes, size_t start) { return To<int32_t>(bytes, start); }
  static uint32_t ToUInt32(TByteView bytes, size_t start) { return To<uint32_t>(bytes, start); }
  static int64_t ToInt64(TByteView bytes, size_t start) { return To<int64_t>(bytes, start); }
  static float ToSingle(TByteView bytes, size_t start) { return To<float>(bytes, start); }
  static double ToDouble(TByteView bytes, size_t start) { return To<double>(bytes, start); }

  static int64_t DoubleToInt64Bits(double value) { return std::bit_cast<int64_t>(value); }
  static double Int64BitsToDouble(int64_t bits) { return std::bit_cast<double>(bits); }

 private:
  template <class T>
  static T To(TByteView bytes, size_t start) {
    return Load<T>(Buffer::Range(bytes, start, sizeof(T)).data());
  }
};

// The same for singles as bits, and for extended floats in their ten bytes.
struct CRBitConverter {
  static int32_t SingleToInt32Bits(float value) { return std::bit_cast<int32_t>(value); }
  static float Int32BitsToSingle(int32_t bits) { return std::bit_cast<float>(bits); }

  static long double ToExtended(const void* address) { return LoadExtended(address); }
  static TBytes GetBytes(long double value) {
    TBytes bytes(kExtendedSize);
    StoreExtended(bytes.data(), value);
    return bytes;
  }
};

}  // namespace xelvantis
