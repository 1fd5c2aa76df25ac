/*
 * Implements the module's functions: `connect`, the DB-API constructors for dates, times and
 * binary values, and the table that exposes them. The date and time constructors parse their
 * arguments into C values and call the matching `datetime` class, which does the range checks.
 * Seconds arrive as a double and are split into a whole part and microseconds by two helpers.
 */
#include <algorithm>
#include <cmath>

#include "binding/messages.h"
#include "python/connection/connection.h"
#include "python/docs.h"
#include "python/framework/boundary.h"
#include "python/module.h"
#include "python/values/binary.h"
#include "python/values/standard_types.h"
#include "python/values/to_python.h"

namespace xelvantis {
namespace {

// The microseconds of the fraction of `seconds`. They never round up into the next second.
int Microseconds(double seconds) {
  // floor, unlike truncation, keeps the fraction from 0 up to 1 for negative input too: -0.25
  // gives 0.75.
  const double fraction = seconds - std::floor(seconds);
  // A fraction of 0.9999999 would round to 1000000 microseconds, which `datetime` refuses, so it
  // is held at 999999. Where TryRound gives no value, 0 is used.
  return std::min<int>(TryRound(fraction * kMicrosecondsPerSecond).value_or(0),
                       kMicrosecondsPerSecond - 1);
}

// Anything that is no second of a minute is left for `datetime` to refuse.
int WholeSeconds(double seconds) {
  // The cast drops the fraction, so 59.9 gives 59. 60, -0.5 and NaN all fail the test and give -1,
  // which also keeps the cast away from values that an int cannot hold.
  return seconds >= 0 && seconds < 60 ? static_cast<int>(seconds) : -1;
}

// The arguments go through C varargs, so their types must match `format` exactly: an int for `i`,
// a PyObject* for `O`.
template <class... Arguments>
PyRef Construct(PyTypeObject* type, const char* format, Arguments... arguments) {
  return PyRef::Own(PyObject_CallFunction(PyType(*type).Get(), format, arguments...));
}

PyRef Connect(TPythonModule&, PyObject* args, PyObject* kwargs) {
  return TypeOf<TPythonConnectionType>().Call(args, kwargs);
}

PyRef Binary(TPythonModule&, PyObject* args) { return TypeOf<TPythonBinaryType>().Call(args); }

PyRef Date(TPythonModule&, PyObject* args) {
  int year = 0, month = 0, day = 0;
  PyParseArgs(args, "iii", &year, &month, &day);
  return Construct(TStandardTypes::DateTime->DateType, "iii", year, month, day);
}

PyRef Time(TPythonModule&, PyObject* args) {
  int hour = 0, minute = 0;
  double seconds = 0;
  PyObject* zone = Py_None;
  PyParseArgs(args, "iid|O", &hour, &minute, &seconds, &zone);
  return Construct(TStandardTypes::DateTime->TimeType, "iiiiO", hour, minute, WholeSeconds(seconds),
                   Microseconds(seconds), zone);
}

PyRef Timestamp(TPythonModule&, PyObject* args) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double seconds = 0;
  PyObject* zone = Py_None;
  // Three arguments are enough: the time then stays at midnight and the zone at None.
  PyParseArgs(args, "iii|iidO", &year, &month, &day, &hour, &minute, &seconds, &zone);
  return Construct(TStandardTypes::DateTime->DateTimeType, "iiiiiiiO", year, month, day, hour,
                   minute, WholeSeconds(seconds), Microseconds(seconds), zone);
}

template <PyRef (*kMake)(const TDateTimeFields&)>
PyRef FromTicks(TPythonModule&, PyObject* args) {
  double ticks = 0;
  PyParseArgs(args, "d", &ticks);
  // Rounding down agrees with Microseconds for times before the epoch: -0.25 becomes second -1
  // plus 750000 microseconds.
  const std::optional<int64_t> seconds = TryRound(std::floor(ticks));
  if (!seconds) throw Exception(SInvalidParamValue);
  TDateTimeFields moment = DecodeDateTime(UtcToLocalTime(UnixToDateTime(*seconds)));
  // Set after the conversion and straight from `ticks`, so the fraction takes no part in the date
  // arithmetic.
  moment.Fractions = Microseconds(ticks);
  return kMake(moment);
}

}  // namespace

// The table is static because the function objects keep pointers into it. The empty entry marks
// its end.
PyMethodDef* ModuleFunctions() {
  static PyMethodDef functions[] = {
      Method<Connect>("connect", docs::kConnect),
      Method<Date>("Date", docs::kDate),
      Method<Time>("Time", docs::kTime),
      Method<Timestamp>("Timestamp", docs::kTimestamp),
      Method<FromTicks<PyDate>, ecProgrammingError>("DateFromTicks", docs::kDateFromTicks),
      Method<FromTicks<PyTime>, ecProgrammingError>("TimeFromTicks", docs::kTimeFromTicks),
      Method<FromTicks<PyDateTime>, ecProgrammingError>("TimestampFromTicks",
                                                        docs::kTimestampFromTicks),
      Method<Binary>("Binary", docs::kBinary),
      {}};
  return functions;
}

}  // namespace xelvantis
