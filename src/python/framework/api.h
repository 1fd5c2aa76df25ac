#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>
#include <utility>
#include <vector>

namespace xelvantis {

// Thrown when a call of the interpreter has failed and left its own error set.
struct EPythonError {};

// Owns one reference to a Python object, or nothing. Dropping a reference can run any Python code,
// so assignment stores the new value first.
class PyRef {
 public:
  PyRef() = default;

  // Takes over the result of a call of the interpreter; null means that the call failed.
  static PyRef Own(PyObject* object) {
    if (!object) throw EPythonError();
    return PyRef(object);
  }
  static PyRef Share(PyObject* object) {
    Py_XINCREF(object);
    return PyRef(object);
  }

  PyRef(const PyRef& other) : object_(other.object_) { Py_XINCREF(object_); }
  PyRef(PyRef&& other) noexcept : object_(other.Detach()) {}
  PyRef& operator=(PyRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~PyRef() { Py_XDECREF(object_); }

  PyObject* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  [[nodiscard]] PyObject* Detach() { return std::exchange(object_, nullptr); }

 private:
  explicit PyRef(PyObject* object) : object_(object) {}

  PyObject* object_ = nullptr;
};

// For the interpreter's calls that fail with a negative number.
inline int PyCheck(int result) {
  if (result < 0) throw EPythonError();
  return result;
}

inline PyRef PyNone() { return PyRef::Share(Py_None); }
inline PyRef PyOrNone(const PyRef& object) { return object ? object : PyNone(); }
inline PyRef PyBool(bool value) { return PyRef::Share(value ? Py_True : Py_False); }
inline PyRef PyInt(long long value) { return PyRef::Own(PyLong_FromLongLong(value)); }
inline PyRef PyType(PyTypeObject& type) { return PyRef::Share(reinterpret_cast<PyObject*>(&type)); }

PyRef PyTupleOf(std::vector<PyRef> items);

// For names and messages: bytes that are not UTF-8 become U+FFFD.
PyRef PyText(std::string_view text);

// The UTF-8 of a str or the content of a bytes object, borrowed from it; empty for anything else.
std::string_view PyToString(PyObject* object);

// The value of an int. Throws EPythonError for another object or one beyond 32 bits.
int PyToInt(PyObject* object);

// The positional and keyword arguments together. Either may be null.
Py_ssize_t PyArgCount(PyObject* args, PyObject* kwargs);

// PyArg_ParseTupleAndKeywords, throwing. `keywords` ends with null.
void PyParseArgs(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords,
                 ...);
// PyArg_ParseTuple, throwing.
template <class... Targets>
void PyParseArgs(PyObject* args, const char* format, Targets*... targets) {
  if (!PyArg_ParseTuple(args, format, targets...)) throw EPythonError();
}

}  // namespace xelvantis
