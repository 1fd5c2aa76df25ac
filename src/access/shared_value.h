#pragma once

#include <string>
#include <string_view>

#include "foundation/base/shared_object.h"

namespace xelvantis {

// A column value that is shared by reference, can be null, and has a text form. A new one is null.
class TCRSharedObject : public TSharedObject {
 public:
  virtual bool GetIsNull() const { return is_null_; }
  virtual void SetIsNull(bool value) { is_null_ = value; }
  virtual std::string GetAsString() const = 0;
  // A subclass takes its value first, then calls these.
  virtual void SetAsString(std::string_view /*value*/) { is_null_ = false; }
  virtual void Assign(const TCRSharedObject& source) { is_null_ = source.GetIsNull(); }

 private:
  bool is_null_ = true;
};

}  // namespace xelvantis
