/*
 * Wraps timestamps in custom variants and unwraps them again. One data class serves both kinds,
 * and its type tag decides whether the text shows an offset. Values are checked before they are
 * wrapped, so reading back the same kind needs no further check.
 */
#include "foundation/timestamp/timestamp_variant.h"

#include <cstdlib>

#include "foundation/timestamp/timestamp_text.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

// The content of both kinds; a plain timestamp has offset 0.
class TSQLTimeStampData : public TCustomVariantData {
 public:
  TSQLTimeStampData(TVarType type, const TSQLTimeStampOffset& value) : type_(type), value_(value) {}

  // The cast is unchecked, so `data` must already be known to be of this class; both readers test
  // the variant's type first.
  static const TSQLTimeStampOffset& ValueOf(const TCustomVariantData& data) {
    return static_cast<const TSQLTimeStampData&>(data).value_;
  }

  TVarType VarType() const override { return type_; }

  // A plain timestamp counts as UTC here, so 10:00 equals 12:00 at +02:00 on the same day.
  int Compare(const TCustomVariantData& other) const override {
    return CompareSQLTimeStampOffsets(value_, ValueOf(other));
  }

  std::string AsString() const override {
    // A fraction appears only when there is one, then with six digits, so no microsecond is lost.
    std::string text =
        SQLTimeStampToStr(value_.Fractions == 0 ? "ddddd tt" : "ddddd tt.zzzzzz", value_);
    return type_ == VarSQLTimeStamp() ? text : text + ' ' + SQLTimeStampZoneToStr(value_);
  }

  TDateTime AsDateTime() const override { return SQLTimeStampOffsetToDateTime(value_); }

 private:
  TVarType type_;
  TSQLTimeStampOffset value_;
};

// Only these two types pass; an integer, for one, raises the cast error instead of being taken as
// a day number.
TDateTime DateTimeOf(const Variant& value) {
  if (value.VarType() != varDouble && value.VarType() != varDate) RaiseVariantCastError();
  return value.AsDouble();
}

}  // namespace

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value) {
  CheckSQLTimeStamp(value);
  return Variant(
      std::make_shared<TSQLTimeStampData>(VarSQLTimeStamp(), TSQLTimeStampOffset{value}));
}

Variant VarSQLTimeStampOffsetCreate(const TSQLTimeStampOffset& value) {
  CheckSQLTimeStampOffset(value);
  return Variant(std::make_shared<TSQLTimeStampData>(VarSQLTimeStampOffset(), value));
}

TSQLTimeStamp VarToSQLTimeStamp(const Variant& value) {
  if (value.IsEmptyOrNull()) return NullSQLTimeStamp;
  // Copies the timestamp part alone; the offset left behind is 0 for this kind.
  if (VarIsSQLTimeStamp(value)) return TSQLTimeStampData::ValueOf(*value.Custom());
  return DateTimeToSQLTimeStamp(DateTimeOf(value));
}

TSQLTimeStampOffset VarToSQLTimeStampOffset(const Variant& value) {
  if (value.IsEmptyOrNull()) return NullSQLTimeStampOffset;
  if (VarIsSQLTimeStampOffset(value)) return TSQLTimeStampData::ValueOf(*value.Custom());
  // Must come before DateTimeOf, which refuses text.
  if (value.IsString()) return StrToSQLTimeStampOffset(value.AsString());
  return DateTimeToSQLTimeStampOffset(DateTimeOf(value));
}

}  // namespace xelvantis
