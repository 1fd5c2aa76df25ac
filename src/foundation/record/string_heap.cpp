/*
 * Hands out reference-counted buffers, each with a six-byte header just before the address that
 * callers see. NewBufSlowly takes what the inline path declines: it reuses a freed buffer of the
 * same size class, else carves one from the current page, and sends large sizes to malloc.
 * DisposeBuf drops a reference and, at the last one, puts a small buffer on its class's free list
 * or frees a large one. Clear forgets pages and lists together, so no small buffer may be used or
 * disposed after it.
 */
#include "foundation/record/string_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "foundation/record/text_slot.h"
#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"

namespace xelvantis {
namespace {

template <class Char>
Char* Duplicate(TStringHeap& heap, std::basic_string_view<Char> text) {
  // Only a view without data gives null; an empty text with data still gets a buffer holding its
  // terminator.
  if (text.data() == nullptr) return nullptr;
  uint8_t* buffer = heap.NewBuf(static_cast<ptrdiff_t>((text.size() + 1) * sizeof(Char)));
  StoreTerminated(text, buffer);
  return reinterpret_cast<Char*>(buffer);
}

}  // namespace

int TStringHeap::BufferSize(const void* buffer) {
  return Load<int32_t>(static_cast<const uint8_t*>(buffer) - kHeaderSize);
}

int TStringHeap::ReferenceCount(const void* buffer) {
  return Load<uint16_t>(static_cast<const uint8_t*>(buffer) - kCountSize) - kFreeCount;
}

uint8_t* TStringHeap::NewBufSlowly(ptrdiff_t size) {
  if (size <= 0) return nullptr;
  const auto lock = Lock();
  empty_ = false;
  if (size > kMaxSmallSize) return NewLargeBuf(size);

  // Sizes round up to multiples of 8: 13 bytes fall in class 2, whose buffers hold at least 16.
  const int size_class = SizeClass(static_cast<int>(size));
  uint8_t* buffer = free_lists_[size_class];
  if (buffer == nullptr) return Carve(size_class * kGranule);
  // A free buffer keeps the link to the next one in its first bytes. Its size header is still
  // valid, so only the count is set again.
  free_lists_[size_class] = Load<uint8_t*>(buffer);
  SetReferenceCount(buffer, 1);
  return buffer;
}

uint8_t* TStringHeap::NewLargeBuf(ptrdiff_t size) {
  if (size > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  auto* header = static_cast<uint8_t*>(std::malloc(size + kHeaderSize));
  if (header == nullptr) throw std::bad_alloc();
  large_buffers_ = true;
  return InitBuffer(header, static_cast<int32_t>(size));
}

uint8_t* TStringHeap::Carve(int size) {
  if (free_bytes_ < size + kHeaderSize) {
    // The rest of the old page is listed before StartPage resets the page fields. With 100 bytes
    // left, a buffer of 88 plus its header is saved and 6 bytes are lost.
    if (free_bytes_ >= kSmallestBuffer) PushFree(Cut(RoundDown(free_bytes_ - kHeaderSize)));
    StartPage();
  }
  // A tail too short for another buffer goes to this one.
  const int tail = free_bytes_ - size - kHeaderSize;
  // With 216 bytes left and a size of 200, the tail is 10, so the buffer grows to 208. The limit
  // keeps it small, as DisposeBuf tells small from large by the stored size.
  if (tail < kSmallestBuffer && size + RoundDown(tail) <= kMaxSmallSize) size += RoundDown(tail);
  return Cut(size);
}

uint8_t* TStringHeap::Cut(int size) {
  uint8_t* header = page_ + (kPageSize - free_bytes_);
  free_bytes_ -= size + kHeaderSize;
  return InitBuffer(header, size);
}

void TStringHeap::TUnmap::operator()(uint8_t* memory) const { munmap(memory, Size); }

void TStringHeap::StartPage() {
  if (!first_page_) {
    first_page_ = std::make_unique_for_overwrite<uint8_t[]>(kPageSize);
    page_ = first_page_.get();
  } else if (page_ == first_page_.get() || mapped_pages_left_ == 0) {
    const size_t last = mappings_.empty() ? 0 : mappings_.back().get_deleter().Size / kPageSize;
    const size_t pages = last == 0 ? kFirstMappedPages : std::min(2 * last, kMaxMappedPages);
    const size_t size = pages * kPageSize;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    mappings_.emplace_back(static_cast<uint8_t*>(memory), TUnmap{size});
    page_ = mappings_.back().get();
    mapped_pages_left_ = pages - 1;
  } else {
    page_ += kPageSize;
    --mapped_pages_left_;
  }
  free_bytes_ = kPageSize;
}

void TStringHeap::PushFree(uint8_t* buffer) {
  const int size_class = SizeClass(BufferSize(buffer));
  // The range only widens until Clear, so it covers each list that may hold a buffer.
  listed_low_ = std::min(listed_low_, size_class);
  listed_high_ = std::max(listed_high_, size_class);
  uint8_t*& head = free_lists_[size_class];
  // A count of zero marks the buffer as free, which the checks in DisposeBuf and AddRefStr reject.
  SetReferenceCount(buffer, 0);
  Store(buffer, head);
  head = buffer;
}

void TStringHeap::DisposeBuf(void* buffer) {
  if (buffer == nullptr) return;
  const auto lock = Lock();
  const int count = ReferenceCount(buffer);
  Require(count >= 1, "DisposeBuf failed");
  if (count > 1) return SetReferenceCount(buffer, count - 1);

  Require(BufferSize(buffer) > 0, "SmallTab in DisposeBuf failed");
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (BufferSize(buffer) <= kMaxSmallSize) {
    PushFree(bytes);
  } else {
    // malloc returned the header's address, not the buffer's.
    std::free(bytes - kHeaderSize);
  }
}

void TStringHeap::AddRefStr(void* buffer) {
  if (buffer == nullptr) return;
  const int count = ReferenceCount(buffer);
  // The upper bound keeps the stored count, which is 100 more than the references, within 16 bits.
  Require(count >= 1 && count < std::numeric_limits<uint16_t>::max() - kFreeCount,
          "AddRefStr failed");
  SetReferenceCount(buffer, count + 1);
}

char* TStringHeap::AllocStr(std::string_view text) { return Duplicate(*this, text); }

char16_t* TStringHeap::AllocWideStr(std::u16string_view text) { return Duplicate(*this, text); }

char* TStringHeap::AllocTrimmedStr(std::string_view& text) {
  // The caller's view is shortened too, so it learns the stored length, but it still points at the
  // original characters.
  text = text.substr(0, TrimTrailingToString(text).size());
  return AllocStr(text);
}

char16_t* TStringHeap::AllocTrimmedWideStr(std::u16string_view& text) {
  text = text.substr(0, TrimTrailingToWideString(text).size());
  return AllocWideStr(text);
}

void TStringHeap::Clear() {
  if (empty_) return;
  const auto lock = Lock();
  mappings_.clear();
  mapped_pages_left_ = 0;
  page_ = first_page_.get();
  free_bytes_ = first_page_ ? kPageSize : 0;
  if (listed_low_ <= listed_high_) {
    // The lists point into pages that are now unmapped or will be carved afresh, so they must be
    // emptied.
    std::fill(free_lists_.begin() + listed_low_, free_lists_.begin() + listed_high_ + 1, nullptr);
  }
  listed_low_ = kSizeClassCount + 1;
  listed_high_ = -1;
  empty_ = true;
  large_buffers_ = false;
}

void TStringHeap::SetThreadSafety(bool value) {
  // Turning this off destroys the mutex, so no other thread may be using the heap at that time.
  if (value != ThreadSafety()) lock_ = value ? std::make_unique<std::mutex>() : nullptr;
}

std::unique_lock<std::mutex> TStringHeap::Lock() {
  return lock_ ? std::unique_lock(*lock_) : std::unique_lock<std::mutex>();
}

}  // namespace xelvantis
