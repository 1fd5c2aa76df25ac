#include "typemap/map_rules.h"

#include <optional>

#include "runtime/errors/not_overridden.h"
#include "runtime/text/text.h"
#include "typemap/converter_manager.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {

void TMapRule::AssignTo(TMapRule& dest) const { dest = *this; }

void TCRMapRule::AssignTo(TMapRule& dest) const {
  if (auto* same_kind = dynamic_cast<TCRMapRule*>(&dest)) {
    CopyTo(*same_kind);
  } else {
    TMapRule::AssignTo(dest);
  }
}

TConverterManager& TCRMapRules::GetConverterManager() const {
  RaiseFunctionNotOverridden("TCRMapRules.GetConverterManager");
}

TMapRulePtr TCRMapRules::AddRule(std::string_view field_name, uint16_t db_type,
                                 int32_t db_length_min, int32_t db_length_max, int32_t db_scale_min,
                                 int32_t db_scale_max, TDataType field_type, int32_t field_length,
                                 int32_t field_scale, bool ignore_errors, std::string_view format) {
  if (const auto error = DBTypeInfos().CheckDBTypeMapping(
          db_type, db_length_min, db_length_max, db_scale_min, db_scale_max, field_name.empty())) {
    if (IgnoreInvalidRules) return nullptr;
    throw EInvalidDBTypeMapping(*error);
  }
  TMapRulePtr rule = rules_.emplace_back(CreateMapRule());
  rule->FieldName = field_name;
  rule->DBType = db_type;
  rule->DBLengthMin = db_length_min;
  rule->DBLengthMax = db_length_max;
  rule->DBScaleMin = db_scale_min;
  rule->DBScaleMax = db_scale_max;
  rule->FieldType = field_type;
  rule->FieldLength = field_length;
  rule->FieldScale = field_scale;
  rule->IgnoreErrors = ignore_errors;
  rule->Format = format.empty() ? DefaultFormat(field_type) : std::string(format);
  return rule;
}

TMapRulePtr TCRMapRules::FindByFieldName(std::string_view field_name, uint16_t db_type,
                                         int32_t db_length, int32_t db_scale) const {
  std::optional<std::string> wanted;
  for (const TMapRulePtr& rule : rules_) {
    if (rule->FieldName.empty()) continue;
    if (!wanted) wanted = UnicodeUpperCase(field_name);
    if (UnicodeUpperCase(rule->FieldName) != *wanted) continue;
    if (rule->DBType == 0 || rule->Matches(db_type, db_length, db_scale)) return rule;
  }
  return nullptr;
}

TMapRulePtr TCRMapRules::FindByDBType(uint16_t db_type, int32_t db_length, int32_t db_scale) const {
  for (const TMapRulePtr& rule : rules_) {
    if (rule->DBType != 0 && rule->Matches(db_type, db_length, db_scale)) return rule;
  }
  return nullptr;
}

TMapRulePtr TCRMapRules::CreateMapRule() const { return std::make_shared<TCRMapRule>(); }

std::string TCRMapRules::DefaultFormat(TDataType field_type) const {
  switch (field_type) {
    case dtDate: return GetConverterManager().GetDateFormat();
    case dtTime: return GetConverterManager().GetTimeFormat();
    case dtDateTime:
    case dtSQLTimeStamp:
    case dtSQLTimeStampOffset: return GetConverterManager().GetDateTimeFormat();
    default: return {};
  }
}

}  // namespace xelvantis
