/*
 * Defines the Python type "connection" as a set of small functions over TPythonConnection, which
 * the type's constructor enters into Python's slots and tables. Init turns the positional string
 * and the keyword arguments into one connection string and hands it to Open. The getters for
 * autocommit, id, pooled and pool_id answer None while the connection is not open. Cursors are
 * created here too, but become usable only once Attach has tied them to their connection.
 */
#include "python/connection/connection.h"
#include "python/connection/connection_string.h"
#include "python/cursor/cursor.h"
#include "python/docs.h"
#include "python/framework/boundary.h"
#include "python/values/value_kind.h"

namespace xelvantis {
namespace {

void Init(TPythonConnection& connection, PyObject* args, PyObject* kwargs) {
  // At least one argument of either kind is needed, but at most one may be positional: that one is
  // the connection string.
  if (PyArgCount(args, kwargs) == 0) RaisePythonErrorText(ecProgrammingError, SNoArguments);
  if (PyArgCount(args, nullptr) > 1) {
    RaisePythonErrorText(ecProgrammingError, SIncorrectArgumentCount);
  }
  // Stays in place when only keywords are given, since the "|" makes the positional string
  // optional.
  const char* given = "";
  PyParseArgs(args, "|s", &given);
  std::string text = given;
  if (PyArgCount(nullptr, kwargs) > 0) {
    // Read alone first: an unclosed quote would swallow the keywords' own.
    for (TConnectionStringParser parser(text); parser.GetNext();) {
    }
    // The keywords follow the given text, with a separator only if there is text before them:
    // "Server=a" and a keyword `user` give "Server=a;user=" and the value.
    text += (text.empty() ? "" : ";") + DictToConnectString(kwargs);
  }
  connection.Open(std::move(text));
}

PyRef Repr(TPythonConnection& connection) {
  const std::string text = connection.ConnectString().value_or("");
  // The masked string is a temporary that lives until this whole expression ends, which is long
  // enough because PyUnicode_FromFormat copies the characters.
  return PyRef::Own(PyUnicode_FromFormat(
      "<connection object at %p; connectstring=\"%s\", connected=%s>", connection.Self(),
      text.empty() ? "<unintialized>" : TPythonConnectionStringBuilder::MaskSecrets(text).c_str(),
      BoolToStr(connection.GetConnected()).data()));
}

PyRef Close(TPythonConnection& connection) {
  // The handler goes before the check, so closing a connection that is not open drops it as well
  // and then raises InterfaceError.
  connection.SetErrorHandler(Py_None);
  if (!connection.IsOpen()) RaisePythonErrorText(ecInterfaceError, SPyConnectionClosed);
  connection.Close();
  return PyNone();
}

PyRef Cursor(TPythonConnection& connection, PyObject* args, PyObject* kwargs) {
  static const char* const keywords[] = {"name", nullptr};
  PyObject* name = Py_None;
  PyParseArgs(args, kwargs, "|O", keywords, &name);
  PyRef cursor = TypeOf<TPythonCursorType>().NewObject();
  // The new object counts as closed until Attach runs. An empty `name` gives an ordinary cursor;
  // any other text gives a named one, which can run only once.
  NativeOf<TPythonCursor>(cursor.Get()).Attach(connection, !PyToString(name).empty());
  return cursor;
}

PyRef Commit(TPythonConnection& connection) {
  connection.Commit();
  return PyNone();
}

PyRef Rollback(TPythonConnection& connection) {
  connection.Rollback();
  return PyNone();
}

PyRef GetConnectString(TPythonConnection& connection) {
  return connection.ConnectString() ? PyText(*connection.ConnectString()) : PyNone();
}

PyRef GetAutocommit(TPythonConnection& connection) {
  return connection.IsOpen() ? PyBool(connection.Autocommit()) : PyNone();
}

void SetAutocommit(TPythonConnection& connection, PyObject* value) {
  // The check must come first: the comparison below would take any object other than True, such as
  // the integer 1, for False.
  RequireKind(value, vkBool);
  connection.SetAutocommit(value == Py_True);
}

PyRef GetId(TPythonConnection& connection) {
  return connection.IsOpen() ? PyInt(reinterpret_cast<intptr_t>(connection.Id())) : PyNone();
}

PyRef GetPooled(TPythonConnection& connection) {
  return connection.IsOpen() ? PyBool(connection.Pooled()) : PyNone();
}

PyRef GetPoolId(TPythonConnection& connection) {
  return connection.IsOpen() ? PyInt(connection.PoolId()) : PyNone();
}

// The error class is a template argument, not a capture, because PyGetSetDef takes a plain
// function pointer and only a lambda without captures converts to one. Each class thus gets its
// own getter. Share and Detach together hand Python the new reference that a getter must return,
// and the null setter makes the attribute read-only.
template <TErrorClass kClass>
PyGetSetDef ErrorAttribute() {
  return {
      TPythonErrorType::GetErrorName(kClass),
      [](PyObject*, void*) { return PyRef::Share(TPythonErrorType::GetError(kClass)).Detach(); },
      nullptr, TPythonErrorType::GetErrorDoc(kClass), nullptr};
}

}  // namespace

TPythonConnectionType::TPythonConnectionType()
    : TPythonObjectType("connection", docs::kConnection) {
  using TShared = TDbObjectFace<TPythonConnection>;
  // Python keeps pointers into this table and the next, so both are static and outlive the
  // constructor. The empty entry at the end of each marks where Python stops reading.
  static PyMethodDef methods[] = {
      Method<Close>("close", docs::kConnectionClose),
      Method<Cursor>("cursor", docs::kConnectionCursor),
      Method<Commit>("commit", docs::kCommit),
      Method<Rollback>("rollback", docs::kRollback),
      Method<TShared::AddTypeCast>("addtypecast", docs::kAddTypeCast),
      Method<TShared::ClearTypeCast>("cleartypecast", docs::kClearTypeCast),
      {}};
  // Autocommit and errorhandler are the entries that come with a setter. The error classes are
  // offered here so that code holding a connection can catch its errors without importing the
  // module.
  static PyGetSetDef attributes[] = {
      Attribute<GetConnectString>("connectstring", docs::kConnectString),
      Attribute<GetAutocommit, SetAutocommit>("autocommit", docs::kAutocommit),
      Attribute<GetId>("id", docs::kConnectionId),
      Attribute<GetPooled>("pooled", docs::kPooled),
      Attribute<GetPoolId>("pool_id", docs::kConnectionPoolId),
      Attribute<TShared::GetErrorHandler, TShared::SetErrorHandler>("errorhandler",
                                                                    docs::kErrorHandler),
      ErrorAttribute<ecWarning>(),
      ErrorAttribute<ecError>(),
      ErrorAttribute<ecInterfaceError>(),
      ErrorAttribute<ecDatabaseError>(),
      ErrorAttribute<ecDataError>(),
      ErrorAttribute<ecOperationalError>(),
      ErrorAttribute<ecIntegrityError>(),
      ErrorAttribute<ecInternalError>(),
      ErrorAttribute<ecProgrammingError>(),
      ErrorAttribute<ecNotSupportedError>(),
      {}};
  Holds<TPythonConnection>();
  tp_init = Slot<Init>;
  tp_repr = Slot<Repr>;
  tp_methods = methods;
  tp_getset = attributes;
}

}  // namespace xelvantis
