#pragma once

namespace xelvantis {

// The process's one T, made on first use and never destroyed, so that other statics and threads
// that outlive main may go on using it.
template <class T>
T& Immortal() {
  static union THolder {
    THolder() : value() {}
    ~THolder() {}
    T value;
  } holder;
  return holder.value;
}

}  // namespace xelvantis
