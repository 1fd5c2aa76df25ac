#pragma once

#include <memory>
#include <new>
#include <type_traits>

#include "python/framework/object.h"

namespace xelvantis {

// A Python type. Each descendant fills in its slots in its constructor and has one instance, which
// TypeOf gives and which is never destroyed.
class TPythonObjectType : public PyTypeObject {
 public:
  // Throws, naming the type by `label`.
  void Ready(const char* label);

  bool IsTypeOf(PyObject* object) { return PyObject_TypeCheck(object, this); }

  // An instance whose __init__ has not run.
  PyRef NewObject() { return PyRef::Own(tp_new(this, nullptr, nullptr)); }

  PyRef Call(PyObject* args, PyObject* kwargs = nullptr) {
    return PyRef::Own(PyObject_Call(PyType(*this).Get(), args, kwargs));
  }

 protected:
  TPythonObjectType(const char* name, const char* doc);

  // Gives every instance a `Native`, which must be safe to use straight from its constructor.
  template <class Native>
  void Holds() {
    constexpr bool kCollected = std::is_base_of_v<TPythonInformativeObject, Native>;
    tp_basicsize = sizeof(TPythonRecord<Native>);
    tp_new = [](PyTypeObject* type, PyObject*, PyObject*) {
      PyObject* self = type->tp_alloc(type, 0);
      if (self) std::construct_at(&NativeOf<Native>(self), self);
      return self;
    };
    tp_dealloc = [](PyObject* self) {
      if (kCollected) PyObject_GC_UnTrack(self);
      std::destroy_at(&NativeOf<Native>(self));
      Py_TYPE(self)->tp_free(self);
    };
    if constexpr (kCollected) {
      tp_flags |= Py_TPFLAGS_HAVE_GC;
      tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        return NativeOf<Native>(self).Traverse(visit, arg);
      };
      tp_clear = [](PyObject* self) {
        NativeOf<Native>(self).Clear();
        return 0;
      };
    }
  }
};

template <class Type>
Type& TypeOf() {
  static_assert(std::is_trivially_destructible_v<Type>);
  static Type type;
  return type;
}

}  // namespace xelvantis
