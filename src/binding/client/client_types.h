#pragma once

// The structures that cross the client library's interface, laid out as the library sees them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace xelvantis {

using ISC_STATUS = intptr_t;
using ISC_LONG = int32_t;
using ISC_DATE = int32_t;   // Days since 1858-11-17.
using ISC_TIME = uint32_t;  // Ten-thousandths of a second since midnight.

// The outcome of one client call. Element 1 is the first error code.
using TStatusVector = std::array<ISC_STATUS, 20>;

// A cell that holds a database, transaction, statement or blob handle; 0 is none. Some libraries
// write only its low four bytes and some keep its address, so a cell starts as 0 and never moves.
using TClientHandle = uint64_t;

// The identifier of a blob or an array; all zeros is none.
struct ISC_QUAD {
  int32_t gds_quad_high = 0;
  uint32_t gds_quad_low = 0;

  bool operator==(const ISC_QUAD&) const = default;
};

struct ISC_TIMESTAMP {
  ISC_DATE timestamp_date;
  ISC_TIME timestamp_time;
};

// The plain and the extended form of a zoned value have one layout: the plain form has padding
// where the extended one has the zone's offset in minutes.
struct ISC_TIME_TZ {
  ISC_TIME utc_time;
  uint16_t time_zone;
  int16_t ext_offset;
};

struct ISC_TIMESTAMP_TZ {
  ISC_TIMESTAMP utc_timestamp;
  uint16_t time_zone;
  int16_t ext_offset;
};

// One database of a transaction that is being started.
struct ISC_TEB {
  TClientHandle* database;
  ISC_LONG tpb_length;
  const uint8_t* tpb;
};

struct ISC_BLOB_DESC {
  int16_t blob_desc_subtype;
  int16_t blob_desc_charset;
  int16_t blob_desc_segment_size;
  char blob_desc_field_name[32];
  char blob_desc_relation_name[32];
};

// The header of a descriptor area. Its entries follow it, in the layout that `version` names.
struct alignas(8) XSQLDA {
  int16_t version;
  char sqldaid[8];
  ISC_LONG sqldabc;
  int16_t sqln;  // Entries allocated.
  int16_t sqld;  // Entries that the statement needs.
};

template <size_t kCapacity>
struct TSQLVARName {
  int16_t length;
  char text[kCapacity];
};

// An entry of a version 1 descriptor area.
struct XSQLVAR_V1 {
  int16_t sqltype;
  int16_t sqlscale;
  int16_t sqlsubtype;
  uint16_t sqllen;
  uint8_t* sqldata;
  void* sqlind;
  TSQLVARName<32> sqlname, relname, ownname, aliasname;
};

// An entry of a version 2 descriptor area, which clients from 7.0 on take.
struct XSQLVAR_V2 {
  int16_t sqltype;
  int16_t sqlscale;
  uint16_t sqlprecision;
  int16_t sqlsubtype;
  int32_t sqllen;
  uint8_t* sqldata;
  void* sqlind;
  TSQLVARName<68> sqlname, relname, ownname, aliasname;
};

inline constexpr size_t kMaxArrayDimensions = 16;

struct ISC_ARRAY_BOUND {
  int16_t array_bound_lower;
  int16_t array_bound_upper;
};

struct ISC_ARRAY_DESC {
  uint8_t array_desc_dtype;
  int8_t array_desc_scale;
  uint16_t array_desc_length;
  char array_desc_field_name[32];
  char array_desc_relation_name[32];
  int16_t array_desc_dimensions;
  int16_t array_desc_flags;
  ISC_ARRAY_BOUND array_desc_bounds[kMaxArrayDimensions];
};

// The array descriptor of clients from 7.0 on.
struct ISC_ARRAY_DESC_V2 {
  int16_t array_desc_version;
  uint8_t array_desc_dtype;
  uint8_t array_desc_subtype;
  int8_t array_desc_scale;
  uint16_t array_desc_length;
  char array_desc_field_name[68];
  char array_desc_relation_name[68];
  int16_t array_desc_dimensions;
  int16_t array_desc_flags;
  ISC_ARRAY_BOUND array_desc_bounds[kMaxArrayDimensions];
};

// Called on a thread of the client library with the updated event counts.
using ISC_EVENT_CALLBACK = void (*)(void* context, uint16_t length, const uint8_t* updated);

static_assert(sizeof(TStatusVector) == 160);
static_assert(sizeof(ISC_TIME_TZ) == 8 && sizeof(ISC_TIMESTAMP_TZ) == 12);
static_assert(sizeof(ISC_TEB) == 24 && offsetof(ISC_TEB, tpb) == 16);
static_assert(sizeof(ISC_BLOB_DESC) == 70);
static_assert(sizeof(XSQLDA) == 24 && offsetof(XSQLDA, sqln) == 16);
static_assert(sizeof(XSQLVAR_V1) == 160 && offsetof(XSQLVAR_V1, aliasname) == 126);
static_assert(sizeof(XSQLVAR_V2) == 312 && offsetof(XSQLVAR_V2, aliasname) == 242);
static_assert(sizeof(ISC_ARRAY_DESC) == 136 && offsetof(ISC_ARRAY_DESC, array_desc_bounds) == 72);
static_assert(sizeof(ISC_ARRAY_DESC_V2) == 212 &&
              offsetof(ISC_ARRAY_DESC_V2, array_desc_bounds) == 148);

}  // namespace xelvantis
