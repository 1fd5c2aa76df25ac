// Attaching. Firebird understands neither the SSL suffix of a path nor the vendor's own parameter
// items, so the stand-in records the request for the tests and forwards it without them.

#include <string>
#include <string_view>

#include "firebird.h"

namespace {

thread_local std::string last_path;
thread_local std::string last_parameters;

std::string WithoutSSLSuffix(std::string path) {
  const size_t start = path.find("?ssl=true");
  const size_t end = path.find("??", start);
  if (end != std::string::npos) path.erase(start, end + 2 - start);
  return path;
}

std::string WithoutVendorItems(std::string_view items) {
  enum : char {
    kOnlineDump = 33,
    kOldFileSize = 34,
    kOldFileName = 36,
    kInstanceName = 75,
    kOldOverwrite = 76,
    kSysEncryptPassword = 85,
  };
  std::string kept(items.substr(0, 1));
  for (size_t at = 1; at + 1 < items.size();) {
    const char code = items[at];
    const bool has_length = code != kOnlineDump && code != kOldOverwrite;
    const size_t size = has_length ? 2 + static_cast<unsigned char>(items[at + 1]) : 2;
    if (has_length && code != kOldFileSize && code != kOldFileName && code != kInstanceName &&
        code != kSysEncryptPassword) {
      kept += items.substr(at, size);
    }
    at += size;
  }
  return kept;
}

}  // namespace

ISC_STATUS isc_attach_database(ISC_STATUS* status, short path_length, const char* path,
                               isc_db_handle* database, short parameters_length,
                               const char* parameters) {
  last_path = path_length > 0 ? std::string(path, path_length) : std::string(path);
  last_parameters.assign(parameters, parameters + parameters_length);
  STANDIN_FAULT(isc_attach_database, status);
  const std::string items = WithoutVendorItems(last_parameters);
  return FIREBIRD(isc_attach_database)(status, 0, WithoutSSLSuffix(last_path).c_str(), database,
                                       static_cast<short>(items.size()), items.data());
}

// The path of this thread's last attach call.
EXPORT const char* standin_last_path() { return last_path.c_str(); }

// The parameter buffer of this thread's last attach call.
EXPORT const char* standin_last_parameters(size_t* length) {
  *length = last_parameters.size();
  return last_parameters.data();
}
