// What both builds of the stand-in have in common: their version, and the functions that need no
// translation.

#include <cstdio>

#include "firebird.h"

void isc_get_client_version(char* buffer) {
  constexpr size_t kBufferSize = 64;
  std::snprintf(buffer, kBufferSize, "LI-V%d.0.0.1 Xelvantis", STANDIN_MAJOR_VERSION);
}

int isc_get_client_major_version() { return STANDIN_MAJOR_VERSION; }

int isc_get_client_minor_version() { return 0; }

FORWARD(isc_detach_database, 2)
FORWARD(isc_drop_database, 2)

FORWARD(isc_start_multiple, 4)
FORWARD(isc_commit_transaction, 2)
FORWARD(isc_commit_retaining, 2)
FORWARD(isc_rollback_transaction, 2)
FORWARD(isc_rollback_retaining, 2)
FORWARD(isc_prepare_transaction, 2)
FORWARD(isc_prepare_transaction2, 4)
FORWARD(isc_transaction_info, 6)

FORWARD(isc_dsql_alloc_statement2, 3)
FORWARD(isc_dsql_free_statement, 3)
FORWARD(isc_dsql_set_cursor_name, 4)
FORWARD(isc_dsql_sql_info, 6)
FORWARD(fb_cancel_operation, 3)

FORWARD(isc_array_gen_sdl, 5)
FORWARD(isc_array_get_slice, 7)
FORWARD(isc_array_put_slice, 7)
FORWARD(isc_array_lookup_bounds, 6)
FORWARD(isc_array_lookup_desc, 6)
FORWARD(isc_array_set_desc, 7)

FORWARD(isc_create_blob2, 7)
FORWARD(isc_open_blob2, 7)
FORWARD(isc_close_blob, 2)
FORWARD(isc_cancel_blob, 2)
FORWARD(isc_get_segment, 5)
FORWARD(isc_put_segment, 4)
FORWARD(isc_seek_blob, 5)
FORWARD(isc_blob_info, 6)
FORWARD(isc_blob_default_desc, 3)
FORWARD(isc_blob_gen_bpb, 6)
FORWARD(isc_blob_lookup_desc, 7)
FORWARD(isc_blob_set_desc, 7)

FORWARD(isc_que_events, 7)
FORWARD(isc_cancel_events, 3)
FORWARD(isc_event_counts, 4)
FORWARD(isc_free, 1)

FORWARD(isc_decode_date, 2)
FORWARD(isc_decode_sql_date, 2)
FORWARD(isc_decode_sql_time, 2)
FORWARD(isc_encode_date, 2)
FORWARD(isc_encode_sql_date, 2)
FORWARD(isc_encode_sql_time, 2)
FORWARD(isc_vax_integer, 2)

FORWARD(isc_sqlcode, 1)
FORWARD(isc_interprete, 2)
FORWARD(isc_sql_interprete, 3)
FORWARD(fb_sqlstate, 2)

FORWARD(isc_service_attach, 6)
FORWARD(isc_service_detach, 2)
FORWARD(isc_service_query, 9)
FORWARD(isc_service_start, 5)
FORWARD(fb_shutdown, 2)
