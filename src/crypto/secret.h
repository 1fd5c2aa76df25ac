#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Wipes every block before releasing it, so a container that grows leaves no copies behind.
template <class T>
struct TWipingAllocator {
  using value_type = T;

  TWipingAllocator() = default;
  template <class U>
  TWipingAllocator(const TWipingAllocator<U>&) {}

  T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, size_t count) {
    Wipe(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
  bool operator==(const TWipingAllocator&) const = default;
};

// Key material on the heap. Converts to TByteView and TByteSpan like TBytes.
using TSecretBytes = std::vector<uint8_t, TWipingAllocator<uint8_t>>;

inline TSecretBytes ToSecret(TByteView bytes) { return {bytes.begin(), bytes.end()}; }

// Key material in place: a plain structure or std::array that starts as zeros and ends as zeros.
template <class T>
struct TSecret : T {
  static_assert(std::is_trivially_copyable_v<T>);

  TSecret() : T{} {}
  TSecret(const T& value) : T(value) {}
  TSecret(const TSecret&) = default;
  TSecret& operator=(const TSecret&) = default;
  ~TSecret() { Clear(); }

  void Clear() { Wipe(static_cast<T*>(this), sizeof(T)); }
};

}  // namespace xelvantis
