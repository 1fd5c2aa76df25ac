/*
 * Gives Python the description of a result column as an object that is both a sequence of seven
 * items and a set of named attributes. TColumnFacts::Of copies what is known of a field, and
 * Describe later puts such a copy into a new Python object, which no longer needs the field. Items
 * are read through the attribute getters, so an index and its name give the same value.
 */
#include "python/cursor/description.h"

#include "binding/record_set/xvc_field_desc.h"
#include "python/docs.h"
#include "python/framework/boundary.h"
#include "runtime/numbers/number.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

using TDescription = TPythonDescription;

PyRef GetName(TDescription& column) { return column.Name ? PyText(*column.Name) : PyNone(); }

PyRef GetTypeCode(TDescription& column) { return PyInt(column.TypeCode); }

// One getter for the optional numbers, chosen by the member pointer; an absent number becomes
// None.
template <auto kField>
PyRef GetNumber(TDescription& column) {
  return column.*kField ? PyInt(*(column.*kField)) : PyNone();
}

PyRef GetNullOk(TDescription& column) { return column.NullOk ? PyBool(*column.NullOk) : PyNone(); }

// In the order of the sequence's items.
PyGetSetDef* Attributes() {
  static PyGetSetDef attributes[] = {
      Attribute<GetName>("name", docs::kName),
      Attribute<GetTypeCode>("type_code", docs::kTypeCode),
      Attribute<GetNumber<&TDescription::DisplaySize>>("display_size", docs::kDisplaySize),
      Attribute<GetNumber<&TDescription::InternalSize>>("internal_size", docs::kInternalSize),
      Attribute<GetNumber<&TDescription::Precision>>("precision", docs::kPrecision),
      Attribute<GetNumber<&TDescription::Scale>>("scale", docs::kScale),
      Attribute<GetNullOk>("null_ok", docs::kNullOk),
      {}};
  return attributes;
}

// Must equal the entries of the attribute table without its terminator, since Item calls the
// getter at any index below it.
constexpr Py_ssize_t kItemCount = 7;

PyRef Item(TDescription& column, Py_ssize_t index) {
  // Python adds the length to a negative index first, so -1 arrives as 6 and -8 as -1, which is
  // refused. The IndexError is also what ends an iteration by index.
  if (index < 0 || index >= kItemCount) RaisePythonClassError(PyExc_IndexError, SIndexOutOfRange);
  return PyRef::Own(Attributes()[index].get(column.Self(), nullptr));
}

PyRef Repr(TDescription& column) {
  const auto text = [](std::optional<int> number) {
    return number ? std::to_string(*number) : "None";
  };
  const TDBTypeInfo* type = DBTypeInfos().FindTypeInfo(column.TypeCode);
  // Absent values of the name, internal size and null_ok print as "", 0 and False-like text, where
  // the attributes give None. The temporary strings last until the call returns, which keeps their
  // c_str() pointers valid.
  return PyRef::Own(PyUnicode_FromFormat(
      "<description object at %p; name=\"%s\", type_code=%d%s, display_size=%s, internal_size=%d, "
      "precision=%s, scale=%s, null_ok=%s>",
      column.Self(), column.Name.value_or("").c_str(), column.TypeCode,
      type ? (" (" + type->Name + ")").c_str() : "", text(column.DisplaySize).c_str(),
      column.InternalSize.value_or(0), text(column.Precision).c_str(), text(column.Scale).c_str(),
      BoolToStr(column.NullOk.value_or(false)).data()));
}

}  // namespace

TPythonDescriptionType::TPythonDescriptionType()
    : TPythonObjectType("description", docs::kDescription) {
  static PySequenceMethods sequence;
  sequence.sq_length = [](PyObject*) { return kItemCount; };
  sequence.sq_item = Slot<Item>;
  Holds<TDescription>();
  tp_repr = Slot<Repr>;
  tp_as_sequence = &sequence;
  tp_getset = Attributes();
}

TColumnFacts TColumnFacts::Of(const TCRFieldDesc& field) {
  TColumnFacts column;
  column.Name = field.Name;
  column.TypeCode = field.DBType;
  column.InternalSize = field.Size;
  column.NullOk = !field.Required;

  const TDataType type = field.GetDataType();
  // The range test relies on the order of TDataType: what lies between dtString and
  // dtFixedWideString counts as text.
  if ((type >= dtString && type <= dtFixedWideString) || type == dtBytes || type == dtHeapBytes ||
      type == dtGuid) {
    // A wide field's length has room for surrogate pairs, which the declared length leaves out.
    const int declared = static_cast<const TXVCFieldDesc&>(field).CharCount;
    // Without a converter, a declared length of 10 is shown as 10; with a converter, or with no
    // declared length, the field's own length is shown.
    column.DisplaySize = field.Converter || declared == 0 ? field.GetLength() : declared;
  } else if (type == dtCurrency || type == dtDecimal) {
    // For these types the length holds the digits: length 10 and scale 2 give precision 10 and
    // scale 2.
    column.Precision = field.GetLength();
    column.Scale = field.Scale;
  }
  return column;
}

PyRef TPythonDescriptionType::Describe(const TColumnFacts& facts) {
  PyRef object = NewObject();
  // Assigns through the base, so only the facts are replaced and the Python object's own part
  // stays untouched.
  static_cast<TColumnFacts&>(NativeOf<TDescription>(object.Get())) = facts;
  return object;
}

}  // namespace xelvantis
