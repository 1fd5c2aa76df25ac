#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/exception.h"
#include "runtime/variant.h"

namespace xelvantis {

class TCRConnection;
class TCRTransaction;

using TCRAlerterEventCallback =
    std::function<void(std::string_view event_name, std::string_view message)>;
using TCRAlerterErrorCallback = std::function<void(const Exception& error)>;

// Receives database events: name them, set the callbacks, then `Register`. A driver does the
// waiting, and may call back on a thread of its own.
class TCRAlerter {
 public:
  virtual ~TCRAlerter() = default;

  TCRConnection* Connection() const { return connection_; }
  virtual void SetConnection(TCRConnection* connection) { connection_ = connection; }
  TCRTransaction* Transaction() const { return transaction_; }
  virtual void SetTransaction(TCRTransaction* transaction) { transaction_ = transaction; }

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

 private:
  TCRConnection* connection_ = nullptr;
  TCRTransaction* transaction_ = nullptr;
};

}  // namespace xelvantis
