#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "binding/client/client_codes.h"
#include "binding/client/exchange/charset_codec.h"
#include "binding/client/library/client_version.h"
#include "binding/client/library/entry_points.h"
#include "binding/client/xvc_error.h"
#include "runtime/threads/per_process.h"

namespace xelvantis {

class TOOApi;
class TTimeZoneUtils;

inline constexpr char kVendorClientLibrary[] = "libgds.so";
inline constexpr char kFirebirdClientLibrary[] = "libfbclient.so";

// Firebird's library for a database that ends in ".fdb" or ".fb", the vendor's for any other.
std::string_view DefaultClientLibraryName(std::string_view database);

// One loaded client library, shared by every connection that names it. It is never unloaded.
class TGDS : public TGDSEntryPoints {
 public:
  // Finds an exported function by name; null when there is none.
  using TSymbolLookup = std::function<void*(const char* name)>;

  // Loads the library of that file name.
  explicit TGDS(std::string_view library_name);
  // Binds to functions that are in the process already.
  TGDS(std::string_view library_name, const TSymbolLookup& lookup);
  // Gives each registered connection its notice, the last one first.
  ~TGDS();

  const std::string& LibraryName() const { return library_name_; }
  const TClientVersion& ClientVersion() const { return client_version_; }

  // kCancelRaise when CancelOperation takes a database handle, kDsqlCancel when a statement's.
  uint16_t CancelOperationOption() const { return cancel_option_; }

  // 0 without Firebird's object interface, 1 with it, 2 when statements can be reached through it.
  int GetOOApiLevel() const;
  // Throws "GDS function is not linked" at level 0.
  TOOApi& OOApi() const;
  // Null below level 2.
  TTimeZoneUtils* TimeZoneUtils() const;

  // The failure that `status` describes. With `utf8`, bytes that are not UTF-8 become U+FFFD.
  // The texts come in UTF-8 with `utf8`, else in the set of `codec`, when it is given.
  EXVCError GetErrorText(const ISC_STATUS* status, bool utf8,
                         const TCharsetCodec* codec = nullptr) const;

  // Marks a library that its user cannot work with, so that only its own name finds it again.
  void Refuse() { refused_ = true; }
  bool Refused() const { return refused_; }

  // Takes the cell of a statement that could not be freed, which the library may still write to.
  void RetireHandleCell(std::unique_ptr<TClientHandle> cell);

  // `notice` is called, and must not throw, before this object goes away. Registering a connection
  // again changes nothing.
  void RegisterConnection(std::function<void()> notice, const void* connection);
  void UnregisterConnection(const void* connection);

 private:
  struct TRegistration {
    std::function<void()> Notice;
    const void* Connection;
  };

  void ResolveEntryPoints(const TSymbolLookup& lookup);
  void ResolveCommonEntryPoints(const TSymbolLookup& lookup);
  void ReadClientVersion(const TSymbolLookup& lookup);
  void ResolveNewerEntryPoints(const TSymbolLookup& lookup);

  std::string library_name_;
  TClientVersion client_version_;
  uint16_t cancel_option_ = kCancelRaise;
  std::unique_ptr<TOOApi> oo_api_;
  std::atomic<bool> refused_ = false;
  // Each process has its own: a child forked while another thread held it could never take it.
  TPerProcess<std::mutex> lock_;
  std::vector<TRegistration> registrations_;
  std::vector<std::unique_ptr<TClientHandle>> retired_cells_;
};

// The loaded libraries. Names are compared trimmed and in any letter case. Safe for all threads.
class TGDSList {
 public:
  // The library of that name, loaded if need be; a failure leaves the list as it was. An empty name
  // shares the first library that has not been refused, and otherwise means `default_name`.
  TGDS& GetGDS(std::string_view name, std::string_view default_name = kVendorClientLibrary);
  // As GetGDS, without loading; null when there is none.
  TGDS* FindGDS(std::string_view name);
  // Takes in a library that was bound by other means.
  TGDS& Add(std::unique_ptr<TGDS> library);

  // Forgets every library, which closes its connections and rolls their work back.
  void Shutdown();

 private:
  // Each process has its own, as it is held while a library loads, which a fork may not wait for:
  // the library may register fork handlers of its own as it loads.
  TPerProcess<std::recursive_mutex> lock_;
  std::vector<std::unique_ptr<TGDS>> libraries_;
};

// The process's list. No static destructor touches it: by then the libraries may have shut down.
TGDSList& GDSList();

}  // namespace xelvantis
