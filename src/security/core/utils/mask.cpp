/*
 * Compiles a wildcard mask into a list of states and runs names against it, backtracking to the
 * latest star. The constructor turns a run of stars into one state and any other element into a
 * set of accepted bytes, with ReadSet parsing the bracketed ones. Mask and name both pass through
 * Fold, so the sets are built from upper-case letters and Matches must fold a character before
 * looking it up.
 */
#include "security/core/utils/mask.h"

#include <optional>

#include "crypto/error.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr int kMaxStars = 30;

uint8_t Fold(char character) { return UpperCase(character); }

[[noreturn]] void RaiseInvalidMask(std::string_view mask, size_t index) {
  throw Exception(Format(scconsts::sinvalidmask, mask, index + 1));
}

// Reads the set whose "[" is at `index`, and leaves `index` at its "]".
std::bitset<256> ReadSet(std::string_view mask, size_t& index) {
  const bool negated = mask.substr(++index).starts_with('!');
  if (negated) ++index;

  std::bitset<256> members;
  std::optional<uint8_t> previous;
  for (; index < mask.size() && mask[index] != ']'; ++index) {
    if (mask[index] != '-') {
      previous = Fold(mask[index]);
      members.set(*previous);
      continue;
    }
    if (!previous || ++index == mask.size()) RaiseInvalidMask(mask, index);
    // member is an int because a uint8_t could never exceed an upper bound of 255, and the loop
    // would not end.
    for (int member = *previous; member <= Fold(mask[index]); ++member) members.set(member);
  }
  if (index == mask.size() || members.none()) RaiseInvalidMask(mask, index);
  return negated ? ~members : members;
}

}  // namespace

TScMask::TScMask(std::string_view mask) {
  int stars = 0;
  for (size_t index = 0; index < mask.size(); ++index) {
    TState state;
    if (mask[index] == '*') {
      if (!states_.empty() && states_.back().IsStar) continue;
      if (++stars > kMaxStars) RaiseInvalidMask(mask, index);
      state.IsStar = true;
    } else if (mask[index] == '?') {
      state.Accepted.set();
    } else if (mask[index] == '[') {
      state.Accepted = ReadSet(mask, index);
    } else {
      state.Accepted.set(Fold(mask[index]));
    }
    states_.push_back(state);
  }
}

// After a mismatch only the last star needs to take one more character: whatever an earlier star
// could take instead, the last can take as well.
bool TScMask::Matches(std::string_view name) const {
  size_t state = 0, index = 0;
  size_t state_after_star = 0, index_after_star = 0;
  while (state < states_.size() || index < name.size()) {
    const bool has_state = state < states_.size();
    if (has_state && states_[state].IsStar) {
      // This is the state past the star, so it is at least 1, and 0 can mean that no star has been
      // met.
      state_after_star = ++state;
      index_after_star = index;
    } else if (has_state && index < name.size() && states_[state].Accepted[Fold(name[index])]) {
      ++state;
      ++index;
    } else if (state_after_star != 0 && index_after_star < name.size()) {
      // For "*ab" against "aab", the b fails on the second a, so the star takes the first a and
      // matching restarts at index 1.
      state = state_after_star;
      index = ++index_after_star;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace xelvantis
