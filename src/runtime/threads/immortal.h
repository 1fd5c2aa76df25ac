#pragma once

#include "runtime/threads/first_use.h"

namespace xelvantis {

// The process's one T, made on first use and never destroyed, so that other statics and threads
// that outlive main may go on using it. A fork waits until it is made: see TFirstUse.
template <class T>
T& Immortal() {
  static constinit TFirstUse<T> holder;
  return holder.Get();
}

}  // namespace xelvantis
