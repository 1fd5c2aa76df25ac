/*
 * Converts between C++ values and Python objects, turning a failed interpreter call into
 * `EPythonError` while the interpreter's own error stays set for the method boundary.
 */
#include "python/framework/api.h"

#include <cstdarg>

namespace xelvantis {

PyRef PyTupleOf(std::vector<PyRef> items) {
  PyRef tuple = PyRef::Own(PyTuple_New(std::ssize(items)));
  for (size_t index = 0; index < items.size(); ++index) {
    // `PyTuple_SET_ITEM` takes over the reference without counting it, so the item must let go of
    // it; otherwise it would be dropped twice.
    PyTuple_SET_ITEM(tuple.Get(), index, items[index].Detach());
  }
  return tuple;
}

PyRef PyText(std::string_view text) {
  return PyRef::Own(PyUnicode_DecodeUTF8(text.data(), std::ssize(text), "replace"));
}

std::string_view PyToString(PyObject* object) {
  if (PyBytes_Check(object)) {
    return {PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object))};
  }
  if (!PyUnicode_Check(object)) return {};
  Py_ssize_t size = 0;
  // The UTF-8 is cached inside the str, so the view is valid only while that object lives.
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  if (!text) throw EPythonError();
  return {text, static_cast<size_t>(size)};
}

int PyToInt(PyObject* object) {
  int value = 0;
  if (!PyArg_Parse(object, "i", &value)) throw EPythonError();
  return value;
}

Py_ssize_t PyArgCount(PyObject* args, PyObject* kwargs) {
  return (args ? PyTuple_GET_SIZE(args) : 0) + (kwargs ? PyDict_Size(kwargs) : 0);
}

void PyParseArgs(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords,
                 ...) {
  va_list targets;
  va_start(targets, keywords);
  const int parsed =
      PyArg_VaParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), targets);
  // Comes before the check, as a throw would skip it.
  va_end(targets);
  if (!parsed) throw EPythonError();
}

}  // namespace xelvantis
