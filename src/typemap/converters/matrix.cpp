/*
 * Decides at compile time which pairs of data types get a converter, and registers those with the
 * manager. RegisterEngineConverters expands every source code against every destination code, and
 * RegisterPair keeps the pairs that IsRegistered accepts. For each of them it picks two Convert
 * instances, one for each direction, and takes the length and scale functions from the first size
 * rule that matches. A pair that is turned down yields no call.
 */
#include "typemap/converters/matrix.h"

#include <cstdint>
#include <utility>

#include "typemap/converter_manager.h"
#include "typemap/converters/families.h"

namespace xelvantis {
namespace {

using namespace TDataConverters;

// A set of data types, one bit for each code.
using TTypes = uint64_t;

template <class... Types>
constexpr TTypes Of(Types... types) {
  return ((TTypes{1} << types) | ...);
}
// Both ends are included: codes 2 to 4 give 32 - 4 = 28, which is bits 2, 3 and 4. The value of
// last + 1 must stay below 64.
constexpr TTypes Between(TDataType first, TDataType last) { return Of(last + 1) - Of(first); }
constexpr bool Contains(TTypes types, TDataType type) { return (types & Of(type)) != 0; }

constexpr TTypes kNarrowStrings = Of(dtString, dtHeapString);
constexpr TTypes kWideStrings = Of(dtWideString, dtHeapWideString);
constexpr TTypes kStrings = kNarrowStrings | kWideStrings;
constexpr TTypes kDecimals = Of(dtCurrency, dtDecimal);
// Whatever code lies between dtInt8 and dtDecimal counts as a number, so a new type numbered in
// that span joins every row that uses this set.
constexpr TTypes kNumbers = Between(dtInt8, dtDecimal) | Of(dtBoolean);
constexpr TTypes kDateTimes = Between(dtDate, dtDateTime);
constexpr TTypes kTimeStamps = Of(dtSQLTimeStamp, dtSQLTimeStampOffset);
constexpr TTypes kScalars = kNumbers | kDateTimes | kTimeStamps;
constexpr TTypes kFieldBytes = Of(dtBytes, dtVarBytes, dtHeapVarBytes);
constexpr TTypes kByteArrays = kFieldBytes | Of(dtHeapBytes);
constexpr TTypes kTextBlobs = Of(dtTextBlob, dtWideTextBlob);

// Every source converts to these.
constexpr TTypes kCommon = kStrings | kFieldBytes;
// A copy into the same type is useful only where it can cut to a new length or scale.
constexpr TTypes kResizable = kStrings | kDecimals | kByteArrays;

struct TPairs {
  TTypes Sources;
  TTypes Dests;

  constexpr bool Has(TDataType source, TDataType dest) const {
    return Contains(Sources, source) && Contains(Dests, dest);
  }
};

constexpr TPairs kMatrix[] = {
    {kNumbers, kCommon | kNumbers | Of(dtVariant)},
    {Of(dtDate, dtTime), kCommon | kTimeStamps | Of(dtDateTime, dtVariant)},
    {Of(dtDateTime), kCommon | kDateTimes | kTimeStamps | Of(dtVariant)},
    {kTimeStamps, kCommon | kDateTimes | kTimeStamps},
    {kStrings, kCommon | kScalars | kTextBlobs | Of(dtVariant, dtGuid)},
    {kTextBlobs, kCommon | kScalars | kTextBlobs | Of(dtHeapBytes)},
    {Of(dtBlob), kCommon | kScalars | kTextBlobs | Of(dtVariant)},
    {kByteArrays, kCommon | kScalars | Of(dtHeapBytes, dtBlob, dtVariant, dtGuid)},
    {Of(dtVariant), kCommon | kNumbers | kDateTimes},
    {Of(dtGuid), kCommon},
};

constexpr bool IsRegistered(TDataType source, TDataType dest) {
  // Equal types are settled here alone: the number row does not give dtInt8 a copy into itself,
  // while dtDecimal gets one through kResizable.
  if (source == dest) return Contains(kResizable, source);
  for (const TPairs& pairs : kMatrix) {
    if (pairs.Has(source, dest)) return true;
  }
  return false;
}

struct TSizeRule {
  TPairs Pairs{};
  TCalcSizeFunc CalcLength = nullptr;
  TCalcSizeFunc CalcScale = nullptr;
};

// The first rule that has the pair holds.
constexpr TSizeRule kSizeRules[] = {
    {{kWideStrings, kFieldBytes}, TSizeConverters::DoubleSize},
    {{kByteArrays, kWideStrings}, TSizeConverters::HalfSize},
    {{kStrings | kByteArrays, kStrings | kByteArrays}, TSizeConverters::CopySize},
    {{kStrings | kByteArrays, Of(dtGuid)}, TSizeConverters::Size38},
    {{Of(dtGuid), kCommon}, TSizeConverters::Size38},
    {{kDecimals, kDecimals}, TSizeConverters::CopySize, TSizeConverters::CopySize},
    {{kStrings | kNumbers | kByteArrays, kDecimals},
     TSizeConverters::ZeroSize,
     TSizeConverters::ZeroSize},
};

// The order of kSizeRules matters. The general rule for strings and byte arrays also holds wide
// strings into dtBytes, and placed first it would copy the length instead of doubling it. The last
// rule also takes dtDecimal as a source, and would zero what the rule before it copies.
constexpr TSizeRule SizeRuleOf(TDataType source, TDataType dest) {
  for (const TSizeRule& rule : kSizeRules) {
    if (rule.Pairs.Has(source, dest)) return rule;
  }
  // No rule holds, as for any source into dtVariant, so both functions stay null and are passed on
  // that way.
  return {};
}

// Money is a double in all but its way into currency, so the two share their routines.
constexpr TDataType Plain(TDataType type) { return type == dtMoney ? dtDouble : type; }

template <TDataType kSource, TDataType kDest>
void RegisterPair(TConverterManager& manager) {
  if constexpr (IsRegistered(kSource, kDest)) {
    constexpr TDataType kGetSource = kDest == dtCurrency ? kSource : Plain(kSource);
    constexpr TSizeRule kSizes = SizeRuleOf(kSource, kDest);
    // The second Convert runs the opposite way and must exist even where the matrix lacks that
    // pair: dtBlob into numbers is registered, numbers into dtBlob are not.
    manager.AddOnDemandConverter(kSource, kDest, Convert<kGetSource, Plain(kDest)>,
                                 Convert<Plain(kDest), Plain(kSource)>, kSizes.CalcLength,
                                 kSizes.CalcScale);
  }
}

// The pairs unroll into calls rather than into an array of function pointers, which the dynamic
// loader would have to relocate at every import.
template <TDataType kSource, TDataType... kDests>
void RegisterSource(TConverterManager& manager, std::integer_sequence<TDataType, kDests...>) {
  (RegisterPair<kSource, kDests>(manager), ...);
}

template <TDataType... kSources>
void RegisterAll(TConverterManager& manager, std::integer_sequence<TDataType, kSources...> types) {
  (RegisterSource<kSources>(manager, types), ...);
}

}  // namespace

void RegisterEngineConverters(TConverterManager& manager) {
  // The sequence runs from 0 to dtGuid inclusive, so a type numbered above dtGuid is passed over
  // until this bound is raised.
  RegisterAll(manager, std::make_integer_sequence<TDataType, dtGuid + 1>());
}

}  // namespace xelvantis
