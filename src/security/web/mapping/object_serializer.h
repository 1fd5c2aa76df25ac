#pragma once

#include "security/web/json/text_writer.h"
#include "security/web/mapping/serializable.h"

namespace xelvantis {

// Writes objects and variants as JSON; a null object as {}. A property that has no JSON form, and
// nesting beyond kMaxJSONDepth (as in a cycle), throw JSONException.
class TObjectSerializer {
 public:
  std::string ToJSON(const TSerializable* object);
  std::string ListToJSON(const TSerializedList& list);

  // These two add to the caller's writer, which they borrow for the call only.
  void WriteObject(TCustomJSONWriter& writer, const TSerializable* object) const;
  // A 64-bit variant is written as {"$numberLong":"5"} if it fits that signed type.
  void WriteValue(TCustomJSONWriter& writer, const Variant& value) const;

 private:
  TJSONTextWriter writer_;
};

}  // namespace xelvantis
