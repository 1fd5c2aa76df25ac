#pragma once

#include <cstdint>
#include <string>

#include "typemap/converter_dictionary.h"

namespace xelvantis {

// The size routines that on-demand converters carry.
struct TSizeConverters {
  static int32_t CopySize(int32_t size) { return size; }
  static int32_t DoubleSize(int32_t size) { return size > INT32_MAX / 2 ? INT32_MAX : 2 * size; }
  static int32_t HalfSize(int32_t size) { return size >> 1; }
  static int32_t ZeroSize(int32_t /*size*/) { return 0; }
  static int32_t Size38(int32_t /*size*/) { return 38; }
};

// The registry of converters. It starts with every conversion between the record engine's data
// types; a driver's subclass adds the fetch converters of its database types. Register at start-up
// only: afterwards any thread may look converters up and keep their addresses.
//
// Adding a pair twice throws EDataTypeMappingError; looking up a missing one gives null.
class TConverterManager {
 public:
  TConverterManager();
  virtual ~TConverterManager() = default;

  // The formats that mapping rules give to date, time and date-time fields without their own.
  virtual std::string GetDateFormat() const { return {}; }
  virtual std::string GetTimeFormat() const { return {}; }
  virtual std::string GetDateTimeFormat() const { return {}; }
  // The hundred from which the driver numbers its database types.
  virtual uint16_t GetDBTypeBase() const { return 0; }

  // Without a range a converter serves every size; without a fetch type it fetches `data_type`.
  void AddFetchConverter(uint16_t db_type, uint16_t data_type);
  void AddFetchConverter(uint16_t db_type, uint16_t data_type, uint16_t fetch_type,
                         TConvertProcedure read = nullptr, TConvertProcedure write = nullptr);
  void AddFetchConverter(uint16_t db_type, int32_t db_length_min, int32_t db_length_max,
                         int32_t db_scale_min, int32_t db_scale_max, uint16_t data_type);
  void AddFetchConverter(uint16_t db_type, int32_t db_length_min, int32_t db_length_max,
                         int32_t db_scale_min, int32_t db_scale_max, uint16_t data_type,
                         uint16_t fetch_type, TConvertProcedure read = nullptr,
                         TConvertProcedure write = nullptr);

  void AddOnDemandConverter(uint16_t source_type, uint16_t dest_type, TConvertProcedure get_data,
                            TConvertProcedure put_data, TCalcSizeFunc calc_length = nullptr,
                            TCalcSizeFunc calc_scale = nullptr);

  // Where ranges overlap, the converter added first wins. kAnySize matches every range.
  const TFetchConverter* GetFetchConverter(uint16_t db_type, int32_t db_length, int32_t db_scale,
                                           uint16_t data_type) const {
    return fetch_converters_.GetConverter(db_type, db_length, db_scale, data_type);
  }

  // Exactly this pair: there is no falling back on the reverse pair or on a similar type.
  const TOnDemandConverter* GetOnDemandConverter(uint16_t source_type, uint16_t dest_type) const {
    return on_demand_converters_.GetConverter(source_type, dest_type);
  }

  void CopySourceConverter(uint16_t source_type, uint16_t dest_type, uint16_t new_source_type) {
    on_demand_converters_.CopySourceConverter(source_type, dest_type, new_source_type);
  }
  void CopyDestConverter(uint16_t source_type, uint16_t dest_type, uint16_t new_dest_type) {
    on_demand_converters_.CopyDestConverter(source_type, dest_type, new_dest_type);
  }
  void CopyTypeConverters(uint16_t type, uint16_t new_type) {
    on_demand_converters_.CopyTypeConverters(type, new_type);
  }

 private:
  TFetchConverterDictionary fetch_converters_;
  TOnDemandConverterDictionary on_demand_converters_;
};

}  // namespace xelvantis
