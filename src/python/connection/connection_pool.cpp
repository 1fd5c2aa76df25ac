/*
 * Gives Python access to the pool settings through two object types that share one set of
 * attribute functions. Indexing the pooling object makes a small pool object that holds an id and
 * a reference to its owner, not a copy of the settings. Reads and writes go through Pool() to the
 * owner's map, so objects with the same id and owner see each other's changes at once.
 */
#include "python/connection/connection_pool.h"

#include "python/docs.h"
#include "python/framework/boundary.h"
#include "python/values/value_kind.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"

namespace xelvantis {
namespace {

constexpr char kTypeName[] = "connection_pool";

// `Face` is either of the two types; the shared templates need only its Id, Pool() and Self().
template <class Face>
PyRef GetId(Face& face) {
  return PyInt(face.Id);
}

// `kField` is a pointer to a member, so one template serves the sizes and the lifetime.
template <class Face, auto kField>
PyRef GetNumber(Face& face) {
  return PyInt(face.Pool().*kField);
}

// The value is stored only after both checks, so a refused one leaves the old setting; 0 is
// accepted. `kIfNegative` must name a static array, since a string literal cannot be a template
// argument.
template <class Face, auto kField, const char* kIfNegative>
void SetNumber(Face& face, PyObject* value) {
  RequireKind(value, vkInt);
  const int number = PyToInt(value);
  if (number < 0) throw Exception(kIfNegative);
  face.Pool().*kField = number;
}

template <class Face>
PyRef GetValidate(Face& face) {
  return PyBool(face.Pool().Validate);
}

template <class Face>
void SetValidate(Face& face, PyObject* value) {
  RequireKind(value, vkBool);
  // Python has just two bool objects, so comparing addresses is enough once the kind is known.
  face.Pool().Validate = value == Py_True;
}

template <class Face, auto kField, const char* kIfNegative>
PyGetSetDef NumberAttribute(const char* name, const char* doc) {
  return Attribute<GetNumber<Face, kField>, SetNumber<Face, kField, kIfNegative>>(name, doc);
}

// The attributes that both types have, then `more`.
template <class Face, class... More>
PyGetSetDef* PoolAttributes(More... more) {
  using TPool = TPythonConnectionPool;
  // Static because the type object keeps a pointer to the table; each instantiation has its own.
  // The empty entry marks the end for Python.
  static PyGetSetDef attributes[] = {
      Attribute<GetId<Face>>("id", docs::kPoolId),
      NumberAttribute<Face, &TPool::MinSize, SInvalidPoolSize>("min_size", docs::kPoolMinSize),
      NumberAttribute<Face, &TPool::MaxSize, SInvalidPoolValue>("max_size", docs::kPoolMaxSize),
      NumberAttribute<Face, &TPool::Lifetime, SInvalidLifetime>("lifetime", docs::kPoolLifetime),
      Attribute<GetValidate<Face>, SetValidate<Face>>("validate", docs::kPoolValidate),
      more...,
      {}};
  return attributes;
}

// The attributes by their names, in the order of PoolAttributes, after `first`.
template <class Face>
PyRef Repr(Face& face, const char* first) {
  // Even printing looks the pool up, so an id not used before gains an entry with the defaults.
  const TPythonConnectionPool& pool = face.Pool();
  return PyRef::Own(PyUnicode_FromFormat(
      "<connection_pool object at %p; %sid = %d, min_size = %d, max_size = %d, lifetime = %d, "
      "validate = %s>",
      face.Self(), first, face.Id, pool.MinSize, pool.MaxSize, pool.Lifetime,
      BoolToStr(pool.Validate).data()));
}

PyRef PoolRepr(TPythonPoolObject& object) { return Repr(object, ""); }

PyRef PoolingRepr(TPythonConnectionPooling& pooling) {
  // The text brings its own comma and blank, because the format joins it directly to "id".
  return Repr(pooling, pooling.Enabled ? "enabled = True, " : "enabled = False, ");
}

PyRef GetEnabled(TPythonConnectionPooling& pooling) { return PyBool(pooling.Enabled); }

void SetEnabled(TPythonConnectionPooling& pooling, PyObject* value) {
  RequireKind(value, vkBool);
  pooling.Enabled = value == Py_True;
}

// Makes no map entry yet; that happens when a setting is first read or written. Indexing twice
// with 3 gives two objects over the same settings. The shared reference keeps the owner, and so
// the map, alive as long as the pool object.
PyRef GetPool(TPythonConnectionPooling& pooling, PyObject* id) {
  PyRef object = TypeOf<TPythonConnectionPoolType>().NewObject();
  auto& pool = NativeOf<TPythonPoolObject>(object.Get());
  pool.Id = PyToInt(id);
  pool.Pooling = PyRef::Share(pooling.Self());
  return object;
}

}  // namespace

// Looks the entry up on each call and keeps no pointer into the map. Without an owner there is no
// map, so the error must come before the reference is used.
TPythonConnectionPool& TPythonPoolObject::Pool() {
  if (!Pooling) RaisePythonErrorText(ecProgrammingError, SDetachedPool);
  return NativeOf<TPythonConnectionPooling>(Pooling.Get()).Pools[Id];
}

TPythonConnectionPoolType::TPythonConnectionPoolType() : TPythonObjectType(kTypeName, docs::kPool) {
  Holds<TPythonPoolObject>();
  tp_repr = Slot<PoolRepr>;
  tp_getset = PoolAttributes<TPythonPoolObject>();
}

TPythonConnectionPoolingType::TPythonConnectionPoolingType()
    : TPythonObjectType(kTypeName, docs::kPool) {
  // A mapping: every id exists, so as a sequence it would never end.
  static PyMappingMethods mapping = {nullptr, Slot<GetPool>, nullptr};
  Holds<TPythonConnectionPooling>();
  tp_repr = Slot<PoolingRepr>;
  // The null slots around GetPool leave out len() and item assignment: a pool is changed through
  // its attributes, not replaced.
  tp_as_mapping = &mapping;
  // Passing "enabled" as an extra gives this type a table of its own, so single pools do not show
  // the switch.
  tp_getset = PoolAttributes<TPythonConnectionPooling>(
      Attribute<GetEnabled, SetEnabled>("enabled", docs::kPoolEnabled));
}

}  // namespace xelvantis
