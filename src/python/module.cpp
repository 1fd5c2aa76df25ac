/*
 * Builds the `xelvantis` extension module when the interpreter imports it. The first import
 * creates the one native instance, whose constructor readies the types, makes the pool settings
 * object and registers the converters. CreateModule then makes a module object and fills it with
 * the exception classes, the type objects and the DB-API constants. C++ exceptions have to stop at
 * InitModule, because its caller is the interpreter's C code.
 */
#include "python/module.h"

#include "access/pool/pool_manager.h"
#include "binding/data_types.h"
#include "python/connection/connection.h"
#include "python/cursor/cursor.h"
#include "python/cursor/description.h"
#include "python/docs.h"
#include "python/values/binary.h"
#include "python/values/db_types.h"
#include "python/values/special_numbers.h"
#include "python/values/standard_types.h"
#include "python/values/time_converters.h"

namespace xelvantis {
namespace {

void ReadyTypes() {
  TPythonErrorType::Ready();
  TypeOf<TPythonConnectionType>().Ready("connection");
  TypeOf<TPythonCursorType>().Ready("cursor");
  TypeOf<TPythonDescriptionType>().Ready("description");
  TypeOf<TPythonBinaryType>().Ready("binary");
  TypeOf<TPythonDbTypesType>().Ready("typecast");
  TypeOf<TPythonSpecificType>().Ready("specific");
  TypeOf<TPythonNaNType>().Ready("NaN");
  TypeOf<TPythonInfinityType>().Ready("infinity");
  TypeOf<TPythonNegInfinityType>().Ready("neginfinity");
  // Both pool types go by the same label, so a failure of either is reported as `connection_pool`.
  TypeOf<TPythonConnectionPoolType>().Ready("connection_pool");
  TypeOf<TPythonConnectionPoolingType>().Ready("connection_pool");
}

// The attribute takes a reference of its own, so callers may pass a temporary as `value`.
void Add(const PyRef& module, const char* name, const PyRef& value) {
  PyCheck(PyObject_SetAttrString(module.Get(), name, value.Get()));
}

// Runs over the whole table of errors, so a class added there reaches the module without a change
// here.
void AddExceptions(const PyRef& module) {
  for (int index = 0; index < TPythonErrorType::kErrorCount; ++index) {
    Add(module, TPythonErrorType::GetErrorName(index),
        PyRef::Share(TPythonErrorType::GetError(index)));
  }
}

void AddTypeObjects(const PyRef& module) {
  const auto add = [&](const char* name, std::initializer_list<uint16_t> codes) {
    Add(module, name, TypeOf<TPythonDbTypesType>().Create(name, codes));
  };
  add("STRING", {xvcChar, xvcVarchar, xvcText});
  add("BINARY", {xvcBinary, xvcVarbinary, xvcBlob});
  add("NUMBER", {xvcBoolean, xvcSmallInt, xvcInteger, xvcBigInt, xvcFloat, xvcDouble, xvcDecimal,
                 xvcNumeric});
  add("DATETIME", {xvcTimeStamp, xvcDate, xvcTime});
  // These two list no codes and start with an empty dict: len(ROWID) is 0.
  add("ROWID", {});
  add("SPECIFIC", {});
  Add(module, "binary", PyType(TypeOf<TPythonBinaryType>()));
  Add(module, "NaN", TypeOf<TPythonNaNType>().Instance());
  Add(module, "Infinity", TypeOf<TPythonInfinityType>().Instance());
}

// The interpreter calls this when a module object is deallocated. It is the counterpart of
// InitConnectionPools in CreateModule.
void ModuleFree(void*) { FreeConnectionPools(); }

}  // namespace

// The order matters: the tp_new that Holds installs calls tp_alloc, a slot that a static type
// inherits when it is readied, so NewObject has to come after ReadyTypes.
TPythonModule::TPythonModule() : TPythonObject(nullptr) {
  TStandardTypes::Import();
  ReadyTypes();
  pooling_ = TypeOf<TPythonConnectionPoolingType>().NewObject();
  RegisterDBTypeInfos();
  TPythonConverterManager::RegisterConverters(XVCConverterManager());
}

TPythonModule& TPythonModule::Instance() {
  // Never destroyed: by the time that static objects are, the interpreter is gone.
  static TPythonModule* instance = nullptr;
  // If the constructor throws, `instance` stays null and the next call runs the whole setup again.
  if (!instance) instance = new TPythonModule();
  return *instance;
}

// The reference stays valid for the life of the process, as the instance that owns the object is
// never destroyed.
TPythonConnectionPooling& TPythonModule::Pooling() {
  return NativeOf<TPythonConnectionPooling>(Instance().pooling_.Get());
}

PyRef TPythonModule::CreateModule() const {
  // Static because the interpreter keeps a pointer to it. The size of -1 says that the module
  // keeps its state in globals.
  static PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                                   "xelvantis",
                                   docs::kModule,
                                   -1,
                                   ModuleFunctions(),
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   ModuleFree};
  // Done before a module object exists, because releasing that object runs ModuleFree, even when
  // one of the later steps throws.
  InitConnectionPools();
  PyRef module = PyRef::Own(PyModule_Create(&definition));
  AddExceptions(module);
  AddTypeObjects(module);
  // Every module object gets the same settings object, the one that Pooling() reads.
  Add(module, "connection_pool", pooling_);
  Add(module, "apilevel", PyText("2.0"));
  Add(module, "threadsafety", PyInt(2));
  Add(module, "paramstyle", PyText("named"));
  Add(module, "version", PyText(XELVANTIS_VERSION));
  return module;
}

PyObject* TPythonModule::InitModule() noexcept {
  try {
    // Detach passes the reference on to the interpreter; otherwise the temporary PyRef would
    // release the module on return.
    return Instance().CreateModule().Detach();
  } catch (const std::exception& error) {
    // A null result must come with a Python error set, and a C++ exception sets none by itself.
    PyErr_SetString(PyExc_ImportError, error.what());
  } catch (const EPythonError&) {
    // The interpreter's error is set.
  }
  return nullptr;
}

}  // namespace xelvantis

// Spelt out because PyMODINIT_FUNC leaves the symbol hidden before Python 3.9.
extern "C" [[gnu::visibility("default")]] PyObject* PyInit_xelvantis() {
  return xelvantis::TPythonModule::InitModule();
}
