/*
 * Writes a tree of JSON values as text or BSON. Each entry point sets up a writer and runs one
 * TTreeWalk over the tree, which turns every node into a series of writer calls. The walk makes
 * the calls for both forms, marks of text such as commas as well as BSON's sizes and types, and
 * leaves it to the writer what becomes of each. ToText and Serialize share a writer that is kept
 * between calls, while the other entry points use a local one.
 */
#include "security/web/json/serializer.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>

#include "security/web/bson/binary_writer.h"
#include "security/web/json/text_writer.h"
#include "security/web/json/tree/composites.h"

namespace xelvantis {
namespace {

// One walk over a tree. A node's tag fixes its class, so the casts need no check. Through the
// sealed text writer, whose class the walk knows, every operation is called directly.
template <class TWriter>
class TTreeWalk {
 public:
  explicit TTreeWalk(TWriter& writer) : writer_(writer), binary_writer_(BinaryWriterOf(writer)) {}

  // A null root, a lone pair or a lone bytes node writes nothing and raises no error. Inside a
  // tree the last two have no case in WriteValue and throw.
  void WriteRoot(const TCRJSONValue* value) {
    if (value && value->Tag() != jtPair && value->Tag() != jtBytes) WriteValue(*value, 0);
  }

 private:
  // The level is 0 at the root. Only objects and arrays pass it through NestedLevel, and the
  // result goes down to their children, so scalars add no depth.
  void WriteValue(const TCRJSONValue& value, size_t level) {
    switch (value.Tag()) {
      case jtObject:
        return WriteObject(static_cast<const TCRJSONObject&>(value), NestedLevel(level));
      case jtArray: return WriteArray(static_cast<const TCRJSONArray&>(value), NestedLevel(level));
      case jtString:
        return WriteStringValue(static_cast<const TCRJSONString*>(&value), /*with_length=*/true);
      case jtNumber: return WriteNumber(static_cast<const TCRJSONNumber&>(value));
      case jtBoolean: return writer_.WriteBoolean(static_cast<const TCRJSONBoolean&>(value).Value);
      case jtNull: return writer_.WriteNull();
      case jtObjectId:
        return writer_.WriteObjectId(static_cast<const TCRJSONObjectId&>(value).Value);
      case jtInt32: return writer_.WriteInt32(static_cast<const TCRJSONInt32&>(value).Value);
      case jtInt64:
        return writer_.WriteInt64(static_cast<const TCRJSONInt64&>(value).Value, /*extended=*/true);
      case jtDateTime:
        return writer_.WriteDateTime(static_cast<const TCRJSONDateTime&>(value).Value);
      case jtJavaCode: return WriteCode(static_cast<const TCRJSONJavaCode&>(value));
      case jtUndefined: return writer_.WriteUndefined();
      case jtJavaScopeCode:
        return WriteScopeCode(static_cast<const TCRJSONJavaScopeCode&>(value), level);
      case jtRegex: return WriteRegex(static_cast<const TCRJSONRegex&>(value));
      case jtTimestamp: return writer_.WriteTimestamp(static_cast<const TCRJSONTimestamp&>(value));
      case jtBinary: return WriteBinary(static_cast<const TCRJSONBinary&>(value));
      case jtDouble: return writer_.WriteDouble(static_cast<const TCRJSONDouble&>(value).Value);
      case jtMinKey: return writer_.WriteMinKey();
      case jtMaxKey: return writer_.WriteMaxKey();
      case jtDBPointer: return WriteDBPointer(static_cast<const TCRJSONDBPointer&>(value));
      case jtDecimal128: return WriteDecimal128(static_cast<const TCRJSONDecimal128&>(value));
      default: throw JSONException(json_messages::kInvalidValue);
    }
  }

  // A BSON element is its type, its name and then its value, so the tag must go out before the
  // name. The value also passes through Present there, ahead of the bare dereference that writes
  // it.
  void WriteObject(const TCRJSONObject& object, size_t level) {
    writer_.WriteBeginObject(object.Size());
    const auto* pairs = object.Pairs.begin();
    for (int i = 0; i < object.Pairs.Count(); ++i) {
      const TCRJSONPair& pair = *pairs[i];
      if (i > 0) writer_.WriteComma();
      writer_.WriteTag(Present(pair.Value()));
      WriteName(pair);
      writer_.WriteColon();
      WriteValue(*pair.Value(), level);
    }
    writer_.WriteEndObject();
  }

  void WriteArray(const TCRJSONArray& array, size_t level) {
    writer_.WriteBeginArray(array.Size());
    const auto* elements = array.Elements.begin();
    if (binary_writer_) {
      // BSON's own writer, which writes no comma, writes each element's type and name at once,
      // and a number from the type found for them.
      for (int i = 0; i < array.Elements.Count(); ++i) {
        const TCRJSONValue& element = *elements[i];
        // The type found here is handed on to WriteNumberNode, so that the head and the bytes of a
        // number agree.
        const TCRJSONTag stored = binary_writer_->WriteElementHead(element, i);
        if (element.Tag() == jtNumber) {
          binary_writer_->WriteNumberNode(static_cast<const TCRJSONNumber&>(element), stored);
        } else {
          WriteValue(element, level);
        }
      }
      return writer_.WriteEndArray();
    }
    for (int i = 0; i < array.Elements.Count(); ++i) {
      const TCRJSONValue& element = *elements[i];
      if (i > 0) writer_.WriteComma();
      writer_.WriteTag(element);
      // BSON names array elements by their index in decimal, so the third element is named "2".
      writer_.WriteIndexName(i);
      WriteValue(element, level);
    }
    writer_.WriteEndArray();
  }

  // Tries the plain name first, then a wide one, and last the narrow text. No length goes with a
  // name, because BSON ends it with a zero byte.
  void WriteName(const TCRJSONPair& pair) {
    if (const auto plain = pair.PlainName()) {
      return writer_.WriteAnsiString(*plain, /*with_length=*/false, /*escape=*/true);
    }
    if (pair.HasWideName()) return WriteStringValue(pair.Name(), /*with_length=*/false);
    writer_.WriteAnsiString(pair.NameText(), /*with_length=*/false, /*escape=*/true);
  }

  void WriteStringValue(const TCRJSONString* text, bool with_length) {
    // Present sees the pointer first, and the branches below then use it directly.
    if (Present(text).StringType() == jsWideString) {
      writer_.WriteWideString(text->GetAsWideString(), with_length, /*escape=*/true);
    } else if (text->Tag() == jtString) {
      // The tree's own narrow string class: its text needs no copy.
      writer_.WriteAnsiString(static_cast<const TCRJSONAnsiString*>(text)->Text(), with_length,
                              /*escape=*/true);
    } else {
      writer_.WriteAnsiString(text->GetAsAnsiString(), with_length, /*escape=*/true);
    }
  }

  void WriteDecimal128(const TCRJSONDecimal128& decimal) {
    // Hands over the bytes that the number was read from along with its text, so the writer need
    // not derive them from the digits.
    if (decimal.Encoding) return writer_.WriteStoredDecimal128(decimal.Text(), *decimal.Encoding);
    writer_.WriteDecimal128(decimal.Text());
  }

  void WriteNumber(const TCRJSONNumber& number) {
    if (binary_writer_) return binary_writer_->WriteNumberNode(number);
    // The buffer must outlive the write, since TextIn may place the digits in it.
    TCRJSONAnsiString::TTextBuffer buffer;
    writer_.WriteNumber(number.TextIn(buffer), number.NumberKind());
  }

  void WriteCode(const TCRJSONJavaCode& code) {
    writer_.WriteBeginJavaCode();
    WriteStringValue(code.Code(), /*with_length=*/true);
    writer_.WriteEndJavaCode();
  }

  // BSON puts the total size first, then the code as a string with its length, then the scope. The
  // level is passed on unchanged, as a scope that is an object goes through NestedLevel in
  // WriteValue: for code at level 3 that call gets 3.
  void WriteScopeCode(const TCRJSONJavaScopeCode& code, size_t level) {
    writer_.WriteBeginCodeWithScope(code.Size());
    writer_.WriteBeginJavaCode();
    WriteStringValue(code.Code(), /*with_length=*/true);
    writer_.WriteComma();
    writer_.WriteBeginScope();
    WriteValue(Present(code.Scope()), level);
    writer_.WriteEndScope();
    writer_.WriteEndJavaCode();
  }

  // Pattern and options are both zero-terminated in BSON, hence no length for either.
  void WriteRegex(const TCRJSONRegex& regex) {
    writer_.WriteBeginRegex();
    WriteStringValue(regex.Pattern(), /*with_length=*/false);
    writer_.WriteEndRegexPattern();
    writer_.WriteComma();
    writer_.WriteRegexOptions();
    WriteStringValue(regex.Options(), /*with_length=*/false);
    writer_.WriteEndRegex();
  }

  void WriteBinary(const TCRJSONBinary& binary) {
    // BSON keeps the subtype in one byte, so 128 is written as 0x80.
    writer_.WriteBinary(Present(binary.Data()).GetBytes(),
                        static_cast<uint8_t>(Present(binary.Subtype()).Value));
  }

  void WriteDBPointer(const TCRJSONDBPointer& pointer) {
    writer_.WriteBeginDBPointer();
    WriteStringValue(pointer.Ref(), /*with_length=*/true);
    writer_.WriteComma();
    writer_.WriteDBPointerId();
    writer_.WriteOid(Present(pointer.GetId()).Value);
    writer_.WriteEndDBPointer();
  }

  // Compares the exact type, so a class derived from TJSONBinaryWriter gets null and is driven
  // through the virtual operations, where its overrides take effect. A walk over any other TWriter
  // settles on null at compile time.
  static TJSONBinaryWriter* BinaryWriterOf(TWriter& writer) {
    if constexpr (std::is_same_v<TWriter, TCustomJSONWriter>) {
      return typeid(writer) == typeid(TJSONBinaryWriter) ? static_cast<TJSONBinaryWriter*>(&writer)
                                                         : nullptr;
    } else {
      return nullptr;
    }
  }

  TWriter& writer_;
  // The writer when it is BSON's own, which writes a number from the digits that it holds and an
  // element's type and name as one piece.
  TJSONBinaryWriter* binary_writer_;
};

// The most that a guess at the size of a text reserves.
constexpr size_t kMaxExpectedText = size_t{256} << 20;

// Room for the text of an object or an array that was read from text or BSON: about as much as
// what it was read from, less where white space went, more or less where it changed since.
size_t ExpectedTextSize(const TCRJSONValue* value) {
  if (!value || (value->Tag() != jtObject && value->Tag() != jtArray)) return 0;
  const auto* range = dynamic_cast<const TJSONSourceRange*>(value);
  if (!range) return 0;
  const int64_t start = range->StartPosition();
  const int64_t end = range->EndPosition();
  // Positions that span nothing give no guess. The test also keeps a negative difference from
  // becoming a huge unsigned one; a start of 10 and an end of 250 give 240.
  if (end <= start) return 0;
  return static_cast<size_t>(
      std::min<uint64_t>(static_cast<uint64_t>(end - start), kMaxExpectedText));
}

}  // namespace

// The writer class comes from the virtual GetWriterClass, and the reference cast throws
// std::bad_cast if it is not a TJSONTextWriter. Serialize then writes through the same object,
// which may have served an earlier call and so is reset first.
std::string TJSONSerializer::ToText(const TCRJSONValue* value) {
  auto& writer = dynamic_cast<TJSONTextWriter&>(EnsureWriter(GetWriterClass()));
  writer.Reset();
  writer.Gathered([&] { Serialize(value); });
  return writer.GetText();
}

// Uses the sealed writer whatever GetWriterClass returns. Room is given back only when half the
// capacity exceeds the text by more than kJSONGatheredSize, so a modest overshoot costs no second
// copy.
std::string TJSONSerializer::TextOf(const TCRJSONValue* value) {
  TJSONSealedTextWriter writer;
  std::string text =
      writer.WrittenText([&] { TTreeWalk(writer).WriteRoot(value); }, ExpectedTextSize(value));
  // A guess far beyond the text gives its room back.
  if (text.capacity() / 2 > text.size() + kJSONGatheredSize) text.shrink_to_fit();
  return text;
}

void TJSONSerializer::ToStream(const TCRJSONValue* value, TStream& stream) {
  TJSONSealedTextWriter writer(stream);
  writer.Reset();
  writer.Gathered([&] { TTreeWalk(writer).WriteRoot(value); });
}

void TJSONSerializer::ToBinary(TCRJSONValue& value, TStream& stream) {
  TJSONBinaryWriter writer(stream);
  writer.Reset();
  // Sizes are worked out before the walk, because BSON puts a length ahead of the contents and the
  // walk passes each node's Size() as it begins.
  const int32_t size = TJSONBinaryWriter::CalcSize(value);
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) memory->Reserve(size);
  // The template argument must be spelled out. Deduced, it would be TJSONBinaryWriter, for which
  // BinaryWriterOf returns null, and the direct paths for numbers and array elements would be
  // lost.
  writer.Gathered([&] { TTreeWalk<TCustomJSONWriter>(writer).WriteRoot(&value); });
}

// Keeps the writer while the same class is asked for. A different class destroys it, so a
// reference from an earlier call must not be held across this one.
TCustomJSONWriter& TJSONSerializer::EnsureWriter(TJSONWriterClass writer_class) {
  if (writer_class != writer_class_) {
    writer_ = writer_class();
    writer_class_ = writer_class;
  }
  return *writer_;
}

void TJSONSerializer::Serialize(const TCRJSONValue* value) {
  // EnsureWriter must have run before, as it does in ToText.
  Require(writer_ != nullptr);
  TTreeWalk<TCustomJSONWriter>(*writer_).WriteRoot(value);
}

TJSONWriterClass TJSONSerializer::GetWriterClass() const {
  return JSONWriterClassOf<TJSONTextWriter>;
}

}  // namespace xelvantis
