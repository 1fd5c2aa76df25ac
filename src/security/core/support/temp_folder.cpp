/*
 * Builds a template path and has the system make a folder from it, turning a failure of either
 * step into one exception.
 */
#include "security/core/support/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "security/core/support/messages.h"

namespace xelvantis {

std::string GetTempFileNameIn(std::string_view dir) {
  std::error_code error;
  const std::filesystem::path parent =
      dir.empty() ? std::filesystem::temp_directory_path(error) : dir;
  std::string path = parent / "KelvornXXXXXX";
  // mkdtemp overwrites the six X characters in place, so path afterwards holds the real name.
  if (!error && mkdtemp(path.data()) == nullptr) error.assign(errno, std::generic_category());
  if (error) throw EStreamError(Format(kCannotCreateFolder, path, error.message()));
  return path;
}

}  // namespace xelvantis
