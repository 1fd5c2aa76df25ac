#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace xelvantis {

using TBytes = std::vector<uint8_t>;
using TByteView = std::span<const uint8_t>;
using TByteSpan = std::span<uint8_t>;

static_assert(std::endian::native == std::endian::little, "stored layouts are little-endian");

// The same memory seen as bytes or as 8-bit text; nothing is copied or converted.
inline TByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline TByteView AsBytes(std::u16string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size() * sizeof(char16_t)};
}
inline std::string_view AsText(TByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline TBytes ToBytes(TByteView bytes) { return {bytes.begin(), bytes.end()}; }
inline TBytes ToBytes(std::string_view text) { return ToBytes(AsBytes(text)); }

// `tail` must not lie inside `bytes`.
void Append(TBytes& bytes, TByteView tail);

// Copies `source` to `target`. The ranges may overlap, and an empty source may be null.
inline void CopyBytes(TByteView source, void* target) {
  if (!source.empty()) std::memmove(target, source.data(), source.size());
}

// Reads and writes a value in the machine's layout at an address of any alignment.
template <class T>
requires std::is_trivially_copyable_v<T> T Load(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof(T));  // NOLINT(bugprone-sizeof-expression): handles too
  return value;
}
template <class T>
requires std::is_trivially_copyable_v<T>
void Store(void* address, const T& value) { std::memcpy(address, &value, sizeof(T)); }  // NOLINT

template <std::integral T>
constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
  if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
  if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
  return value;
}

// Integers in a stated byte order. Stores name their width: StoreBE<uint16_t>(out, length).
template <std::integral T>
T LoadLE(const void* address) {
  return Load<T>(address);
}
template <std::integral T>
T LoadBE(const void* address) {
  return ByteSwap(Load<T>(address));
}
template <std::integral T>
void StoreLE(void* address, std::type_identity_t<T> value) {
  Store(address, value);
}
template <std::integral T>
void StoreBE(void* address, std::type_identity_t<T> value) {
  Store(address, ByteSwap(value));
}
template <std::integral T>
void AppendLE(TBytes& bytes, std::type_identity_t<T> value) {
  Append(bytes, {reinterpret_cast<const uint8_t*>(&value), sizeof(T)});
}
template <std::integral T>
void AppendBE(TBytes& bytes, std::type_identity_t<T> value) {
  AppendLE<T>(bytes, ByteSwap(value));
}

// Zeroes a secret in a way that the optimiser cannot drop.
void Wipe(void* address, size_t size);
template <class Container>
void Wipe(Container&& secret) {
  Wipe(std::data(secret), std::size(secret) * sizeof(*std::data(secret)));
}

bool SameBytes(TByteView a, TByteView b);

// Like SameBytes, in a time that depends only on the lengths.
bool ConstantTimeEquals(TByteView a, TByteView b);

// Orders by the first differing byte, then by length: -1, 0 or 1.
int CompareBytes(TByteView a, TByteView b);

}  // namespace xelvantis
