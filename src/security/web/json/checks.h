#pragma once

#include <cstddef>

#include "foundation/base/errors.h"
#include "runtime/format/format.h"
#include "security/web/json/messages.h"

namespace xelvantis {

// How deep objects and arrays may nest in anything that is read or written. The root is level 1.
inline constexpr size_t kMaxJSONDepth = 1000;

inline void CheckJSON(bool condition, const char* message) {
  if (!condition) [[unlikely]] {
    throw JSONException(message);
  }
}

// Returns the level of an object or array that stands at `level`, or throws JSONException.
inline size_t NestedLevel(size_t level) {
  if (level >= kMaxJSONDepth) [[unlikely]] {
    throw JSONException(Format(json_messages::kNestedTooDeeply, kMaxJSONDepth));
  }
  return level + 1;
}

}  // namespace xelvantis
