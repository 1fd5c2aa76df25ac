/*
 * Turns record slots and variants into new Python objects. GetValueReader picks a reader by data
 * type once, and the caller then applies it to slot after slot; VariantToPython chooses by the
 * variant's own type and borrows those readers for dates and BLOBs. Failures leave as C++
 * exceptions, with null results from the interpreter passing through PyRef::Own. The date and time
 * makers need TStandardTypes::Import to have run.
 */
#include "python/values/to_python.h"

#include "foundation/blob/blob.h"
#include "foundation/record/field_value.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "python/messages.h"
#include "python/values/binary.h"
#include "python/values/standard_types.h"
#include "python/values/time_converters.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/text/unicode.h"

namespace xelvantis {
namespace {

constexpr Py_UCS4 kMaxAscii = 0x7F;

template <class T>
PyRef IntegerToPython(const void* slot, size_t) {
  // A uint64_t can exceed the largest signed 64-bit value, so it needs the unsigned constructor;
  // the other integer types fit a signed one.
  if constexpr (std::is_same_v<T, uint64_t>) {
    return PyRef::Own(PyLong_FromUnsignedLongLong(Load<T>(slot)));
  } else {
    return PyInt(Load<T>(slot));
  }
}

PyRef PyFloat(long double value) {
  return PyRef::Own(PyFloat_FromDouble(static_cast<double>(value)));
}

template <class T>
PyRef FloatToPython(const void* slot, size_t) {
  return PyRef::Own(PyFloat_FromDouble(Load<T>(slot)));
}

PyRef ExtendedToPython(const void* slot, size_t) { return PyFloat(LoadExtended(slot)); }

PyRef CurrencyToPython(const void* slot, size_t) {
  // The slot holds the amount multiplied by kScale. The division is done as long double, and
  // PyFloat narrows the quotient to double afterwards.
  return PyFloat(static_cast<long double>(Load<int64_t>(slot)) / TCurrency::kScale);
}

PyRef BooleanToPython(const void* slot, size_t) { return PyBool(Load<int16_t>(slot) != 0); }

PyRef StringToPython(const void* text, size_t length) {
  const std::string_view chars(static_cast<const char*>(text), length);
  // ASCII needs no decoding; this makes the object that decoding would. Below two characters the
  // interpreter hands out shared objects, which only decoding finds.
  if (length > 1 && IsAscii(chars)) {
    // With a maximum character of 0x7F the string stores one byte per character, so the source
    // bytes can be copied straight into it.
    PyRef result = PyRef::Own(PyUnicode_New(std::ssize(chars), kMaxAscii));
    CopyBytes(AsBytes(chars), PyUnicode_DATA(result.Get()));
    return result;
  }
  PyObject* decoded = PyUnicode_DecodeUTF8(chars.data(), std::ssize(chars), nullptr);
  // Only a decoding error is worth a second try. Success leaves here, and so does any other
  // failure, such as lack of memory, with its Python error still set.
  if (decoded || !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return PyRef::Own(decoded);
  // UNICODE_FSS sends a character beyond U+FFFF as its two surrogates, which UTF-8 refuses.
  const std::string joined = JoinSurrogatePairs(chars);
  // A surrogate pair takes 3 + 3 = 6 bytes and its joined character 4, so an unchanged size means
  // that nothing was joined. The first decoding error is still pending and is the one reported.
  if (joined.size() == chars.size()) return PyRef::Own(nullptr);
  // The decoder must not be called again with the old error pending.
  PyErr_Clear();
  return PyRef::Own(PyUnicode_DecodeUTF8(joined.data(), std::ssize(joined), nullptr));
}

PyRef WideStringToPython(const void* text, size_t length) {
  // An explicit byte order, -1 for little-endian, keeps a leading U+FEFF as part of the text; with
  // 0 the decoder would take it for a byte order mark and drop it.
  int little_endian = -1;
  return PyRef::Own(PyUnicode_DecodeUTF16(static_cast<const char*>(text), length * sizeof(char16_t),
                                          nullptr, &little_endian));
}

PyRef BytesToPython(const void* bytes, size_t length) {
  // The interpreter takes a size in bytes here. With null `bytes` it makes an object with unset
  // content, which BlobToBytes relies on and fills.
  return PyRef::Own(PyBytes_FromStringAndSize(static_cast<const char*>(bytes), length));
}

template <PyRef (*kRead)(const void* text, size_t length)>
PyRef FromHeap(const void* slot, size_t length) {
  // A heap slot holds a pointer to the characters or bytes. At length 0 that pointer is not even
  // loaded, and a literal stands in for it.
  return length == 0 ? kRead("", 0) : kRead(Load<const void*>(slot), length);
}

// Dereferences without a test, so callers first check that GetSharedObject is not null.
TBlob& BlobIn(const void* slot) { return *static_cast<TBlob*>(GetSharedObject(slot)); }

PyRef MemoToPython(const void* slot, size_t) {
  if (!GetSharedObject(slot)) return PyNone();
  const std::string text = BlobIn(slot).AsString();
  return StringToPython(text.data(), text.size());
}

PyRef BlobToBinary(const void* slot, size_t) {
  if (!GetSharedObject(slot)) return PyNone();
  return TypeOf<TPythonBinaryType>().FromBytes(BlobToBytes(slot, 0));
}

template <auto kMake>
PyRef FromDateTime(const void* slot, size_t) {
  // The fields always hold both date and time; kMake decides which of them reach Python.
  return kMake(DecodeDateTime(Load<TDateTime>(slot)));
}

template <auto kMake>
PyRef FromTimeStamp(const void* slot, size_t) {
  return kMake(Load<TSQLTimeStamp>(slot));
}

PyRef FromPythonTime(const void* slot, size_t) {
  return PyTime(Load<TPythonTime>(slot).ToTimeStamp());
}

PyRef Nothing(const void*, size_t) { return PyNone(); }

PyRef Unsupported(const void*, size_t) { throw Exception(SUnsupportedValueType); }

PyRef NoFloat(const void*, size_t) { throw Exception(Format(SCannotCreateObject, "float")); }

}  // namespace

PyRef PyDate(const TDateTimeFields& value) {
  const PyDateTime_CAPI& api = *TStandardTypes::DateTime;
  return PyRef::Own(api.Date_FromDate(value.Year, value.Month, value.Day, api.DateType));
}

PyRef PyTime(const TDateTimeFields& value) {
  const PyDateTime_CAPI& api = *TStandardTypes::DateTime;
  // Py_None is the time zone argument, so the result is naive, and Fractions is passed as
  // microseconds.
  return PyRef::Own(api.Time_FromTime(value.Hour, value.Minute, value.Second, value.Fractions,
                                      Py_None, api.TimeType));
}

PyRef PyDateTime(const TDateTimeFields& value) {
  const PyDateTime_CAPI& api = *TStandardTypes::DateTime;
  return PyRef::Own(api.DateTime_FromDateAndTime(value.Year, value.Month, value.Day, value.Hour,
                                                 value.Minute, value.Second, value.Fractions,
                                                 Py_None, api.DateTimeType));
}

PyRef BlobToBytes(const void* slot, size_t) {
  if (!GetSharedObject(slot)) return PyNone();
  TBlob& blob = BlobIn(slot);
  const size_t size = blob.GetSize();
  // The object is filled in place, which saves a copy. That is allowed only because no other code
  // has seen it yet.
  PyRef bytes = BytesToPython(nullptr, size);
  const TByteSpan content(reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(bytes.Get())), size);
  // A short read throws, and the half-filled object is released with `bytes`. An empty BLOB is not
  // read at all.
  Require(size == 0 || blob.Read(0, size, content) == size);
  return bytes;
}

TValueReader GetValueReader(TDataType type) {
  switch (type) {
    case dtString:
    case dtFixedString:
    case dtGuid: return AsReader<StringToPython>;
    case dtHeapString: return AsReader<FromHeap<StringToPython>>;
    case dtWideString:
    case dtFixedWideString: return AsReader<WideStringToPython>;
    case dtHeapWideString: return AsReader<FromHeap<WideStringToPython>>;
    case dtInt8: return AsReader<IntegerToPython<int8_t>>;
    case dtInt16: return AsReader<IntegerToPython<int16_t>>;
    case dtInt32: return AsReader<IntegerToPython<int32_t>>;
    case dtInt64: return AsReader<IntegerToPython<int64_t>>;
    case dtUInt8: return AsReader<IntegerToPython<uint8_t>>;
    case dtUInt16: return AsReader<IntegerToPython<uint16_t>>;
    case dtUInt32: return AsReader<IntegerToPython<uint32_t>>;
    case dtUInt64: return AsReader<IntegerToPython<uint64_t>>;
    case dtSingle: return AsReader<FloatToPython<float>>;
    case dtDouble:
    case dtMoney: return AsReader<FloatToPython<double>>;
    case dtExtended: return AsReader<ExtendedToPython>;
    case dtCurrency: return AsReader<CurrencyToPython>;
    case dtDecimal: return AsReader<NoFloat>;
    case dtDate: return AsReader<FromDateTime<PyDate>>;
    case dtTime: return AsReader<FromDateTime<PyTime>>;
    case dtDateTime: return AsReader<FromDateTime<PyDateTime>>;
    case dtSQLTimeStamp: return AsReader<FromTimeStamp<PyDateTime>>;
    case dtPythonTime: return AsReader<FromPythonTime>;
    // The slot has the same layout as that of dtSQLTimeStamp, but its date is dropped and a time
    // is made.
    case dtPythonTimeStamp: return AsReader<FromTimeStamp<PyTime>>;
    case dtBoolean: return AsReader<BooleanToPython>;
    case dtBytes:
    case dtVarBytes: return AsReader<BytesToPython>;
    case dtHeapBytes:
    case dtHeapVarBytes: return AsReader<FromHeap<BytesToPython>>;
    case dtBlob: return AsReader<BlobToBinary>;
    case dtTextBlob:
    case dtWideTextBlob: return AsReader<MemoToPython>;
    case dtUnknown:
    case dtVariant: return AsReader<Nothing>;
    // Looking up a reader does not fail for an unsupported type; the exception comes when a value
    // is read.
    default: return AsReader<Unsupported>;
  }
}

PyRef VariantToPython(const Variant& value, TDataType type) {
  // Null is settled first, since the readers used below expect a slot that is not null.
  if (value.IsEmptyOrNull()) return PyNone();
  if (value.IsInteger()) return PyInt(value.AsInt64());
  if (VarIsSQLTimeStamp(value)) return PyDateTime(VarToSQLTimeStamp(value));
  switch (value.VarType()) {
    case varBoolean: return PyBool(value.AsBoolean());
    case varString: return StringToPython(value.Text().data(), value.Text().size());
    case varWideString: return WideStringToPython(value.WideText().data(), value.WideText().size());
    case varByteArray: return BytesToPython(value.Bytes().data(), value.Bytes().size());
    case varDate: {
      const TDateTime moment = value.AsDateTime();
      // The local variable serves as the slot, and the date readers ignore the length. The
      // parameter's type picks the form: dtDate gives a date, while a type such as dtString falls
      // back to a datetime.
      return PyRef::Own(GetValueReader(IsDateTimeType(type) ? type : dtDateTime)(&moment, 0));
    }
    case varObject: {
      // A BLOB slot holds a pointer to its shared object, so the address of this local pointer can
      // be read as one. An object under a type that is no BLOB type throws.
      const TSharedObject* object = TSharedObject::FromVariant(value);
      return IsBlobType(type) ? PyRef::Own(GetValueReader(type)(&object, 0))
                              : Unsupported(&object, 0);
    }
    // Variants without a case above are read as a double and become a float.
    default: return PyFloat(value.AsDouble());
  }
}

}  // namespace xelvantis
