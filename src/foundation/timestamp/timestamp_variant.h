#pragma once

#include "foundation/timestamp/timestamp.h"
#include "runtime/variant/variant.h"

// Variants that hold a timestamp exactly. They compare in time order and convert to text and to a
// date-time.
namespace xelvantis {

constexpr TVarType VarSQLTimeStamp() { return varFirstCustom; }
constexpr TVarType VarSQLTimeStampOffset() { return static_cast<TVarType>(varFirstCustom + 1); }

inline bool VarIsSQLTimeStamp(const Variant& value) { return value.VarType() == VarSQLTimeStamp(); }
inline bool VarIsSQLTimeStampOffset(const Variant& value) {
  return value.VarType() == VarSQLTimeStampOffset();
}

// They throw EConvertError for an impossible value.
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value = {});
Variant VarSQLTimeStampOffsetCreate(const TSQLTimeStampOffset& value = {});

// They read their own kind, a date, a double, and empty or Null as blank; the second also reads
// text. Any other kind throws EVariantError.
TSQLTimeStamp VarToSQLTimeStamp(const Variant& value);
TSQLTimeStampOffset VarToSQLTimeStampOffset(const Variant& value);

}  // namespace xelvantis
