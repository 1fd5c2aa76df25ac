/*
 * Makes the marker objects for NaN, infinity and negative infinity, one per type, each created at
 * the first call of Instance. Comparison and negation work on those shared objects, not on
 * numbers.
 */
#include "python/values/special_numbers.h"

#include "python/docs.h"
#include "python/framework/boundary.h"

namespace xelvantis {
namespace {

PyRef CompareNaN(TPythonObject&, PyObject* other, int operation) {
  const bool is_nan = other == TypeOf<TPythonNaNType>().Instance().Get();
  // The marker equals itself, unlike a float NaN, and differs from everything else; the ordering
  // operators give False.
  return PyBool(operation == (is_nan ? Py_EQ : Py_NE));
}

PyRef Negate(TPythonObject&) { return TypeOf<TPythonNegInfinityType>().Instance(); }

}  // namespace

TPythonSpecialNumberType::TPythonSpecialNumberType(const char* name, const char* doc)
    : TPythonObjectType(name, doc) {
  Holds<TPythonObject>();
}

PyRef TPythonSpecialNumberType::Instance() {
  // Detach leaves this pointer owning a reference, so the identity test in CompareNaN stays valid.
  if (!instance_) instance_ = NewObject().Detach();
  return PyRef::Share(instance_);
}

TPythonNaNType::TPythonNaNType() : TPythonSpecialNumberType("xelvantis.NaN", docs::kNaN) {
  tp_richcompare = Slot<CompareNaN>;
}

TPythonInfinityType::TPythonInfinityType()
    : TPythonSpecialNumberType("xelvantis.Infinity", docs::kInfinity) {
  static PyNumberMethods number;
  number.nb_negative = Slot<Negate>;
  tp_as_number = &number;
}

TPythonNegInfinityType::TPythonNegInfinityType()
    : TPythonSpecialNumberType("xelvantis.-Infinity", docs::kNegInfinity) {}

}  // namespace xelvantis
