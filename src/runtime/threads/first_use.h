#pragma once

#include <atomic>
#include <mutex>
#include <new>

namespace xelvantis {

// Held while a value of the process is made on its first use, and by a fork, which takes it just
// before it copies the process and so waits until no value is half made: a child never finds one
// whose maker it lacks. A thread that holds it may take it again, as a maker that uses another
// such value does. The first one registers the process's fork handlers.
class TFirstUseLock {
 public:
  TFirstUseLock();
  ~TFirstUseLock();
  TFirstUseLock(const TFirstUseLock&) = delete;
  TFirstUseLock& operator=(const TFirstUseLock&) = delete;
};

// Has each fork take `mutex` just before it copies the process, as it takes TFirstUseLock, and free
// it after in both: a child finds it free and what it guards whole. For the mutex of a value of the
// process that is never destroyed, held only briefly: never across a call into a client library,
// which may register fork handlers as it loads, or into code of the host, nor across a fork.
void TakeAtEachFork(std::mutex& mutex);

// A value of the process, such as a table, made by `make` on its first use and never destroyed.
// A static of a function would do, but for a fork: its guard stays taken in a child forked while
// another thread was making it, and the child's own first use then waits for ever. Declare one
// constinit, so that it needs neither guard nor destructor, and read it through Get:
//
//   static constinit TFirstUse<TTable> table(MakeTable);  return table.Get();
//
// A maker runs under TFirstUseLock, so it must not wait for another thread. One that throws
// leaves the value unmade, for the next use to try again.
template <class T>
class TFirstUse {
 public:
  using TMaker = T (*)();

  constexpr TFirstUse() : make_(MakeDefault) {}
  constexpr explicit TFirstUse(TMaker make) : make_(make) {}
  TFirstUse(const TFirstUse&) = delete;
  TFirstUse& operator=(const TFirstUse&) = delete;

  T& Get() {
    if (T* made = made_.load(std::memory_order_acquire)) return *made;
    return Make();
  }

 private:
  static T MakeDefault() { return T(); }

  [[gnu::noinline]] T& Make() {
    const TFirstUseLock lock;
    T* made = made_.load(std::memory_order_relaxed);
    if (made == nullptr) {
      made = new (storage_) T(make_());
      made_.store(made, std::memory_order_release);
    }
    return *made;
  }

  const TMaker make_;
  std::atomic<T*> made_ = nullptr;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer, such as a locale_t.
  alignas(T) unsigned char storage_[sizeof(T)]{};
};

}  // namespace xelvantis
