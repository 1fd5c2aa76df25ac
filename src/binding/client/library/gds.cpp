/*
 * Loads a client library with dlopen, links its exported functions by name and keeps the loaded
 * libraries in one list for the process. A request by name goes through TGDSList, which returns a
 * known TGDS or builds a new one; building links the common functions, works out the client
 * version and then links what that version adds. Connections register a notice with their TGDS,
 * which runs when the library object is destroyed. The list and each library have separate locks,
 * and the notices run with the library's lock released.
 */
#include "binding/client/library/gds.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>

#include "binding/client/exchange/client_text.h"
#include "binding/client/library/oo_api.h"
#include "binding/messages.h"
#include "runtime/text/text.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {
namespace {

TGDS::TSymbolLookup LoadClientLibrary(const std::string& name) {
  // Debian ships the unversioned name only in a development package.
  constexpr char kCryptLibrary[] = "libcrypt.so";
  // The handle is dropped without a dlclose, so libcrypt stays in the process for the client
  // library loaded next.
  if (!dlopen(kCryptLibrary, RTLD_LAZY) && !dlopen("libcrypt.so.1", RTLD_LAZY)) {
    throw Exception(Format(SCannotLoadLibrary, kCryptLibrary));
  }
  dlerror();  // a failed try of libcrypt's first name above would otherwise be what it reports
  void* const library = name.empty() ? nullptr : dlopen(name.c_str(), RTLD_LAZY);
  if (!library) {
    // With an empty name no dlopen was tried, so dlerror returns null and the message says that no
    // library was named.
    const char* const reason = dlerror();
    throw Exception(
        Format(SCannotLoadClientLibrary, name, reason ? reason : SNoClientLibraryNamed));
  }
  return [library](const char* symbol) { return dlsym(library, symbol); };
}

}  // namespace

void GDSFunctionNotLinked() { throw Exception(SFunctionNotLinked); }

std::string_view DefaultClientLibraryName(std::string_view database) {
  const bool firebird = EndsText(database, ".fdb") || EndsText(database, ".fb");
  return firebird ? kFirebirdClientLibrary : kVendorClientLibrary;
}

TGDS::TGDS(std::string_view library_name)
    : TGDS(library_name, LoadClientLibrary(std::string(Trim(library_name)))) {}

TGDS::TGDS(std::string_view library_name, const TSymbolLookup& lookup)
    : library_name_(Trim(library_name)) {
  ResolveEntryPoints(lookup);
}

// The registrations are moved out under the lock and their notices run after it is released. A
// notice may therefore call UnregisterConnection, which takes the same non-recursive mutex; it
// then finds nothing left to erase.
TGDS::~TGDS() {
  std::vector<TRegistration> registrations;
  {
    const std::lock_guard lock(lock_.Get());
    registrations.swap(registrations_);
  }
  for (; !registrations.empty(); registrations.pop_back()) registrations.back().Notice();
}

#define LINK(name) name.Link(lookup(#name))
// Overwrites the entry of the plain name with the function whose name ends in "2", so callers use
// one entry for both layouts. If the library lacks that function, the entry becomes unlinked and
// does not fall back to the first version.
#define LINK_SECOND_VERSION(name) name.Link(lookup(#name "2"))

// The order matters: ReadClientVersion tests isc_rollback_retaining, which the common step links,
// and the newer functions are chosen by the version it finds.
void TGDS::ResolveEntryPoints(const TSymbolLookup& lookup) {
  ResolveCommonEntryPoints(lookup);
  ReadClientVersion(lookup);
  ResolveNewerEntryPoints(lookup);

  CancelOperation.Link(lookup("fb_cancel_operation"));
  if (!CancelOperation.IsLinked()) {
    // Without fb_cancel_operation the entry shares isc_dsql_free_statement, which has the same
    // signature but takes a statement handle. The option changes along with it, so callers must
    // read CancelOperationOption to know which handle to pass.
    CancelOperation = isc_dsql_free_statement;
    cancel_option_ = kDsqlCancel;
  }

  LINK(fb_get_master_interface);
  // Leaving here keeps oo_api_ null, which is what GetOOApiLevel reports as 0.
  if (!fb_get_master_interface.IsLinked()) return;
  LINK(fb_get_statement_interface);
  if (IMaster* master = fb_get_master_interface()) {
    // The constructor of TOOApi asks whether fb_get_statement_interface is linked, so that entry
    // has to be resolved before this point.
    oo_api_ = std::make_unique<TOOApi>(*this, *master);
  }
}

void TGDS::ResolveCommonEntryPoints(const TSymbolLookup& lookup) {
  LINK(isc_attach_database);
  LINK(isc_detach_database);
  LINK(isc_drop_database);
  LINK(isc_database_info);

  LINK(isc_start_multiple);
  LINK(isc_commit_transaction);
  LINK(isc_commit_retaining);
  LINK(isc_rollback_transaction);
  LINK(isc_rollback_retaining);
  LINK(isc_prepare_transaction);
  LINK(isc_prepare_transaction2);
  LINK(isc_transaction_info);

  LINK(isc_dsql_alloc_statement2);
  LINK(isc_dsql_prepare);
  LINK(isc_dsql_describe);
  LINK(isc_dsql_describe_bind);
  LINK(isc_dsql_fetch);
  LINK(isc_dsql_execute);
  LINK(isc_dsql_execute2);
  LINK(isc_dsql_execute_immediate);
  LINK(isc_dsql_free_statement);
  LINK(isc_dsql_set_cursor_name);
  LINK(isc_dsql_sql_info);

  LINK(isc_array_gen_sdl);
  LINK(isc_array_get_slice);
  LINK(isc_array_put_slice);
  LINK(isc_array_lookup_bounds);
  LINK(isc_array_lookup_desc);
  LINK(isc_array_set_desc);

  LINK(isc_create_blob2);
  LINK(isc_open_blob2);
  LINK(isc_close_blob);
  LINK(isc_cancel_blob);
  LINK(isc_get_segment);
  LINK(isc_put_segment);
  LINK(isc_seek_blob);
  LINK(isc_blob_info);
  LINK(isc_blob_default_desc);
  LINK(isc_blob_gen_bpb);
  LINK(isc_blob_lookup_desc);
  LINK(isc_blob_set_desc);

  LINK(isc_event_block);
  LINK(isc_event_counts);
  LINK(isc_que_events);
  LINK(isc_cancel_events);
  LINK(isc_free);

  LINK(isc_decode_date);
  LINK(isc_encode_date);
  LINK(isc_vax_integer);

  LINK(isc_sqlcode);
  LINK(isc_interprete);
  LINK(isc_sql_interprete);
  LINK(fb_sqlstate);

  LINK(isc_service_attach);
  LINK(isc_service_detach);
  LINK(isc_service_query);
  LINK(isc_service_start);
  LINK(fb_shutdown);
}

void TGDS::ReadClientVersion(const TSymbolLookup& lookup) {
  LINK(isc_get_client_version);
  // A library that cannot tell its version is taken for 6 if it exports isc_rollback_retaining and
  // for 5 otherwise. The platform code and the four numbers then keep their defaults.
  if (!isc_get_client_version.IsLinked()) {
    const bool is_sixth = isc_rollback_retaining.IsLinked();
    client_version_.Version = is_sixth ? kClient6 : kClient5;
    client_version_.VerStr = is_sixth ? "6" : "5";
    return;
  }

  LINK(isc_get_client_major_version);
  LINK(isc_get_client_minor_version);
  std::array<char, 256> text{};
  isc_get_client_version(text.data());
  client_version_ = ParseClientVersion(text.data());
  if (client_version_.IsFirebird) return;
  const int major = isc_get_client_major_version();
  const int minor = isc_get_client_minor_version();
  client_version_.VerStr = Format("%d.%d", major, minor);
  // Major 7 and minor 1 give 70000 + 1000 = 71000, which equals kClient71. The four numbers parsed
  // from the text stay as they were.
  client_version_.Version = int64_t{major} * 10000 + int64_t{minor} * 1000;
}

void TGDS::ResolveNewerEntryPoints(const TSymbolLookup& lookup) {
  // The same export that tells version 6 from 5 in ReadClientVersion decides here, whatever
  // version was read.
  if (isc_rollback_retaining.IsLinked()) {
    LINK(isc_decode_sql_date);
    LINK(isc_decode_sql_time);
    LINK(isc_encode_sql_date);
    LINK(isc_encode_sql_time);
  }
  // The array functions replace their first versions, while the blob functions get entries of
  // their own, so both blob versions stay callable.
  if (client_version_.HasSecondLayout()) {
    LINK_SECOND_VERSION(isc_array_gen_sdl);
    LINK_SECOND_VERSION(isc_array_get_slice);
    LINK_SECOND_VERSION(isc_array_put_slice);
    LINK_SECOND_VERSION(isc_array_lookup_bounds);
    LINK_SECOND_VERSION(isc_array_lookup_desc);
    LINK_SECOND_VERSION(isc_array_set_desc);
    LINK(isc_blob_default_desc2);
    LINK(isc_blob_gen_bpb2);
    LINK(isc_blob_lookup_desc2);
    LINK(isc_blob_set_desc2);
  }
  // For older clients these entries stay unlinked, and calling one raises instead of reaching the
  // library.
  if (client_version_.Version >= kClient71) {
    LINK(isc_start_savepoint);
    LINK(isc_release_savepoint);
    LINK(isc_rollback_savepoint);
  }
  if (client_version_.Version >= kClient9) {
    LINK(isc_dsql_batch_execute);
    LINK(isc_dsql_batch_execute_immed);
  }
}

#undef LINK
#undef LINK_SECOND_VERSION

int TGDS::GetOOApiLevel() const { return oo_api_ ? oo_api_->Level() : 0; }

TOOApi& TGDS::OOApi() const {
  if (!oo_api_) GDSFunctionNotLinked();
  return *oo_api_;
}

TTimeZoneUtils* TGDS::TimeZoneUtils() const { return oo_api_ ? oo_api_->TimeZoneUtils() : nullptr; }

// Collects the SQL code, its message, the chain of status messages and the SQLSTATE, all through
// one buffer that take_text empties after each reading.
EXVCError TGDS::GetErrorText(const ISC_STATUS* status, bool utf8,
                             const TCharsetCodec* codec) const {
  constexpr int16_t kBufferSize = 4096;
  std::array<char, kBufferSize + 1> buffer{};
  const auto take_text = [&] {
    std::string text =
        codec ? codec->DecodeOrKeep(buffer.data()) : ClientTextToString(buffer.data(), utf8);
    // Without this, a call that writes nothing would make the previous text appear again.
    buffer[0] = '\0';
    return text;
  };

  const ISC_LONG sql_code = isc_sqlcode(status);
  isc_sql_interprete(static_cast<int16_t>(sql_code), buffer.data(), kBufferSize);
  std::string sql_message = take_text();

  std::string message;
  // isc_interprete moves `next` past the message it has read and returns 0 when none is left. It
  // works on a copy of the pointer, so `status` still points to the start for fb_sqlstate.
  for (const ISC_STATUS* next = status; isc_interprete(buffer.data(), &next) > 0;) {
    if (!message.empty()) message += '\r';
    message += take_text();
  }

  buffer[0] = '\0';
  if (fb_sqlstate.IsLinked()) fb_sqlstate(buffer.data(), status);
  // Braces evaluate from left to right, and the last take_text reads the SQLSTATE. That text is
  // empty when fb_sqlstate is not linked.
  return {sql_code, static_cast<int32_t>(status[1]), message, std::move(sql_message), take_text()};
}

// The cells live as long as this object. The vector may move its pointers as it grows, but the
// cells keep their addresses, so a late write still lands in valid memory.
void TGDS::RetireHandleCell(std::unique_ptr<TClientHandle> cell) {
  const std::lock_guard lock(lock_.Get());
  retired_cells_.push_back(std::move(cell));
}

void TGDS::RegisterConnection(std::function<void()> notice, const void* connection) {
  const std::lock_guard lock(lock_.Get());
  const auto same = [&](const TRegistration& known) { return known.Connection == connection; };
  // The first notice of a connection is the one kept; a later one for the same pointer is dropped.
  if (std::none_of(registrations_.begin(), registrations_.end(), same)) {
    registrations_.push_back({std::move(notice), connection});
  }
}

void TGDS::UnregisterConnection(const void* connection) {
  const std::lock_guard lock(lock_.Get());
  std::erase_if(registrations_,
                [&](const TRegistration& known) { return known.Connection == connection; });
}

// The lock is held from the search to the insertion, so two threads asking for one name cannot
// both load it. FindGDS, Add and the nested GetGDS lock again, which is why the mutex is
// recursive.
TGDS& TGDSList::GetGDS(std::string_view name, std::string_view default_name) {
  const std::lock_guard lock(lock_.Get());
  if (TGDS* found = FindGDS(name)) return *found;
  // An empty name gets here when every library is refused or none is loaded. The default is then
  // looked up by name, so it is returned even if it was refused.
  return Trim(name).empty() ? GetGDS(default_name) : Add(std::make_unique<TGDS>(name));
}

TGDS* TGDSList::FindGDS(std::string_view name) {
  name = Trim(name);
  const std::lock_guard lock(lock_.Get());
  for (const std::unique_ptr<TGDS>& library : libraries_) {
    if (name.empty() ? !library->Refused() : SameText(library->LibraryName(), name)) {
      return library.get();
    }
  }
  return nullptr;
}

TGDS& TGDSList::Add(std::unique_ptr<TGDS> library) {
  const std::lock_guard lock(lock_.Get());
  // The list owns the library through a pointer, so the returned reference stays valid while the
  // vector grows, until Shutdown.
  return *libraries_.emplace_back(std::move(library));
}

void TGDSList::Shutdown() {
  std::vector<std::unique_ptr<TGDS>> libraries;  // Outlives the lock: connections close outside it.
  const std::lock_guard lock(lock_.Get());
  libraries.swap(libraries_);
}

TGDSList& GDSList() { return Immortal<TGDSList>(); }

}  // namespace xelvantis
