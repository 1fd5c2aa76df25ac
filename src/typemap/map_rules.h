#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/record/data_type.h"
#include "runtime/errors/exception.h"
#include "typemap/size_range.h"

namespace xelvantis {

class TConverterManager;

// Picks columns by name, by database type and size, or by both, and says how their fields look.
class TMapRule {
 public:
  virtual ~TMapRule() = default;

  // Copies what this rule's class and `dest`'s have in common.
  virtual void AssignTo(TMapRule& dest) const;

  // Whether the column has the rule's database type and lies in its ranges.
  bool Matches(uint16_t db_type, int32_t db_length, int32_t db_scale) const {
    return DBType == db_type && SizeInRange(db_length, DBLengthMin, DBLengthMax) &&
           SizeInRange(db_scale, DBScaleMin, DBScaleMax);
  }

  std::string FieldName;  // empty: the rule names no field
  uint16_t DBType = 0;    // 0: the rule names no database type
  int32_t DBLengthMin = kAnySize;
  int32_t DBLengthMax = kAnySize;
  int32_t DBScaleMin = kAnySize;
  int32_t DBScaleMax = kAnySize;
  int32_t FieldLength = kAnySize;  // kAnySize: derived from the column's
  int32_t FieldScale = kAnySize;
  std::string Format;
  bool IgnoreErrors = false;
};

// A rule that gives its fields one of the record engine's data types.
class TCRMapRule : public TMapRule {
 public:
  void AssignTo(TMapRule& dest) const override;
  void CopyTo(TCRMapRule& dest) const { dest = *this; }

  TDataType FieldType = dtUnknown;
};

// Rules are shared, so that the fields of an open record set keep theirs when the list is cleared.
using TMapRulePtr = std::shared_ptr<TCRMapRule>;

// An ordered list of rules.
class TMapRules {
 public:
  TMapRules() = default;
  TMapRules(const TMapRules&) = delete;
  TMapRules& operator=(const TMapRules&) = delete;
  virtual ~TMapRules() = default;

  void Clear() { rules_.clear(); }
  int Count() const { return static_cast<int>(rules_.size()); }
  const TMapRulePtr& GetRule(int index) const {
    CheckListIndex(index, rules_.size());
    return rules_[index];
  }

 protected:
  std::vector<TMapRulePtr> rules_;
};

// The mapping rules of a connection, command or record set. The first rule that fits wins.
class TCRMapRules : public TMapRules {
 public:
  // The driver's registry. Throws unless overridden.
  virtual TConverterManager& GetConverterManager() const;

  // Appends a rule and returns it. A database type or range that DBTypeInfos() does not allow
  // throws EInvalidDBTypeMapping or, with `IgnoreInvalidRules`, gives null. A date or time field
  // without a format gets the converter manager's.
  TMapRulePtr AddRule(std::string_view field_name, uint16_t db_type, int32_t db_length_min,
                      int32_t db_length_max, int32_t db_scale_min, int32_t db_scale_max,
                      TDataType field_type, int32_t field_length, int32_t field_scale,
                      bool ignore_errors, std::string_view format = {});

  // The first rule that names the field, in any letter case, and either names no database type or
  // matches the column; or null.
  TMapRulePtr FindByFieldName(std::string_view field_name, uint16_t db_type, int32_t db_length,
                              int32_t db_scale) const;
  // The first rule that matches the column, even if it names some other field; or null.
  TMapRulePtr FindByDBType(uint16_t db_type, int32_t db_length, int32_t db_scale) const;

  // A record set maps nothing while its own rules are disabled.
  bool Enabled = true;
  bool IgnoreInvalidRules = false;

 protected:
  // A blank rule of the class that this list holds.
  virtual TMapRulePtr CreateMapRule() const;

 private:
  std::string DefaultFormat(TDataType field_type) const;
};

}  // namespace xelvantis
