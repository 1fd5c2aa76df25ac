#pragma once

#include <string>
#include <string_view>

namespace xelvantis {

// Creates a folder with a random name inside `dir`, or inside the system's temporary folder when
// that is empty, and returns its path. The folder is always a new one, and only this user can enter
// it. Throws EStreamError when it cannot be made.
std::string GetTempFileNameIn(std::string_view dir);

}  // namespace xelvantis
