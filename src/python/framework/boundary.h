#pragma once

#include <type_traits>

#include "python/framework/object.h"
#include "python/messages.h"

// Makes entries of the interpreter's tables from plain functions. Such a function takes its native
// object first, returns a PyRef, a number or nothing, and reports failure by throwing.
namespace xelvantis {

template <class Result, class Native, class... Arguments>
Native& FirstParameter(Result (*)(Native&, Arguments...));

// The method boundary, which no exception crosses. Its arguments are deduced from the slot that it
// is assigned to. An exception of the engine becomes `kClass`.
template <auto kFunction, TErrorClass kClass = ecXVCOperationalError, class... Arguments>
auto Slot(PyObject* self, Arguments... arguments) noexcept {
  auto& native = NativeOf<std::remove_cvref_t<decltype(FirstParameter(kFunction))>>(self);
  using TResult = decltype(kFunction(native, arguments...));
  constexpr bool kGivesObject = std::is_same_v<TResult, PyRef>;
  try {
    if constexpr (kGivesObject) {
      return kFunction(native, arguments...).Detach();
    } else if constexpr (std::is_void_v<TResult>) {
      kFunction(native, arguments...);
      return 0;
    } else {
      return kFunction(native, arguments...);
    }
  } catch (...) {
    native.RaisePythonError(kClass);
  }
  if constexpr (kGivesObject) {
    return static_cast<PyObject*>(nullptr);
  } else {
    return std::conditional_t<std::is_void_v<TResult>, int, TResult>{-1};
  }
}

// A method without arguments, with the tuple of them, or with that and the dict of keywords.
template <auto kFunction, TErrorClass kClass = ecXVCOperationalError>
PyMethodDef Method(const char* name, const char* doc) {
  using TNative = decltype(FirstParameter(kFunction));
  if constexpr (std::is_invocable_v<decltype(kFunction), TNative>) {
    return {name, [](PyObject* self, PyObject*) { return Slot<kFunction, kClass>(self); },
            METH_NOARGS, doc};
  } else if constexpr (std::is_invocable_v<decltype(kFunction), TNative, PyObject*>) {
    return {name, Slot<kFunction, kClass, PyObject*>, METH_VARARGS, doc};
  } else {
    const PyCFunctionWithKeywords function = Slot<kFunction, kClass>;
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
            METH_VARARGS | METH_KEYWORDS, doc};
  }
}

template <auto kGetter>
PyGetSetDef Attribute(const char* name, const char* doc) {
  return {name, [](PyObject* self, void*) { return Slot<kGetter>(self); }, nullptr, doc, nullptr};
}

// An attribute that can be set but not deleted.
template <auto kGetter, auto kSetter>
PyGetSetDef Attribute(const char* name, const char* doc) {
  PyGetSetDef attribute = Attribute<kGetter>(name, doc);
  attribute.set = [](PyObject* self, PyObject* value, void*) {
    if (value) return Slot<kSetter>(self, value);
    PyErr_SetString(PyExc_TypeError, SCannotDeleteAttribute);
    return -1;
  };
  return attribute;
}

}  // namespace xelvantis
