/*
 * Keeps a list of database column types and checks mapping rules against it. Add fills the list,
 * the two Find methods search it from the front by code or by name, and CheckDBTypeMapping uses
 * the search by code to judge a rule. DBTypeInfos gives access to the one instance that the
 * program shares.
 */
#include "typemap/db_type_infos.h"

#include <algorithm>

#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"
#include "typemap/messages.h"
#include "typemap/size_range.h"

namespace xelvantis {

void TDBTypeInfos::Add(uint16_t db_type, std::string_view name, bool has_length, bool has_scale) {
  // The first entry for a code wins, and adding the code again changes nothing.
  if (!FindTypeInfo(db_type)) infos_.push_back({db_type, std::string(name), has_length, has_scale});
}

const TDBTypeInfo* TDBTypeInfos::FindTypeInfo(uint16_t db_type) const {
  const auto found = std::ranges::find(infos_, db_type, &TDBTypeInfo::DBType);
  // The pointer leads into the list itself, so the caller must not free it.
  return found == infos_.end() ? nullptr : &*found;
}

const TDBTypeInfo* TDBTypeInfos::FindTypeInfoByName(std::string_view name,
                                                    uint16_t db_type_base) const {
  constexpr int kCodesPerBase = 100;
  const std::string wanted = UnicodeUpperCase(Trim(name));
  for (const TDBTypeInfo& info : infos_) {
    // Codes are grouped by hundreds: 1234 has the base 1200. A `db_type_base` other than 0 must
    // therefore be a multiple of 100 to match anything.
    const int base = info.DBType - info.DBType % kCodesPerBase;
    // With a base of 0 all groups are searched, and the entry added first wins if a name occurs in
    // several.
    if ((db_type_base == 0 || base == db_type_base) && UnicodeUpperCase(info.Name) == wanted) {
      return &info;
    }
  }
  return nullptr;
}

// Returns the exception instead of throwing it, so the caller decides what to do. Only the first
// problem is reported, in the order type, length, scale.
std::optional<EInvalidDBTypeMapping> TDBTypeInfos::CheckDBTypeMapping(
    uint16_t db_type, int32_t db_length_min, int32_t db_length_max, int32_t db_scale_min,
    int32_t db_scale_max, bool no_field_name) const {
  // Code 0 means that the rule names no type. It then needs a field name, and its length and scale
  // are not checked.
  if (db_type == 0) {
    if (no_field_name) return EInvalidDBTypeMapping(kDBTypeNotDefined);
    return std::nullopt;
  }
  const TDBTypeInfo* info = FindTypeInfo(db_type);
  if (!info) return EInvalidDBTypeMapping(Format(kUnsupportedDBType, std::to_string(db_type)));
  // One limit is enough to fail: a minimum of 10 with kAnySize as maximum is refused for a type
  // without a length.
  if (!info->HasLength && (db_length_min != kAnySize || db_length_max != kAnySize)) {
    return EInvalidDBTypeMapping(Format(kInvalidDBLength, info->Name));
  }
  if (!info->HasScale && (db_scale_min != kAnySize || db_scale_max != kAnySize)) {
    return EInvalidDBTypeMapping(Format(kInvalidDBScale, info->Name));
  }
  return std::nullopt;
}

TDBTypeInfos& DBTypeInfos() {
  // `constinit` has the holder initialized before any dynamic initialization, so constructors of
  // other static objects may call this.
  static constinit TFirstUse<TDBTypeInfos> infos;
  return infos.Get();
}

}  // namespace xelvantis
