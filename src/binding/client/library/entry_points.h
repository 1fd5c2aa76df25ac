#pragma once

#include <cstdint>

#include "binding/client/client_types.h"

namespace xelvantis {

struct IMaster;
struct IStatement;

// Raises "GDS function is not linked".
[[noreturn]] void GDSFunctionNotLinked();

// One exported function of a client library. Calling one that the library lacks raises.
template <class Function>
class TEntryPoint {
 public:
  bool IsLinked() const { return function_ != nullptr; }
  void Link(void* symbol) { function_ = reinterpret_cast<Function*>(symbol); }

  template <class... Arguments>
  auto operator()(Arguments... arguments) const {
    if (!function_) GDSFunctionNotLinked();
    return function_(arguments...);
  }

 private:
  Function* function_ = nullptr;
};

// The functions of a client library, each under its exported name. Those that take a status
// vector answer 0, or a positive code for the failure that the vector then describes.
struct TGDSEntryPoints {
  using Handle = TClientHandle*;
  using Items = const uint8_t*;

  template <class... Arguments>
  using Call = TEntryPoint<ISC_STATUS(ISC_STATUS* status, Arguments...)>;
  using InfoCall = Call<Handle, int16_t, Items, int16_t, uint8_t*>;

  Call<int16_t, const char*, Handle, int16_t, Items> isc_attach_database;
  Call<Handle> isc_detach_database, isc_drop_database;
  InfoCall isc_database_info;

  Call<Handle, int16_t, const ISC_TEB*> isc_start_multiple;
  Call<Handle> isc_commit_transaction, isc_commit_retaining;
  Call<Handle> isc_rollback_transaction, isc_rollback_retaining;
  Call<Handle> isc_prepare_transaction;
  Call<Handle, uint16_t, Items> isc_prepare_transaction2;
  InfoCall isc_transaction_info;
  Call<Handle, const char*> isc_start_savepoint, isc_release_savepoint;
  Call<Handle, const char*, int16_t> isc_rollback_savepoint;

  Call<Handle, Handle> isc_dsql_alloc_statement2;
  Call<Handle, Handle, uint16_t, const char*, uint16_t, XSQLDA*> isc_dsql_prepare;
  Call<Handle, uint16_t, XSQLDA*> isc_dsql_describe, isc_dsql_describe_bind, isc_dsql_fetch;
  Call<Handle, Handle, uint16_t, XSQLDA*> isc_dsql_execute;
  Call<Handle, Handle, uint16_t, XSQLDA*, XSQLDA*> isc_dsql_execute2;
  Call<Handle, Handle, uint16_t, const char*, uint16_t, XSQLDA*> isc_dsql_execute_immediate;
  Call<Handle, uint16_t> isc_dsql_free_statement;
  Call<Handle, const char*, uint16_t> isc_dsql_set_cursor_name;
  InfoCall isc_dsql_sql_info;

  // Takes the handle and the option that TGDS::CancelOperationOption describes.
  Call<Handle, uint16_t> CancelOperation;

  // The descriptor is an ISC_ARRAY_DESC_V2 for clients from 7.0 on, whose functions with the
  // suffix "2" these entries then hold, and an ISC_ARRAY_DESC for the others.
  Call<const void*, int16_t*, uint8_t*, int16_t*> isc_array_gen_sdl;
  Call<Handle, Handle, ISC_QUAD*, const void*, void*, ISC_LONG*> isc_array_get_slice,
      isc_array_put_slice;
  Call<Handle, Handle, const char*, const char*, void*> isc_array_lookup_bounds,
      isc_array_lookup_desc;
  Call<const char*, const char*, const int16_t*, const int16_t*, const int16_t*, void*>
      isc_array_set_desc;

  Call<Handle, Handle, Handle, ISC_QUAD*, uint16_t, Items> isc_create_blob2, isc_open_blob2;
  Call<Handle> isc_close_blob, isc_cancel_blob;
  Call<Handle, uint16_t*, uint16_t, uint8_t*> isc_get_segment;
  Call<Handle, uint16_t, const uint8_t*> isc_put_segment;
  Call<Handle, int16_t, ISC_LONG, ISC_LONG*> isc_seek_blob;
  InfoCall isc_blob_info;
  TEntryPoint<void(void*, const char*, const char*)> isc_blob_default_desc, isc_blob_default_desc2;
  Call<const void*, const void*, uint16_t, uint8_t*, uint16_t*> isc_blob_gen_bpb, isc_blob_gen_bpb2;
  Call<Handle, Handle, const char*, const char*, void*, char*> isc_blob_lookup_desc,
      isc_blob_lookup_desc2;
  Call<const char*, const char*, int16_t, int16_t, int16_t, void*> isc_blob_set_desc,
      isc_blob_set_desc2;

  TEntryPoint<ISC_LONG(uint8_t**, uint8_t**, uint16_t, ...)> isc_event_block;
  TEntryPoint<void(uint32_t*, int16_t, uint8_t*, const uint8_t*)> isc_event_counts;
  Call<Handle, ISC_LONG*, int16_t, Items, ISC_EVENT_CALLBACK, void*> isc_que_events;
  Call<Handle, ISC_LONG*> isc_cancel_events;
  TEntryPoint<ISC_LONG(void*)> isc_free;

  // The other side of these conversions is a struct tm.
  TEntryPoint<void(const ISC_QUAD*, void*)> isc_decode_date;
  TEntryPoint<void(const ISC_DATE*, void*)> isc_decode_sql_date;
  TEntryPoint<void(const ISC_TIME*, void*)> isc_decode_sql_time;
  TEntryPoint<void(const void*, ISC_QUAD*)> isc_encode_date;
  TEntryPoint<void(const void*, ISC_DATE*)> isc_encode_sql_date;
  TEntryPoint<void(const void*, ISC_TIME*)> isc_encode_sql_time;
  TEntryPoint<ISC_LONG(const uint8_t*, int16_t)> isc_vax_integer;

  TEntryPoint<ISC_LONG(const ISC_STATUS*)> isc_sqlcode;
  TEntryPoint<ISC_LONG(char*, const ISC_STATUS**)> isc_interprete;
  TEntryPoint<void(int16_t, char*, int16_t)> isc_sql_interprete;
  TEntryPoint<void(char*, const ISC_STATUS*)> fb_sqlstate;

  TEntryPoint<void(char*)> isc_get_client_version;
  TEntryPoint<int()> isc_get_client_major_version, isc_get_client_minor_version;

  Call<uint16_t, const char*, Handle, uint16_t, Items> isc_service_attach;
  Call<Handle> isc_service_detach;
  Call<Handle, Handle, uint16_t, Items, uint16_t, Items, uint16_t, uint8_t*> isc_service_query;
  Call<Handle, Handle, uint16_t, Items> isc_service_start;

  // Nothing calls these, so their other arguments are left open. The XML functions live in a
  // library of their own that is never loaded.
  TEntryPoint<ISC_STATUS(ISC_STATUS*, ...)> isc_dsql_batch_execute_immed, isc_dsql_batch_execute,
      isc_dsql_xml_fetch, isc_dsql_xml_fetch_all, isc_dsql_xml_buffer_fetch;

  TEntryPoint<int(unsigned, int)> fb_shutdown;
  TEntryPoint<IMaster*()> fb_get_master_interface;
  Call<IStatement**, Handle> fb_get_statement_interface;
};

}  // namespace xelvantis
