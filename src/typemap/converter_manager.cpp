/*
 * Fills the two converter tables. The constructor sizes them and then has the engine's conversions
 * registered; further converters are added on top of these. The shorter AddFetchConverter
 * overloads end in the longest one, supplying open ranges or the field's own type as the fetch
 * type, so fetch converters enter their table at a single place.
 */
#include "typemap/converter_manager.h"

#include "typemap/converters/matrix.h"

namespace xelvantis {
namespace {

// Large enough that the system's own registrations never make a table grow.
constexpr int32_t kFetchCapacity = 256;
// The dictionary turns 1024 into 2048 slots and grows when half are used, so the 1025th converter
// would be the first to move the others.
constexpr int32_t kOnDemandCapacity = 1024;

}  // namespace

TConverterManager::TConverterManager()
    : fetch_converters_(kFetchCapacity), on_demand_converters_(kOnDemandCapacity) {
  // Both tables exist by now, but a subclass doesn't: a virtual call made from here reaches this
  // class's own version.
  RegisterEngineConverters(*this);
}

void TConverterManager::AddFetchConverter(uint16_t db_type, uint16_t data_type) {
  AddFetchConverter(db_type, data_type, data_type);
}

void TConverterManager::AddFetchConverter(uint16_t db_type, uint16_t data_type, uint16_t fetch_type,
                                          TConvertProcedure read, TConvertProcedure write) {
  AddFetchConverter(db_type, kAnySize, kAnySize, kAnySize, kAnySize, data_type, fetch_type, read,
                    write);
}

void TConverterManager::AddFetchConverter(uint16_t db_type, int32_t db_length_min,
                                          int32_t db_length_max, int32_t db_scale_min,
                                          int32_t db_scale_max, uint16_t data_type) {
  AddFetchConverter(db_type, db_length_min, db_length_max, db_scale_min, db_scale_max, data_type,
                    data_type);
}

void TConverterManager::AddFetchConverter(uint16_t db_type, int32_t db_length_min,
                                          int32_t db_length_max, int32_t db_scale_min,
                                          int32_t db_scale_max, uint16_t data_type,
                                          uint16_t fetch_type, TConvertProcedure read,
                                          TConvertProcedure write) {
  // The values follow the field order of TFetchConverter; swapped neighbours of the same type
  // would still compile.
  fetch_converters_.Add({db_type, db_length_min, db_length_max, db_scale_min, db_scale_max,
                         data_type, fetch_type, read, write});
}

void TConverterManager::AddOnDemandConverter(uint16_t source_type, uint16_t dest_type,
                                             TConvertProcedure get_data, TConvertProcedure put_data,
                                             TCalcSizeFunc calc_length, TCalcSizeFunc calc_scale) {
  // The size routines come before the conversion routines here, the reverse of the parameter
  // order.
  on_demand_converters_.Add({source_type, dest_type, calc_length, calc_scale, get_data, put_data});
}

}  // namespace xelvantis
