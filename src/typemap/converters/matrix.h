#pragma once

namespace xelvantis {

class TConverterManager;

// Adds the converter of every supported pair of the record engine's data types.
void RegisterEngineConverters(TConverterManager& manager);

}  // namespace xelvantis
