#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/variant/variant.h"

namespace xelvantis {

// The base of values that several owners hold at once. Make one with MakeRef and hold it in a Ref;
// only a record slot, which is copied bytewise, counts by hand. The count is not atomic.
class TSharedObject {
 public:
  TSharedObject() = default;
  TSharedObject(const TSharedObject&) = delete;
  TSharedObject& operator=(const TSharedObject&) = delete;
  virtual ~TSharedObject() { ref_count_ = 0; }

  int32_t RefCount() const { return ref_count_; }
  TSharedObject* AddRef() {
    ++ref_count_;
    return this;
  }
  // Drops a reference; dropping the last destroys the object.
  void Release();
  // What a record slot holds.
  TSharedObject* GetHandle() { return this; }

  // Drops any link to data on the server.
  virtual void Disconnect() {}

  // A varObject variant, which holds a reference of its own.
  Variant ToVariant();
  // The object that `value` carries, borrowed from it; null for an empty or Null variant.
  static TSharedObject* FromVariant(const Variant& value);

 private:
  int32_t ref_count_ = 1;
};

// Owns one reference to a shared object, or nothing.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Takes a new reference to `object`.
  explicit Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  // Takes over a reference that the caller held.
  static Ref Adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }

  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(other.Detach()) {}
  template <class U>
  requires std::convertible_to<U*, T*> Ref(Ref<U> other) : object_(other.Detach()) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) object_->Release();
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Ref&) const = default;

  // Hands the reference to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

template <class T, class... Arguments>
Ref<T> MakeRef(Arguments&&... arguments) {
  return Ref<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

// The shared holder of one variant, as the slot of a variant field refers to it.
class TVariantObject : public TSharedObject {
 public:
  Variant Value;
};

}  // namespace xelvantis
