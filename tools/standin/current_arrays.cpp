// The array functions of client 9.0, which take the second descriptor layout.

#include <algorithm>
#include <cstring>
#include <vector>

#include "binding/client/client_types.h"
#include "firebird.h"

namespace {

using xelvantis::ISC_ARRAY_DESC_V2;

// The client's code for a boolean element, which takes two bytes; Firebird's takes one.
constexpr uint8_t kBooleanElement = 17;

// Copies a descriptor in either direction between the two layouts. Only the fields named here are
// written. The bounds copy reads as many bytes as the target's bounds take, so the source's must
// be no smaller.
template <class From, class To>
void CopyDescriptor(const From& from, To& to) {
  // Clears the target first and copies at most its size less one, so the name always ends in a
  // zero byte, even when the source fills its whole field. A name too long for the target is cut.
  const auto copy_name = [](const auto& source, auto& target) {
    std::memset(target, 0, sizeof target);
    std::memcpy(target, source, strnlen(source, std::min(sizeof source, sizeof target - 1)));
  };
  to.array_desc_dtype = from.array_desc_dtype;
  to.array_desc_scale = from.array_desc_scale;
  to.array_desc_length = from.array_desc_length;
  copy_name(from.array_desc_field_name, to.array_desc_field_name);
  copy_name(from.array_desc_relation_name, to.array_desc_relation_name);
  to.array_desc_dimensions = from.array_desc_dimensions;
  to.array_desc_flags = from.array_desc_flags;
  std::memcpy(to.array_desc_bounds, from.array_desc_bounds, sizeof to.array_desc_bounds);
}

// Builds the descriptor that Firebird is given. For a boolean both code and length change, from
// two bytes to one, so a function that passes elements along must convert them to match.
ISC_ARRAY_DESC Classic(const ISC_ARRAY_DESC_V2* descriptor) {
  ISC_ARRAY_DESC classic{};
  CopyDescriptor(*descriptor, classic);
  if (classic.array_desc_dtype == kBooleanElement) {
    classic.array_desc_dtype = blr_bool;
    classic.array_desc_length = 1;
  }
  return classic;
}

// Lets `describe` fill a classic descriptor, and hands the outcome to the caller's.
template <class Describe>
ISC_STATUS Describing(ISC_ARRAY_DESC_V2* descriptor, Describe describe) {
  // A failure's status vector points at the names in it, so it must outlive the call.
  thread_local ISC_ARRAY_DESC classic;
  // Each calling function has its own lambda type and thus its own copy per thread. Names that a
  // failure points at therefore last until the same function is called again on this thread.
  classic = {};
  if (const ISC_STATUS result = describe(&classic)) return result;
  // Reached only on success; after a failure the caller's descriptor is untouched.
  CopyDescriptor(classic, *descriptor);
  if (classic.array_desc_dtype == blr_bool) {
    descriptor->array_desc_dtype = kBooleanElement;
    descriptor->array_desc_length = 2;
  }
  return 0;
}

}  // namespace

EXPORT ISC_STATUS isc_array_gen_sdl2(ISC_STATUS* status, const ISC_ARRAY_DESC_V2* descriptor,
                                     short* size, unsigned char* sdl, short* length) {
  STANDIN_FAULT(isc_array_gen_sdl2, status);
  const ISC_ARRAY_DESC classic = Classic(descriptor);
  return FIREBIRD(isc_array_gen_sdl)(status, &classic, size, sdl, length);
}

EXPORT ISC_STATUS isc_array_get_slice2(ISC_STATUS* status, isc_db_handle* database,
                                       isc_tr_handle* transaction, ISC_QUAD* id,
                                       const ISC_ARRAY_DESC_V2* descriptor, uint8_t* slice,
                                       ISC_LONG* length) {
  STANDIN_FAULT(isc_array_get_slice2, status);
  const ISC_ARRAY_DESC classic = Classic(descriptor);
  const bool boolean = descriptor->array_desc_dtype == kBooleanElement;
  // The caller counts two bytes per boolean, Firebird one: 6 becomes 3 for the call. The length is
  // doubled back at the end even when the call fails.
  if (boolean) *length /= 2;
  const ISC_STATUS result =
      FIREBIRD(isc_array_get_slice)(status, database, transaction, id, &classic, slice, length);
  if (!boolean) return result;
  // Widens in place from the last element down, since going upwards would overwrite elements not
  // yet read. The elements 1, 0, 1 become the bytes 1, 0, 0, 0, 1, 0. After a failure the loop
  // does not run.
  for (ISC_LONG i = result == 0 ? *length : 0; i-- > 0;) {
    slice[2 * i] = slice[i];
    slice[2 * i + 1] = 0;
  }
  *length *= 2;
  return result;
}

EXPORT ISC_STATUS isc_array_put_slice2(ISC_STATUS* status, isc_db_handle* database,
                                       isc_tr_handle* transaction, ISC_QUAD* id,
                                       const ISC_ARRAY_DESC_V2* descriptor, uint8_t* slice,
                                       ISC_LONG* length) {
  STANDIN_FAULT(isc_array_put_slice2, status);
  const ISC_ARRAY_DESC classic = Classic(descriptor);
  const auto put = [&](void* elements, ISC_LONG* size) {
    return FIREBIRD(isc_array_put_slice)(status, database, transaction, id, &classic, elements,
                                         size);
  };
  if (descriptor->array_desc_dtype != kBooleanElement) return put(slice, length);
  // Firebird gets a packed copy with the first byte of each pair, so the caller's slice and length
  // stay as they are: a length of 6 gives 3 elements, from bytes 0, 2 and 4.
  ISC_LONG count = *length / 2;
  std::vector<uint8_t> narrow(count);
  for (ISC_LONG i = 0; i < count; ++i) narrow[i] = slice[2 * i];
  return put(narrow.data(), &count);
}

EXPORT ISC_STATUS isc_array_lookup_bounds2(ISC_STATUS* status, isc_db_handle* database,
                                           isc_tr_handle* transaction, const char* table,
                                           const char* column, ISC_ARRAY_DESC_V2* descriptor) {
  STANDIN_FAULT(isc_array_lookup_bounds2, status);
  return Describing(descriptor, [&](ISC_ARRAY_DESC* classic) {
    return FIREBIRD(isc_array_lookup_bounds)(status, database, transaction, table, column, classic);
  });
}

EXPORT ISC_STATUS isc_array_lookup_desc2(ISC_STATUS* status, isc_db_handle* database,
                                         isc_tr_handle* transaction, const char* table,
                                         const char* column, ISC_ARRAY_DESC_V2* descriptor) {
  STANDIN_FAULT(isc_array_lookup_desc2, status);
  return Describing(descriptor, [&](ISC_ARRAY_DESC* classic) {
    return FIREBIRD(isc_array_lookup_desc)(status, database, transaction, table, column, classic);
  });
}

EXPORT ISC_STATUS isc_array_set_desc2(ISC_STATUS* status, const char* table, const char* column,
                                      const short* type, const short* length,
                                      const short* dimensions, ISC_ARRAY_DESC_V2* descriptor) {
  STANDIN_FAULT(isc_array_set_desc2, status);
  // The caller's descriptor is written only after Firebird has filled the classic one; a blr_bool
  // there comes back as the client's boolean code with length 2.
  return Describing(descriptor, [&](ISC_ARRAY_DESC* classic) {
    return FIREBIRD(isc_array_set_desc)(status, table, column, type, length, dimensions, classic);
  });
}
