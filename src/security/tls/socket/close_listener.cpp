#include "security/tls/socket/close_listener.h"

#include <atomic>

namespace xelvantis {

struct TCloseListener::TLink {
  std::function<void()> handler;
  TVioEvent previous;
  std::atomic<bool> listening = true;
};

// Outlives its listener when a later one has chained to it.
struct TCloseListener::THook {
  std::shared_ptr<TLink> link;

  void operator()(TCRVio& sender) const {
    try {
      if (link->listening) link->handler();
    } catch (...) {
      // The transport drops what a close notification throws.
    }
    if (link->previous) link->previous(sender);
  }
};

TCloseListener::TCloseListener(TCRVio& vio, std::function<void()> handler)
    : vio_(vio), link_(std::make_shared<TLink>()) {
  link_->handler = std::move(handler);
  link_->previous = vio.GetOnClose();
  vio.SetOnClose(THook{link_});
}

TCloseListener::~TCloseListener() {
  link_->listening = false;
  const TVioEvent current = vio_.GetOnClose();
  if (const auto* hook = current.target<THook>(); hook && hook->link == link_) {
    vio_.SetOnClose(link_->previous);
  }
}

}  // namespace xelvantis
