#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "access/services/service.h"
#include "runtime/errors/exception.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

using TCRAlerterEventCallback =
    std::function<void(std::string_view event_name, std::string_view message)>;
using TCRAlerterErrorCallback = std::function<void(const Exception& error)>;

// Receives database events: name them, set the callbacks, then `Register`. A driver does the
// waiting, and may call back on a thread of its own.
class TCRAlerter : public TCRService {
 public:
  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);

  virtual void SendEvent(std::string_view name, std::string_view message) = 0;
  virtual void Register() = 0;
  virtual void Unregister() = 0;
  virtual bool GetActive() const { return active_; }

  std::vector<std::string> EventNames;
  TCRAlerterEventCallback OnEvent;
  TCRAlerterErrorCallback OnError;

 protected:
  std::atomic<bool> active_ = false;
};

}  // namespace xelvantis
