#pragma once

#include <cstdint>
#include <initializer_list>

namespace xelvantis {

// A set of up to 32 enumerators that are numbered from 0.
template <class Enum>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<Enum> members) {
    for (Enum member : members) Add(member);
  }

  constexpr void Add(Enum member) { bits_ |= 1U << member; }
  constexpr bool Has(Enum member) const { return (bits_ >> member & 1) != 0; }
  bool operator==(const TEnumSet&) const = default;

 private:
  uint32_t bits_ = 0;
};

}  // namespace xelvantis
