#pragma once

#include <functional>
#include <memory>

#include "crypto/transport/vio.h"

namespace xelvantis {

// Hears of a transport's closing for as long as it lives, ahead of the close notification that the
// transport already had. That one still fires, even if `handler` throws. The transport must
// outlive the listener.
class TCloseListener {
 public:
  TCloseListener(TCRVio& vio, std::function<void()> handler);
  TCloseListener(const TCloseListener&) = delete;
  TCloseListener& operator=(const TCloseListener&) = delete;
  // Waits for a notification that runs on another thread.
  ~TCloseListener();

 private:
  struct TLink;
  struct THook;

  TCRVio& vio_;
  const std::shared_ptr<TLink> link_;
};

}  // namespace xelvantis
