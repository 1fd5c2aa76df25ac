#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xelvantis {

// The client versions at which behaviour changes, as TClientVersion::Version counts them.
inline constexpr int64_t kClient21 = 21000;
inline constexpr int64_t kClient25 = 25000;
inline constexpr int64_t kClient3 = 30000;
inline constexpr int64_t kClient4 = 40000;
inline constexpr int64_t kClient5 = 50000;
inline constexpr int64_t kClient6 = 60000;
inline constexpr int64_t kClient7 = 70000;
inline constexpr int64_t kClient71 = 71000;
inline constexpr int64_t kClient9 = 90000;

// What a client library says about itself.
struct TClientVersion {
  bool IsBetween(int64_t first, int64_t end) const { return Version >= first && Version < end; }
  // Whether the client takes version 2 descriptor areas and array descriptors.
  bool HasSecondLayout() const { return Version >= kClient7; }

  bool IsFirebird = false;
  std::string PlatformCode;
  char Distribution = 0;
  std::string VerStr;
  int64_t Version = 0;  // Times 10000: 7.1 is 71000.

  // The four numbers of the version text, which need not agree with `Version`.
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t MinorMinor = 0;
  int32_t Build = 0;
};

// Reads a text like "LI-V3.0.5.33220 Firebird 3.0". Only Firebird's text tells `Version` and
// `VerStr`; for any other client they are left for the caller to ask.
TClientVersion ParseClientVersion(std::string_view text);

}  // namespace xelvantis
