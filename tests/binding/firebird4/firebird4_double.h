#pragma once

#include <string>

namespace xelvantis::test {

// A double of a Firebird 4 client and server, for Debian 12, which has only Firebird 3, and for
// what no real Firebird 4 client shows: one that cannot name zones. The engine below does the work,
// and keeps the bytes of the newer types in octet columns whose length tells the type. The double
// converts nothing between types, and its DECFLOAT bytes are its own.
inline constexpr char kFirebird4Domains[] = R"(
  create domain TIME_TZ as char(21) character set octets;
  create domain TIMESTAMP_TZ as char(22) character set octets;
  create domain NUMERIC_38_2 as char(23) character set octets;
  create domain DECFLOAT_16 as char(24) character set octets;
  create domain DECFLOAT_34 as char(25) character set octets;)";

// The one region that it knows, which is always an hour ahead of UTC.
inline constexpr char kRegion[] = "Africa/Lagos";
inline constexpr int kRegionId = 65000;

// Adds the double to the loaded libraries, and answers its name. Without `names_zones` it is a
// client that lacks the zone database.
std::string AddFirebird4Double(bool names_zones);

}  // namespace xelvantis::test
