/*
 * Small file helpers that turn failed opens and writes into exceptions, and a temporary folder
 * that lives as long as its object.
 */
#include "support/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace xelvantis::test {

std::filesystem::path SourceDir() { return XELVANTIS_SOURCE_DIR; }

std::filesystem::path BuildDir() { return XELVANTIS_BUILD_DIR; }

std::string ReadFile(const std::filesystem::path& path) {
  const std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary);
  // The flush brings out errors that buffering would otherwise hide until the file closes, where
  // nobody checks.
  if (!(file << content).flush()) throw std::runtime_error("cannot write " + path.string());
}

TTempDir::TTempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "xelvantis-XXXXXX";
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // path afterwards.
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the program.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace xelvantis::test
