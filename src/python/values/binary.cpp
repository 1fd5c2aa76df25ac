/*
 * Implements `xelvantis.binary`, a wrapper around one immutable bytes object. The initializer and
 * the `value` setter convert their input through MakeBinaryBuffer, while FromBytes stores ready
 * bytes and skips the initializer. Until one of them has run the value is null, which repr, str,
 * comparison and the buffer slot treat as empty content.
 */
#include "python/values/binary.h"

#include "python/docs.h"
#include "python/framework/boundary.h"

namespace xelvantis {
namespace {

// A str becomes its UTF-8 form and an exact bytes object is shared without a copy. Other input, a
// bytes subclass or a bytearray among it, is copied, so later changes to a bytearray do not show
// here.
PyRef MakeBinaryBuffer(PyObject* value) {
  if (PyUnicode_Check(value)) return PyRef::Own(PyUnicode_AsUTF8String(value));
  if (PyBytes_CheckExact(value)) return PyRef::Share(value);
  // Through a view, because bytes() would also take a list of numbers.
  return PyRef::Own(PyBytes_FromObject(PyRef::Own(PyMemoryView_FromObject(value)).Get()));
}

PyRef Bytes(const TPythonBinary& binary) {
  return binary.Value ? binary.Value : PyRef::Own(PyBytes_FromString(""));
}

// Gives None for an object whose initializer has not run, where repr shows b''.
PyRef GetValue(TPythonBinary& binary) { return PyOrNone(binary.Value); }

// The conversion comes before the assignment, so the old value survives when it throws.
void SetValue(TPythonBinary& binary, PyObject* value) { binary.Value = MakeBinaryBuffer(value); }

void Init(TPythonBinary& binary, PyObject* args, PyObject* kwargs) {
  // Counted before parsing, so that a wrong count raises this module's own error and not the
  // parser's. The parser still checks the keyword's name.
  if (PyArgCount(args, kwargs) != 1) {
    RaisePythonErrorText(ecProgrammingError, SIncorrectArgumentCount);
  }
  static const char* const keywords[] = {"value", nullptr};
  PyObject* value = nullptr;
  PyParseArgs(args, kwargs, "O", keywords, &value);
  SetValue(binary, value);
}

PyRef Repr(TPythonBinary& binary) {
  return PyRef::Own(PyUnicode_FromFormat("<%s object at %p; value=%R>",
                                         Py_TYPE(binary.Self())->tp_name, binary.Self(),
                                         Bytes(binary).Get()));
}

PyRef Str(TPythonBinary& binary) { return PyRef::Own(PyObject_Repr(Bytes(binary).Get())); }

PyRef Compare(TPythonBinary& binary, PyObject* other, int operation) {
  const bool is_binary = TypeOf<TPythonBinaryType>().IsTypeOf(other);
  if ((operation != Py_EQ && operation != Py_NE) ||
      !(is_binary || PyUnicode_Check(other) || PyBytes_Check(other))) {
    // Lets Python try the other operand's comparison. Ordering such as `<` ends here too.
    return PyRef::Share(Py_NotImplemented);
  }
  // A str without a UTF-8 form, such as one holding a lone surrogate, equals no binary value:
  // none can be made of it.
  if (PyUnicode_Check(other) && !PyUnicode_AsUTF8AndSize(other, nullptr)) {
    // The failed encoding left a Python error set, and a slot must not return a result with one
    // pending.
    PyErr_Clear();
    return PyBool(operation == Py_NE);
  }
  const auto data = is_binary ? NativeOf<TPythonBinary>(other).Data() : PyToString(other);
  // Equal data gives true for == and false for !=; different data gives the reverse.
  return PyBool((data == binary.Data()) == (operation == Py_EQ));
}

// The view belongs to the bytes object, so it outlives a change of `value`.
void GetBuffer(TPythonBinary& binary, Py_buffer* view, int flags) {
  PyCheck(PyObject_GetBuffer(Bytes(binary).Get(), view, flags));
}

}  // namespace

TPythonBinaryType::TPythonBinaryType() : TPythonObjectType("xelvantis.binary", docs::kBinaryType) {
  static PyGetSetDef attributes[] = {Attribute<GetValue, SetValue>("value", docs::kBinaryValue),
                                     {}};
  // No release function is needed: the view is filled by the bytes object and refers to that, not
  // to this wrapper.
  static PyBufferProcs buffer = {Slot<GetBuffer>, nullptr};
  Holds<TPythonBinary>();
  tp_init = Slot<Init, ecProgrammingError>;
  tp_repr = Slot<Repr>;
  tp_str = Slot<Str>;
  tp_richcompare = Slot<Compare>;
  tp_as_buffer = &buffer;
  tp_getset = attributes;
}

// `bytes` is stored unchecked, so the caller must pass a plain bytes object.
PyRef TPythonBinaryType::FromBytes(PyRef bytes) {
  PyRef object = NewObject();
  NativeOf<TPythonBinary>(object.Get()).Value = std::move(bytes);
  return object;
}

}  // namespace xelvantis
