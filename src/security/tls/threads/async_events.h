#pragma once

// Delivery of events to the main thread. The host has no loop of ours: asynchronous and
// synchronous events arrive only while its main thread calls CheckSynchronize
// (runtime/threads/process.h).

#include <functional>
#include <memory>

namespace xelvantis {

enum TScEventCallMode {
  ecAsynchronous,  // queued, and run later on the main thread
  ecSynchronous,   // run on the main thread while the raising thread waits
  ecDirectly,      // run at once on the raising thread
};

// A function with the object that it works on. Unlike a std::function it can be compared.
struct TScEventHandler {
  void* Owner = nullptr;
  void (*Function)(void* owner) = nullptr;

  // TScEventHandler::Of<&TClient::DoReceive>(this)
  template <auto Method, class T>
  static TScEventHandler Of(T* owner) {
    return {owner, [](void* self) { (static_cast<T*>(self)->*Method)(); }};
  }

  bool operator==(const TScEventHandler&) const = default;
};

// An event that carries its own data and is delivered once.
class TScAsyncEvent {
 public:
  // `owner` is what RemoveAsyncEventsOf knows the event by.
  explicit TScAsyncEvent(void* owner = nullptr) : owner_(owner) {}
  virtual ~TScAsyncEvent() = default;

  // Delivers the event and then destroys it. What Execute throws reaches the caller, except with
  // ecAsynchronous, which also needs the processor to be started.
  static void Notify(std::unique_ptr<TScAsyncEvent> event, TScEventCallMode mode);

  virtual void Execute() = 0;

 private:
  void* owner_;
};

// An event that calls a function, if it has one.
class TScExecMethodAsyncEvent final : public TScAsyncEvent {
 public:
  TScExecMethodAsyncEvent(void* owner, std::function<void()> method)
      : TScAsyncEvent(owner), method_(std::move(method)) {}

  void Execute() override {
    if (method_) method_();
  }

 private:
  std::function<void()> method_;
};

// The process-wide queue, whose handlers run one at a time and oldest first; what they throw is
// reported (see report.h). Any thread may call any of these functions.
void InitAsyncEventProcessor();
// Drops whatever is still queued.
void FreeAsyncEventProcessor();

// Ignores a handler that is empty or already queued. Throws unless the processor is started.
void AddAsyncEventHandler(TScEventHandler handler);
// Takes the handler off the queue, and waits for it if it is running on another thread.
void RemoveAsyncEventHandler(TScEventHandler handler);
// The same for every handler and event of `owner`, which may then be destroyed.
void RemoveAsyncEventsOf(const void* owner);

struct TScAsyncEventProcessor {
  // Runs the queued handlers on the calling thread until none is left. Returns at once when
  // another call of it is under way.
  static void ProcessEvents();
};

}  // namespace xelvantis
