#pragma once

#include <bitset>
#include <string_view>
#include <vector>

namespace xelvantis {

// A compiled wildcard mask, matched byte by byte in either ASCII case: "*" is any run of
// characters, "?" exactly one, "[a-z_]" one of a set and "[!a-z_]" one outside it.
class TScMask {
 public:
  // Throws for a malformed set or more than 30 runs of stars.
  explicit TScMask(std::string_view mask);

  // Whether the whole of `name` matches, in time proportional to its length times the mask's.
  bool Matches(std::string_view name) const;

 private:
  // A run of stars, or the upper-cased characters that one place accepts.
  struct TState {
    bool IsStar = false;
    std::bitset<256> Accepted;
  };

  std::vector<TState> states_;
};

inline bool MatchesMask(std::string_view name, std::string_view mask) {
  return TScMask(mask).Matches(name);
}

}  // namespace xelvantis
