#pragma once

#include <cstdint>
#include <vector>

#include "typemap/convert_info.h"
#include "typemap/size_range.h"

namespace xelvantis {

// Says that a column of `DBType`, within the given sizes, can appear as a field of `DataType`, and
// that it is then fetched as `FetchType`.
struct TFetchConverter {
  uint16_t DBType = 0;
  int32_t DBLengthMin = kAnySize;
  int32_t DBLengthMax = kAnySize;
  int32_t DBScaleMin = kAnySize;
  int32_t DBScaleMax = kAnySize;
  uint16_t DataType = 0;
  uint16_t FetchType = 0;
  TConvertProcedure ReadRoutine = nullptr;
  TConvertProcedure WriteRoutine = nullptr;
};

// The routines that turn a value of `SourceType` into `DestType` (get) and back (put). The size
// routines may be null.
struct TOnDemandConverter {
  uint16_t SourceType = 0;
  uint16_t DestType = 0;
  TCalcSizeFunc CalcLength = nullptr;
  TCalcSizeFunc CalcScale = nullptr;
  TConvertProcedure GetDataConverter = nullptr;
  TConvertProcedure PutDataConverter = nullptr;
};

// A hash table of converters keyed by a pair of type codes, at most half full, with linear probing.
// It takes no lock: fill it at start-up, then read it from any thread. A converter's address stays
// valid until the table grows or is cleared.
template <class TConverter>
class TConverterDictionary {
 public:
  // Makes room for `capacity` converters. Throws EDataTypeMappingError when it is negative.
  explicit TConverterDictionary(int32_t capacity = 0);

  int32_t Count() const { return static_cast<int32_t>(converters_.size()); }
  // The number of slots: 0 or a power of two.
  int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
  int32_t GrowThreshold() const { return Capacity() / 2; }

  // Makes room for `count` converters. Throws EDataTypeMappingError when more are stored.
  void SetCapacity(int32_t count);
  void Clear();

  // Throws EDataTypeMappingError when a converter of the same types and ranges is stored.
  void Add(TConverter converter);

 protected:
  // The converter of the pair that was added first among those that `matches` accepts, or null.
  template <class Predicate>
  const TConverter* Find(uint16_t first, uint16_t second, Predicate matches) const;

  const std::vector<TConverter>& Converters() const { return converters_; }

 private:
  struct TConverterDictionaryItem {
    uint32_t HashCode = 0;  // 0 marks an empty slot
    uint32_t Index = 0;
  };

  void Grow();
  void Rehash(size_t capacity);
  void Link(size_t index);

  std::vector<TConverterDictionaryItem> items_;
  std::vector<TConverter> converters_;
};

extern template class TConverterDictionary<TFetchConverter>;
extern template class TConverterDictionary<TOnDemandConverter>;

// Fetch converters; one pair of types may have several, with different ranges.
class TFetchConverterDictionary : public TConverterDictionary<TFetchConverter> {
 public:
  using TConverterDictionary::TConverterDictionary;

  // The first converter added whose ranges admit the column, or null.
  const TFetchConverter* GetConverter(uint16_t db_type, int32_t db_length, int32_t db_scale,
                                      uint16_t data_type) const;
};

// On-demand converters, one for each pair of data types.
class TOnDemandConverterDictionary : public TConverterDictionary<TOnDemandConverter> {
 public:
  using TConverterDictionary::TConverterDictionary;

  // The converter of exactly this pair, or null.
  const TOnDemandConverter* GetConverter(uint16_t source_type, uint16_t dest_type) const;

  // Each adds a copy of the pair's converter, if there is one, with one of its types replaced.
  void CopySourceConverter(uint16_t source_type, uint16_t dest_type, uint16_t new_source_type);
  void CopyDestConverter(uint16_t source_type, uint16_t dest_type, uint16_t new_dest_type);
  // Gives `new_type` a copy of every converter from or to `type`.
  void CopyTypeConverters(uint16_t type, uint16_t new_type);
};

}  // namespace xelvantis
