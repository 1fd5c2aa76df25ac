#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Counted buffers for the values that a record holds by pointer. Buffers of up to 2000 bytes are
// carved from pages and recycled by size class; larger ones are allocated one by one. Every buffer
// starts at an even address.
class TStringHeap {
 public:
  // A buffer of at least `size` bytes with one reference; null for a size below 1.
  uint8_t* NewBuf(ptrdiff_t size) {
    uint8_t* buffer = CutQuickly(size);
    return buffer ? buffer : NewBufSlowly(size);
  }
  // Drop and add one reference. A null buffer is ignored.
  void DisposeBuf(void* buffer);
  static void AddRefStr(void* buffer);

  // Zero-terminated copies; null for a view without data, such as a default-constructed one.
  char* AllocStr(std::string_view text);
  char16_t* AllocWideStr(std::u16string_view text);
  // The same, after cutting trailing blanks and zeros off `text`.
  char* AllocTrimmedStr(std::string_view& text);
  char16_t* AllocTrimmedWideStr(std::u16string_view& text);

  // Drops every small buffer at once, and keeps one page for the next. A large one lives until its
  // last DisposeBuf.
  void Clear();

  // Whether nothing, or some large buffer, was allocated since the last Clear.
  bool Empty() const { return empty_; }
  bool LargeBuffers() const { return large_buffers_; }

  // While on, NewBuf, DisposeBuf and Clear take a lock.
  bool ThreadSafety() const { return lock_ != nullptr; }
  void SetThreadSafety(bool value);

  static int BufferSize(const void* buffer);
  static int ReferenceCount(const void* buffer);

 private:
  // A buffer's address points at its value; a 32-bit size and a 16-bit count stand before it.
  static constexpr int kHeaderSize = 6;
  static constexpr int kCountSize = 2;
  static constexpr uint16_t kFreeCount = 100;  // The stored count is this plus the references.
  static constexpr int kGranule = 8;
  static constexpr int kMaxSmallSize = 2000;
  static constexpr int kPageSize = 16376;
  static constexpr int kSmallestBuffer = kHeaderSize + kGranule;

  static constexpr int kSizeClassCount = 250;
  using TSmallTab = std::array<uint8_t*, kSizeClassCount + 1>;

  // The common case of NewBuf, a small buffer cut from the end of the last page with room to
  // spare, in line; null for every other case, which NewBufSlowly takes.
  uint8_t* CutQuickly(ptrdiff_t size) {
    if (size <= 0 || size > kMaxSmallSize || lock_) return nullptr;
    const int size_class = SizeClass(static_cast<int>(size));
    const int taken = size_class * kGranule + kHeaderSize;
    if (free_lists_[size_class] != nullptr || free_bytes_ - taken < kSmallestBuffer) return nullptr;
    uint8_t* header = page_ + (kPageSize - free_bytes_);
    free_bytes_ -= taken;
    empty_ = false;
    return InitBuffer(header, size_class * kGranule);
  }
  static int RoundDown(int size) { return size / kGranule * kGranule; }
  static int SizeClass(int size) { return (size + kGranule - 1) / kGranule; }
  static void SetReferenceCount(void* buffer, int count) {
    Store(static_cast<uint8_t*>(buffer) - kCountSize, static_cast<uint16_t>(kFreeCount + count));
  }
  static uint8_t* InitBuffer(uint8_t* header, int32_t size) {
    Store(header, size);
    SetReferenceCount(header + kHeaderSize, 1);
    return header + kHeaderSize;
  }
  uint8_t* NewBufSlowly(ptrdiff_t size);
  std::unique_lock<std::mutex> Lock();
  uint8_t* NewLargeBuf(ptrdiff_t size);
  uint8_t* Carve(int size);
  uint8_t* Cut(int size);
  void StartPage();
  void PushFree(uint8_t* buffer);

  TSmallTab free_lists_{};
  // The size classes whose lists may hold a buffer, so that Clear empties only those.
  int listed_low_ = kSizeClassCount + 1;
  int listed_high_ = -1;
  // Returns a mapping of pages to the system.
  struct TUnmap {
    size_t Size;
    void operator()(uint8_t* memory) const;
  };
  using TMapping = std::unique_ptr<uint8_t, TUnmap>;

  // The first page is allocated alone, and Clear keeps it. The others lie in mappings of their own,
  // each twice the size of the one before up to kMaxMappedPages, so that the memory of a large
  // result goes back to the system when it is cleared rather than staying with the allocator.
  static constexpr size_t kFirstMappedPages = 4;
  static constexpr size_t kMaxMappedPages = 64;
  std::unique_ptr<uint8_t[]> first_page_;
  std::vector<TMapping> mappings_;
  size_t mapped_pages_left_ = 0;  // In the last mapping.
  uint8_t* page_ = nullptr;       // The last page started.
  int free_bytes_ = 0;            // At the end of the last page.
  bool empty_ = true;
  bool large_buffers_ = false;
  std::unique_ptr<std::mutex> lock_;
};

}  // namespace xelvantis
