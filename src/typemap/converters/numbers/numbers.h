#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/numbers/number.h"
#include "typemap/converters/outcome.h"

// Integer, float and boolean destinations.
namespace xelvantis::TDataConverters {

// Holds every value of every integer type.
using TWideInteger = __int128;
using TWhole = TChecked<TWideInteger>;

// Each cuts its value toward zero, which gives csFractionTruncated. A float is limited to the 64
// bits, signed or not, that `dest` works in: beyond them, and for NaN, it is 0 and
// csValueOutOfRange.
TWhole FloatToInt64Status(long double value, TDataType dest);
TWhole ScaledInt64ToWhole(int64_t scaled);
// Integer text, or else float text as above. Anything else is 0 and csInvalidIntegerValue.
TWhole StrToInt64Status(std::string_view text);
TWhole StrToUInt64Status(std::string_view text);

// Outside the type's range: csValueOutOfRange and, under `IgnoreErrors`, the nearest bound.
TConvertStatus StoreCheckedInteger(TWideInteger value, TDataType dest, const TConvertInfo& info);
// Into an integer or a boolean. A problem that the number came with is the one reported.
TConvertStatus StoreWhole(const TWhole& whole, TDataType dest, const TConvertInfo& info);
// Of two tolerated problems it reports the larger.
TConvertStatus StrToIntegerChecked(std::string_view text, TDataType dest, const TConvertInfo& info);

inline long double LoadFloat(TDataType source, const void* address) {
  if (source == dtSingle) return Load<float>(address);
  return source == dtExtended ? LoadExtended(address) : Load<double>(address);
}
void StoreFloat(long double value, TDataType dest, void* address);

// A finite value beyond the type's range gives the bound and csValueOutOfRange. A single ends at
// 3.4E38 and takes no infinity either.
TChecked<long double> FitFloat(long double value, TDataType dest);
TConvertStatus StoreCheckedFloat(long double value, TDataType dest, const TConvertInfo& info);
TConvertStatus IntegerToFloat(TWideInteger value, TDataType dest, const TConvertInfo& info);
// Text that is no number gives csInvalidNumericValue and, under `IgnoreErrors`, 0.
TConvertStatus StrToSingleStatus(std::string_view text, const TConvertInfo& info);
TConvertStatus StrToDoubleStatus(std::string_view text, const TConvertInfo& info);
TConvertStatus StrToExtendedStatus(std::string_view text, const TConvertInfo& info);

inline bool LoadBoolean(const void* address) { return Load<int16_t>(address) != 0; }
// True is stored with every bit set.
inline TConvertStatus StoreBoolean(TChecked<bool> checked, const TConvertInfo& info) {
  return Deliver<int16_t>({static_cast<int16_t>(checked.Value ? -1 : 0), checked.Status}, info);
}
constexpr std::string_view BooleanToStr(bool value) { return BoolToStr(value); }
TConvertStatus StrToBooleanStatus(std::string_view text, const TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
