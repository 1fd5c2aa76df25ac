#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/command/command.h"

namespace xelvantis {

// A parameter marker: its name, and its bytes in the text, the end excluded.
struct TMarker {
  std::string Name;
  size_t Begin;
  size_t End;
};

struct TScannedStatement {
  std::string Text;  // With "?" for every marker.
  TParsedSQLType Type = qtUnknown;
  std::vector<TMarker> Markers;
  // One for each column of a RETURNING clause: "RET_" and its alias or the names in it, or empty.
  std::vector<std::string> ReturnNames;
  // Where the statement proper ends, before any closing semicolons, comments and blanks.
  size_t End = 0;
};

// Finds the markers ":name" and "?" of a statement, and what kind of statement it is. Markers
// without a name are called p0, p1 and so on.
TScannedStatement ScanStatement(std::string_view sql, bool detect_returning);

}  // namespace xelvantis
