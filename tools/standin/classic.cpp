// Client 6.0: its descriptor areas are Firebird's, and its server shows as Firebird.

#include "firebird.h"

FORWARD(isc_database_info, 6)
FORWARD(isc_dsql_prepare, 7)
FORWARD(isc_dsql_describe, 4)
FORWARD(isc_dsql_describe_bind, 4)
FORWARD(isc_dsql_execute, 5)
FORWARD(isc_dsql_execute2, 6)
FORWARD(isc_dsql_execute_immediate, 7)
FORWARD(isc_dsql_fetch, 4)
