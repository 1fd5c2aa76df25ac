/*
 * Keeps converters in a vector in the order of addition and finds them by their pair of type codes
 * through a separate table of hashes and indices. Add grows the table if needed, refuses a
 * duplicate, appends the converter and links a slot to it. Find walks the same probe sequence from
 * the same starting slot until it meets an empty one. The two derived dictionaries supply the
 * predicate that chooses among converters of one pair, and their copy methods add a found
 * converter again under another type.
 */
#include "typemap/converter_dictionary.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <utility>

#include "typemap/errors.h"
#include "typemap/messages.h"

namespace xelvantis {
namespace {

constexpr size_t kMinCapacity = 4;

// Never 0, which marks an empty slot.
constexpr uint32_t HashCode(uint32_t a, uint32_t b) {
  constexpr uint32_t kHashOfZeros = 42;
  if (a == 0 && b == 0) return kHashOfZeros + 1;
  // The codes have 16 bits, so the shifted values stay below bit 28 and adding 1 can't wrap to 0.
  // The shifts differ for `a` and `b` to tell a pair from its reverse: (1, 2) gives 5204 and (2,
  // 1) gives 8844, which start at slots 4 and 12 of 16.
  return (a ^ b ^ (b << 3) ^ (a << 6) ^ (b << 9) ^ (a << 12)) + 1;
}

auto TypesOf(const TFetchConverter& c) { return std::pair(c.DBType, c.DataType); }
auto TypesOf(const TOnDemandConverter& c) { return std::pair(c.SourceType, c.DestType); }

// What tells two converters of one pair of types apart.
auto RangesOf(const TFetchConverter& c) {
  return std::tuple(c.DBLengthMin, c.DBLengthMax, c.DBScaleMin, c.DBScaleMax);
}
// Empty tuples are equal, so a second on-demand converter of the same pair always counts as a
// duplicate.
auto RangesOf(const TOnDemandConverter&) { return std::tuple(); }

}  // namespace

template <class TConverter>
TConverterDictionary<TConverter>::TConverterDictionary(int32_t capacity) {
  SetCapacity(capacity);
}

template <class TConverter>
void TConverterDictionary<TConverter>::SetCapacity(int32_t count) {
  if (count == Capacity()) return;
  if (count < Count()) throw EDataTypeMappingError(kCapacityOutOfBounds);
  if (count == 0) return Clear();
  const auto wanted = static_cast<size_t>(count);
  const size_t slots = std::max(kMinCapacity, std::bit_ceil(wanted));
  // Doubles the slots when `count` would fill more than three quarters of them, so that an empty
  // slot is left to end a probe: 6 converters get 8 slots, 7 get 16.
  Rehash(slots / 2 + slots / 4 < wanted ? slots * 2 : slots);
}

template <class TConverter>
void TConverterDictionary<TConverter>::Clear() {
  items_.clear();
  converters_.clear();
}

template <class TConverter>
void TConverterDictionary<TConverter>::Add(TConverter converter) {
  // Growing comes before the duplicate check, so even a call that throws can have moved the stored
  // converters.
  if (Count() >= GrowThreshold()) Grow();
  const auto [first, second] = TypesOf(converter);
  const auto same = [&](const TConverter& other) { return RangesOf(other) == RangesOf(converter); };
  if (Find(first, second, same)) throw EDataTypeMappingError(kDuplicateConverter);
  converters_.push_back(converter);
  Link(converters_.size() - 1);
}

template <class TConverter>
template <class Predicate>
const TConverter* TConverterDictionary<TConverter>::Find(uint16_t first, uint16_t second,
                                                         Predicate matches) const {
  // Without slots the mask would wrap to all ones and the loop would index an empty vector.
  if (items_.empty()) return nullptr;
  const uint32_t hash = HashCode(first, second);
  const size_t mask = items_.size() - 1;
  for (size_t slot = hash & mask; items_[slot].HashCode != 0; slot = (slot + 1) & mask) {
    if (items_[slot].HashCode != hash) continue;
    const TConverter& converter = converters_[items_[slot].Index];
    // Different pairs can share a hash, so the types themselves have to be compared too.
    if (TypesOf(converter) == std::pair(first, second) && matches(converter)) return &converter;
  }
  return nullptr;
}

template <class TConverter>
void TConverterDictionary<TConverter>::Grow() {
  Rehash(std::max(kMinCapacity, items_.size() * 2));
}

// Linking in the order of addition keeps that order along every probe sequence.
template <class TConverter>
void TConverterDictionary<TConverter>::Rehash(size_t capacity) {
  // Room for as many converters as Add takes before it grows again, so appending up to then moves
  // none of them.
  converters_.reserve(capacity / 2);
  items_.assign(capacity, {});
  for (size_t index = 0; index < converters_.size(); ++index) Link(index);
}

template <class TConverter>
void TConverterDictionary<TConverter>::Link(size_t index) {
  const auto [first, second] = TypesOf(converters_[index]);
  const uint32_t hash = HashCode(first, second);
  const size_t mask = items_.size() - 1;
  size_t slot = hash & mask;
  while (items_[slot].HashCode != 0) slot = (slot + 1) & mask;
  items_[slot] = {hash, static_cast<uint32_t>(index)};
}

template class TConverterDictionary<TFetchConverter>;
template class TConverterDictionary<TOnDemandConverter>;

const TFetchConverter* TFetchConverterDictionary::GetConverter(uint16_t db_type, int32_t db_length,
                                                               int32_t db_scale,
                                                               uint16_t data_type) const {
  // The earliest match wins, so a converter without ranges hides a narrower one of the same pair
  // that is added after it.
  return Find(db_type, data_type, [&](const TFetchConverter& converter) {
    return SizeInRange(db_length, converter.DBLengthMin, converter.DBLengthMax) &&
           SizeInRange(db_scale, converter.DBScaleMin, converter.DBScaleMax);
  });
}

const TOnDemandConverter* TOnDemandConverterDictionary::GetConverter(uint16_t source_type,
                                                                     uint16_t dest_type) const {
  return Find(source_type, dest_type, [](const TOnDemandConverter&) { return true; });
}

void TOnDemandConverterDictionary::CopySourceConverter(uint16_t source_type, uint16_t dest_type,
                                                       uint16_t new_source_type) {
  // A missing pair is passed over silently, but if the new pair already exists, Add throws.
  if (const TOnDemandConverter* found = GetConverter(source_type, dest_type)) {
    TOnDemandConverter copy = *found;
    copy.SourceType = new_source_type;
    Add(copy);
  }
}

void TOnDemandConverterDictionary::CopyDestConverter(uint16_t source_type, uint16_t dest_type,
                                                     uint16_t new_dest_type) {
  if (const TOnDemandConverter* found = GetConverter(source_type, dest_type)) {
    TOnDemandConverter copy = *found;
    copy.DestType = new_dest_type;
    Add(copy);
  }
}

void TOnDemandConverterDictionary::CopyTypeConverters(uint16_t type, uint16_t new_type) {
  const size_t count = Converters().size();  // the copies join the same list
  for (size_t index = 0; index < count; ++index) {
    // Taken by value, because the copying below can reallocate the list.
    const auto [source, dest] = TypesOf(Converters()[index]);
    // With 5 to 7 and 9 to 5 stored, copying type 5 to 20 adds 20 to 7 and 9 to 20. A converter
    // from `type` to itself takes this branch alone.
    if (source == type) {
      CopySourceConverter(source, dest, new_type);
    } else if (dest == type) {
      CopyDestConverter(source, dest, new_type);
    }
  }
}

}  // namespace xelvantis
