#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "typemap/errors.h"

namespace xelvantis {

// A type of the database, and whether a mapping rule may give a length or a scale for it.
struct TDBTypeInfo {
  uint16_t DBType = 0;
  std::string Name;
  bool HasLength = false;
  bool HasScale = false;
};

// Database types in the order of their addition. A found entry stays valid until the list changes.
class TDBTypeInfos {
 public:
  // Does nothing when the code is already listed.
  void Add(uint16_t db_type, std::string_view name, bool has_length, bool has_scale);
  void Clear() { infos_.clear(); }

  int Count() const { return static_cast<int>(infos_.size()); }
  const TDBTypeInfo& operator[](int index) const {
    CheckListIndex(index, infos_.size());
    return infos_[index];
  }

  // Null when the code is not listed.
  const TDBTypeInfo* FindTypeInfo(uint16_t db_type) const;
  // Ignores letter case and blanks around `name`. A base other than 0 confines the search to the
  // codes of that hundred.
  const TDBTypeInfo* FindTypeInfoByName(std::string_view name, uint16_t db_type_base) const;

  // The error that a mapping rule with this database type and these bounds deserves, if any.
  std::optional<EInvalidDBTypeMapping> CheckDBTypeMapping(uint16_t db_type, int32_t db_length_min,
                                                          int32_t db_length_max,
                                                          int32_t db_scale_min,
                                                          int32_t db_scale_max,
                                                          bool no_field_name) const;

 private:
  std::vector<TDBTypeInfo> infos_;
};

// The list that every new mapping rule is checked against. Drivers fill it at start-up.
TDBTypeInfos& DBTypeInfos();

}  // namespace xelvantis
