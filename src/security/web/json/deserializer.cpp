#include "security/web/json/deserializer.h"

#include <cstring>
#include <span>
#include <typeinfo>

#include "runtime/scope_exit.h"
#include "runtime/text/bytes.h"
#include "runtime/text/text.h"
#include "runtime/text/unicode.h"
#include "security/web/bson/binary_reader.h"
#include "security/web/bson/format.h"
#include "security/web/json/text_reader.h"
#include "security/web/json/text_utils.h"

namespace xelvantis {
namespace {

using namespace json_messages;

// An id that was read has the size of its hexadecimal text.
constexpr int32_t kObjectIdSize = 2 * sizeof(TJSONOid);

// The high bit of each of eight bytes, which only bytes beyond ASCII set.
constexpr uint64_t kHighBits = 0x8080808080808080;

constexpr bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Whether the lexer would read `c` as part of a word that stands before it.
constexpr bool ContinuesWord(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' || static_cast<uint8_t>(c) >= 0x80;
}

// Moves `nodes` into `list`, whose items `arena` places unless they are too many, and leaves them
// null. Each node is of the list's class and has its owner for parent already.
template <class Node>
void TakeNodes(std::span<TCRJSONValuePtr> nodes, TCRJSONNodeList<Node>& list,
               TJSONNodeArena* arena) {
  if (arena && nodes.size() <= TCRJSONNodeList<Node>::kLargestPlaced) {
    list.Take(*arena, nodes.data(), nodes.size());
  } else {
    list.Reserve(static_cast<int>(nodes.size()));
    for (TCRJSONValuePtr& node : nodes) {
      list.Add(std::unique_ptr<Node>(static_cast<Node*>(node.release())));
    }
  }
}

// The same for the nodes of `pending` from `first` on, which it then drops.
template <class Node>
void TakeNodes(std::vector<TCRJSONValuePtr>& pending, size_t first, TCRJSONNodeList<Node>& list,
               TJSONNodeArena* arena) {
  TakeNodes(std::span(pending).subspan(first), list, arena);
  pending.resize(first);
}

}  // namespace

template <class Node, class... Arguments>
std::unique_ptr<Node> TJSONDeserializer::New(Arguments&&... arguments) const {
  if (arena_) return arena_->New<Node>(std::forward<Arguments>(arguments)...);
  return std::make_unique<Node>(std::forward<Arguments>(arguments)...);
}

template <class Node, class... Arguments>
std::unique_ptr<Node> TJSONDeserializer::MakeSized(size_t size, Arguments&&... arguments) const {
  auto node = New<Node>(std::forward<Arguments>(arguments)...);
  node->SetSize(static_cast<int32_t>(size));
  return node;
}

template <class Node, class... Arguments>
std::unique_ptr<Node> TJSONDeserializer::NewText(TCRJSONValue* parent, std::string_view text,
                                                 Arguments&&... arguments) const {
  if (arena_ && text.size() <= TJSONNodeArena::kLargestPlacedText) {
    return arena_->NewWithText<Node>(parent, text, std::forward<Arguments>(arguments)...);
  }
  return std::make_unique<Node>(parent, text, std::forward<Arguments>(arguments)...);
}

std::unique_ptr<TCRJSONNumber> TJSONDeserializer::NewNumber(TCRJSONValue* parent,
                                                            std::string_view text,
                                                            TCRJSONTag kind) const {
  if (!arena_) return std::make_unique<TCRJSONNumber>(parent, text, kind);
  if (const auto digits = TJSONDigits::Of(text)) return NewNumber(parent, *digits, kind);
  return NewText<TCRJSONNumber>(parent, text, kind);
}

std::unique_ptr<TCRJSONNumber> TJSONDeserializer::NewNumber(TCRJSONValue* parent,
                                                            TJSONDigits digits,
                                                            TCRJSONTag kind) const {
  return New<TCRJSONNumber>(parent, digits, kind);
}

std::unique_ptr<TCRJSONPair> TJSONDeserializer::NewPair(TCRJSONObject& object,
                                                        std::string_view name, TStream* stream,
                                                        int64_t start) const {
  const auto size = static_cast<int32_t>(name.size());
  std::unique_ptr<TCRJSONPair> pair;
  if (arena_ && name.size() <= TJSONNodeArena::kLargestSharedText) {
    pair = arena_->NewSharing<TCRJSONPair>(&object, name, size);
  } else if (arena_ && name.size() <= TCRJSONPair::kLongestPlain) {
    pair = arena_->NewWithText<TCRJSONPair>(&object, name, size);
  } else {
    pair = std::make_unique<TCRJSONPair>(&object);
    pair->SetNameText(name, size);
    pair->SetSourceStream(stream);
  }
  // The arena of a deserialization is made for the reader's stream, and its nodes start with it.
  pair->SetStartPosition(start);
  return pair;
}

// Builds the tree of strict JSON text in memory in one pass, node for node, size for size and place
// for place as the reader and ReadValue build it. At anything else it gives up by throwing
// TFallBack: at the lenient and the extended forms, at nesting beyond the limit and at every fault,
// which the reader then meets and judges as it always does.
class TJSONStrictParser {
 public:
  struct TFallBack {};

  TJSONStrictParser(TJSONDeserializer& deserializer, std::string_view text, int64_t origin)
      : deserializer_(deserializer),
        stream_(deserializer.reader_->Stream()),
        text_(text),
        origin_(origin) {}

  TCRJSONValuePtr Root(size_t start) {
    at_ = start;
    SkipBlanks();
    if (at_ >= text_.size()) GiveUp();  // The reader finds no root.
    return Value(nullptr, start);
  }

 private:
  [[noreturn]] static void GiveUp() { throw TFallBack{}; }

  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  int64_t Place(size_t at) const { return origin_ + static_cast<int64_t>(at); }

  template <class Node>
  std::unique_ptr<Node> Begin(TCRJSONValue* parent, size_t start) {
    auto node = deserializer_.New<Node>(parent);
    if (!deserializer_.arena_) node->SetSourceStream(stream_);  // as the arena's nodes start
    node->SetStartPosition(Place(start));
    return node;
  }

  // `start` is where the reader would say the value begins: just after the lexeme before it.
  // Leaves end_ where the reader would say that the value ends.
  TCRJSONValuePtr Value(TCRJSONValue* parent, size_t start) {
    SkipBlanks();
    switch (Peek()) {
      case '{': return Object(parent, start);
      case '[': return Array(parent, start);
      case '"': {
        const std::string_view text = String();
        end_ = at_;
        auto node = deserializer_.NewText<TCRJSONAnsiString>(parent, text);
        // Its class is known, so its size is set without a virtual call.
        node->TCRJSONValue::SetSize(static_cast<int32_t>(text.size()));
        return node;
      }
      case 't': Word("true"); return deserializer_.New<TCRJSONBoolean>(parent, true);
      case 'f': Word("false"); return deserializer_.New<TCRJSONBoolean>(parent, false);
      case 'n': Word("null"); return deserializer_.New<TCRJSONNull>(parent);
      default: return Number(parent);
    }
  }

  void Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) GiveUp();
    at_ += word.size();
    if (ContinuesWord(Peek())) GiveUp();
    end_ = at_;
  }

  // Passes digits, and adds them to `value`, which wraps beyond 19 of them.
  size_t Digits(uint64_t& value) {
    const size_t first = at_;
    while (IsDigit(Peek())) value = value * 10 + static_cast<uint64_t>(text_[at_++] - '0');
    return at_ - first;
  }

  TCRJSONValuePtr Number(TCRJSONValue* parent) {
    const size_t first = at_;
    const bool minus = Peek() == '-';
    if (minus) ++at_;
    uint64_t value = 0;  // of the digits of the integer part and the fraction
    size_t digits = 0;
    if (Peek() == '0') {
      ++at_;
      ++digits;
      if (IsDigit(Peek())) GiveUp();
    } else if ((digits = Digits(value)) == 0) {
      GiveUp();
    }
    const size_t integer_digits = digits;
    size_t point = 0;
    if (Peek() == '.') {
      point = at_ - first + 1;
      ++at_;
      const size_t fraction = Digits(value);
      if (fraction == 0) GiveUp();
      digits += fraction;
    }
    bool exponent = false;
    if (Peek() == 'e' || Peek() == 'E') {
      exponent = true;
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      uint64_t ignored = 0;
      if (Digits(ignored) == 0) GiveUp();
    }
    // The reader's number runs to a blank, a comma, a closing bracket or brace, or the end, and
    // takes the blanks after it.
    const std::string_view number = text_.substr(first, at_ - first);
    if (at_ < text_.size() && !IsBlank(Peek()) && Peek() != ',' && Peek() != ']' && Peek() != '}')
      GiveUp();
    SkipBlanks();
    end_ = at_;
    const TCRJSONTag kind =
        point != 0 || exponent ? jtDouble : IntegerKind(number, value, integer_digits, minus);
    if (kind == jtNone) GiveUp();
    if (!exponent) {
      if (const auto held = TJSONDigits::From(value, digits, minus, point, number.size())) {
        return deserializer_.NewNumber(parent, *held, kind);
      }
    }
    return deserializer_.NewNumber(parent, number, kind);
  }

  // What NumberKindOf gives for an integer of these digits, whose value is right for 18 or
  // fewer: the narrowest of jtInt32 and jtInt64 that holds it.
  static TCRJSONTag IntegerKind(std::string_view number, uint64_t value, size_t digits,
                                bool negative) {
    if (digits > 18) return NumberKindOf(number).value_or(jtNone);
    const uint64_t int32_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    return value <= int32_limit ? jtInt32 : jtInt64;
  }

  // Moves at_ to the next quote, backslash, control character or byte that is not ASCII, or near
  // the end.
  void SkipPlain() { at_ = SkipPlainString(text_, at_); }

  // A string that starts at at_, without its quotes and unescaped: in the text, or in `escaped`,
  // where it lasts until the next string.
  std::string_view String() {
    std::string& escaped = escaped_;
    const size_t first = ++at_;
    bool has_escape = false;
    bool short_escapes = true;  // every escape is a backslash and one of the letters below
    for (;;) {
      SkipPlain();
      if (at_ >= text_.size()) GiveUp();
      const auto byte = static_cast<uint8_t>(text_[at_]);
      if (byte == '"') break;
      if (byte == '\\') {
        has_escape = true;
        // The escaped character is looked at as any other, unless it would end the string.
        ++at_;
        short_escapes = short_escapes && ShortEscape(Peek()) != '\0';
        if (Peek() == '"' || Peek() == '\\') ++at_;
      } else if (byte >= 0x80) {
        // Characters of other scripts tend to come in runs.
        do {
          const size_t length = Utf8SequenceSize(text_.substr(at_));
          if (length == 0) GiveUp();
          at_ += length;
        } while (at_ < text_.size() && static_cast<uint8_t>(text_[at_]) >= 0x80);
      } else if (byte < ' ') {
        GiveUp();
      } else {
        ++at_;
      }
    }
    const std::string_view text = text_.substr(first, at_ - first);
    ++at_;
    if (!has_escape) return text;
    if (!short_escapes) {
      UnescapeInto(escaped, text);
      return escaped;
    }
    // What Unescape makes of them, in fewer steps.
    escaped.clear();
    for (size_t from = 0;;) {
      const size_t backslash = text.find('\\', from);
      escaped.append(text.substr(from, backslash - from));
      if (backslash == text.npos) break;
      escaped += ShortEscape(text[backslash + 1]);
      from = backslash + 2;
    }
    return escaped;
  }

  // The character that a backslash and `letter` stand for, or 0 when that is no short escape.
  static char ShortEscape(char letter) {
    switch (letter) {
      case '"': return '"';
      case '\\': return '\\';
      case '/': return '/';
      case 'b': return '\b';
      case 'f': return '\f';
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      default: return '\0';
    }
  }

  TCRJSONValuePtr Object(TCRJSONValue* parent, size_t start) {
    if (deserializer_.level_ >= kMaxJSONDepth) GiveUp();
    ++deserializer_.level_;
    auto object = Begin<TCRJSONObject>(parent, start);
    object->SetOwner(deserializer_.owner_);  // its size is the reader's, 0
    size_t after = ++at_;
    SkipBlanks();
    if (Peek() == '}') {
      ++at_;
    } else {
      // A first member whose name begins with a dollar sign may be an extended form.
      if (text_.substr(at_, 2) == "\"$") GiveUp();
      const size_t first = pending_.size();
      for (;;) {
        if (Peek() != '"') GiveUp();
        auto pair = deserializer_.NewPair(*object, String(), stream_, Place(after));
        SkipBlanks();
        if (Peek() != ':') GiveUp();
        ++at_;
        pair->SetValue(Value(pair.get(), at_));
        pair->SetEndPosition(Place(end_));
        pending_.push_back(std::move(pair));
        if (PassSeparator('}', after)) break;
        SkipBlanks();
      }
      // Each pair was made with the object as its parent, and has a name and a value, so it goes
      // in as AddPair would put it.
      TakePending(object->Pairs, first);
    }
    --deserializer_.level_;
    end_ = at_;
    object->SetEndPosition(Place(at_));
    return object;
  }

  template <class Node>
  void TakePending(TCRJSONNodeList<Node>& list, size_t first) {
    TakeNodes(pending_, first, list, deserializer_.arena_);
  }

  // After a member or an element: passes the list's `close` and says so, or passes the comma and
  // sets `after` past it.
  bool PassSeparator(char close, size_t& after) {
    SkipBlanks();
    if (Peek() == close) {
      ++at_;
      return true;
    }
    if (Peek() != ',') GiveUp();
    after = ++at_;
    return false;
  }

  TCRJSONValuePtr Array(TCRJSONValue* parent, size_t start) {
    if (deserializer_.level_ >= kMaxJSONDepth) GiveUp();
    ++deserializer_.level_;
    auto array = Begin<TCRJSONArray>(parent, start);  // its size is the reader's, 0
    size_t after = ++at_;
    SkipBlanks();
    if (Peek() == ']') {
      ++at_;
    } else {
      const size_t first = pending_.size();
      for (;;) {
        pending_.push_back(Value(array.get(), after));
        if (PassSeparator(']', after)) break;
      }
      TakePending(array->Elements, first);
    }
    --deserializer_.level_;
    end_ = at_;
    array->SetEndPosition(Place(at_));
    return array;
  }

  TJSONDeserializer& deserializer_;
  TStream* stream_;
  std::string_view text_;
  int64_t origin_;
  size_t at_ = 0;
  size_t end_ = 0;
  // The members and elements read so far of the objects and arrays that are open, which each
  // takes at its end at once.
  std::vector<TCRJSONValuePtr> pending_;
  std::string escaped_;  // the last string that held an escape, unescaped
};

// Builds the tree of a BSON document in memory in one pass, node for node, size for size and place
// for place as TJSONBinaryReader and ReadValue build it. At the kinds that it leaves to them, at
// nesting beyond the limit and at every fault it gives up by throwing TFallBack, and the reader,
// reading the document again, judges it as it always does.
class TBSONMemoryParser {
 public:
  struct TFallBack {};

  TBSONMemoryParser(TJSONDeserializer& deserializer, TByteView bytes, int64_t origin)
      : deserializer_(deserializer),
        arena_(*deserializer.arena_),
        stream_(deserializer.reader_->Stream()),
        bytes_(bytes),
        origin_(origin) {}

  TCRJSONValuePtr Root() {
    if (bytes_.empty()) GiveUp();  // The reader finds no root.
    return List<TCRJSONObject>(nullptr, 0, bytes_.size());
  }
  // Where the root ended.
  int64_t End() const { return Place(at_); }

 private:
  [[noreturn]] static void GiveUp() { throw TFallBack{}; }

  int64_t Place(size_t at) const { return origin_ + static_cast<int64_t>(at); }

  // Each reads from at_ what ends before `end`.
  template <class T>
  T Fixed(size_t end) {
    if (end - at_ < sizeof(T)) GiveUp();
    const T value = Load<T>(bytes_.data() + at_);
    at_ += sizeof(T);
    return value;
  }
  std::string_view Text(size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    if (!IsValidUtf8(text)) GiveUp();
    at_ += size + 1;
    return text;
  }
  std::string_view Name(size_t end) {
    const uint8_t* start = bytes_.data() + at_;
    // Most names are a few bytes of ASCII, such as an element's index, which need neither a search
    // nor a check of their UTF-8: one look at eight bytes finds the terminator and clears them.
    if (end - at_ >= sizeof(uint64_t)) {
      const auto bytes = Load<uint64_t>(start);
      const uint64_t zeros = ZeroBytes(bytes);
      // The bytes up to the first zero and it: a high bit among them is a byte beyond ASCII.
      const uint64_t name = bytes & (zeros ^ (zeros - 1));
      if (zeros != 0 && (name & kHighBits) == 0) {
        const auto size = static_cast<size_t>(std::countr_zero(zeros)) / 8;
        at_ += size + 1;
        return {reinterpret_cast<const char*>(start), size};
      }
    }
    const void* zero = std::memchr(start, 0, end - at_);
    if (!zero) GiveUp();
    return Text(static_cast<const uint8_t*>(zero) - start);
  }

  // A document or an array, whose element begins at `start` and whose length is at at_.
  template <class Node>
  std::unique_ptr<Node> List(TCRJSONValue* parent, size_t start, size_t end) {
    if (deserializer_.level_ >= kMaxJSONDepth) GiveUp();
    ++deserializer_.level_;
    const size_t frame = at_;
    const auto size = Fixed<int32_t>(end);
    if (size < kBSONFrameSize || static_cast<size_t>(size) > end - frame) GiveUp();
    const size_t content_end = frame + size - 1;
    auto node = arena_.New<Node>(parent);
    node->SetStartPosition(Place(start));
    if constexpr (std::is_same_v<Node, TCRJSONObject>) node->SetOwner(deserializer_.owner_);
    node->TCRJSONValue::SetSize(size);
    const size_t first = held_;
    while (at_ < content_end) {
      const size_t element = at_;
      const uint8_t type = bytes_[at_++];
      const std::string_view name = Name(content_end);
      if constexpr (std::is_same_v<Node, TCRJSONObject>) {
        auto pair = deserializer_.NewPair(*node, name, stream_, Place(element));
        pair->SetValue(Value(type, pair.get(), element, content_end));
        pair->SetEndPosition(Place(at_));
        Hold(std::move(pair));
      } else if (type == btDouble) {
        // The elements of an array of numbers, such as coordinates, are read without a call.
        Hold(Double(node.get(), content_end));
      } else {
        Hold(Value(type, node.get(), element, content_end));
      }
    }
    if (bytes_[at_++] != btDocumentEnd) GiveUp();
    TakeNodes(std::span(pending_).subspan(first, held_ - first), (*node).*Items<Node>(), &arena_);
    held_ = first;
    --deserializer_.level_;
    node->SetEndPosition(Place(at_));
    return node;
  }

  template <class Node>
  static constexpr auto Items() {
    if constexpr (std::is_same_v<Node, TCRJSONObject>) {
      return &TCRJSONObject::Pairs;
    } else {
      return &TCRJSONArray::Elements;
    }
  }

  TCRJSONValuePtr Value(uint8_t type, TCRJSONValue* parent, size_t start, size_t end) {
    switch (type) {
      case btObject: return List<TCRJSONObject>(parent, start, end);
      case btArray: return List<TCRJSONArray>(parent, start, end);
      case btString: {
        const auto length = Fixed<int32_t>(end);
        if (length < 1 || static_cast<size_t>(length) > end - at_) GiveUp();
        if (bytes_[at_ + length - 1] != 0) GiveUp();
        const std::string_view text = Text(length - 1);
        auto node = deserializer_.NewText<TCRJSONAnsiString>(parent, text);
        // Its class is known, so its size is set without a virtual call.
        node->TCRJSONValue::SetSize(static_cast<int32_t>(text.size()));
        return node;
      }
      case btBoolean: {
        const auto value = Fixed<uint8_t>(end);
        if (value > 1) GiveUp();
        return arena_.New<TCRJSONBoolean>(parent, value == 1);
      }
      case btNull: return arena_.New<TCRJSONNull>(parent);
      case btInt32: return arena_.New<TCRJSONInt32>(parent, Fixed<int32_t>(end));
      case btInt64: return arena_.New<TCRJSONInt64>(parent, Fixed<int64_t>(end));
      case btDouble: return Double(parent, end);
      default: GiveUp();
    }
  }

  std::unique_ptr<TCRJSONDouble> Double(TCRJSONValue* parent, size_t end) {
    auto node = arena_.New<TCRJSONDouble>(parent, Fixed<double>(end));
    // Its class is known, so its size is set without a virtual call.
    node->TCRJSONValue::SetSize(sizeof(double));
    return node;
  }

  // Keeps a node for its list. The room grows ahead, apart from the loop that reads elements.
  void Hold(TCRJSONValuePtr node) {
    if (held_ == pending_.size()) [[unlikely]] {
      pending_.resize(std::max<size_t>(kFirstHeld, 2 * held_));
    }
    pending_[held_++] = std::move(node);
  }

  static constexpr size_t kFirstHeld = 256;

  TJSONDeserializer& deserializer_;
  TJSONNodeArena& arena_;  // every deserialization has one
  TStream* stream_;
  TByteView bytes_;
  int64_t origin_;
  size_t at_ = 0;
  // The members and elements read so far of the documents and arrays that are open: the first
  // held_, each of which its list takes at its end, and null after them.
  std::vector<TCRJSONValuePtr> pending_;
  size_t held_ = 0;
};

TCRJSONValuePtr TJSONDeserializer::FromText(std::string_view text, void* owner, bool wide_strings) {
  // The text is read within this call, so it need not be copied.
  EnsureReader(GetReaderClass()).SetBorrowedText(text);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromStream(TStream& stream, void* owner, bool wide_strings) {
  EnsureReader(GetReaderClass()).SetStream(stream);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromBinaryStream(TStream& stream, void* owner,
                                                    bool wide_strings) {
  EnsureReader(JSONReaderClassOf<TJSONBinaryReader>).SetStream(stream);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromReader(TCustomJSONReader& reader, void* owner,
                                              bool wide_strings) {
  return Build(reader, owner, wide_strings, /*strict=*/false);
}

TCRJSONValuePtr TJSONDeserializer::Build(TCustomJSONReader& reader, void* owner, bool wide_strings,
                                         bool strict) {
  TJSONNodeArena arena(reader.Stream());
  reader_ = &reader;
  arena_ = &arena;
  const TScopeExit give_back([this] {
    reader_ = nullptr;
    arena_ = nullptr;
  });
  owner_ = owner;
  wide_strings_ = wide_strings;
  level_ = 0;

  // Text in memory, read by this class's own steps, is first read at once as strict JSON.
  const auto* text_reader = dynamic_cast<TJSONTextReader*>(&reader);
  if (strict && !wide_strings && typeid(*this) == typeid(TJSONDeserializer) && text_reader &&
      typeid(*text_reader) == typeid(TJSONTextReader)) {
    if (const auto memory = text_reader->UnreadMemoryText()) {
      try {
        return TJSONStrictParser(*this, memory->Text, memory->Origin).Root(memory->Start);
      } catch (const TJSONStrictParser::TFallBack&) {
        // The reader meets the same text from its start.
        level_ = 0;
      }
    }
  }

  // So is BSON in memory, read by its own reader.
  auto* binary_reader = dynamic_cast<TJSONBinaryReader*>(&reader);
  if (strict && !wide_strings && typeid(*this) == typeid(TJSONDeserializer) && binary_reader &&
      typeid(*binary_reader) == typeid(TJSONBinaryReader)) {
    if (const auto memory = binary_reader->UnreadMemoryBytes()) {
      try {
        TBSONMemoryParser parser(*this, memory->Bytes, memory->Origin);
        TCRJSONValuePtr root = parser.Root();
        binary_reader->PassRoot(parser.End());
        return root;
      } catch (const TBSONMemoryParser::TFallBack&) {
        level_ = 0;
      }
    }
  }

  const TCRJSONTag tag = reader.ReadTag();
  if (tag == jtNone && reader.AtEnd()) return nullptr;
  TCRJSONValuePtr root = ReadValue(tag, nullptr);
  CheckJSON(root != nullptr, kInvalidValue);
  return root;
}

TJSONReaderClass TJSONDeserializer::GetReaderClass() const {
  return JSONReaderClassOf<TJSONTextReader>;
}

TJSONStreamReader& TJSONDeserializer::EnsureReader(TJSONReaderClass reader_class) {
  if (reader_class != own_reader_class_) {
    own_reader_ = reader_class();
    own_reader_class_ = reader_class;
  }
  return *own_reader_;
}

TCRJSONValuePtr TJSONDeserializer::Deserialize(void* owner, bool wide_strings) {
  own_reader_->BeginRead();
  const TScopeExit end_read([this] { own_reader_->EndRead(); });
  return Build(*own_reader_, owner, wide_strings, /*strict=*/true);
}

template <class Node>
std::unique_ptr<Node> TJSONDeserializer::Begin(TCRJSONValue* parent) const {
  auto node = New<Node>(parent);
  if (!arena_) node->SetSourceStream(reader_->Stream());  // as the arena's nodes start
  node->SetStartPosition(reader_->TagPosition());
  return node;
}

template <class Node>
std::unique_ptr<Node> TJSONDeserializer::End(std::unique_ptr<Node> node) const {
  node->SetEndPosition(reader_->CurrentPosition());
  return node;
}

TCustomJSONReader& TJSONDeserializer::AfterColon(const char* message) const {
  CheckJSON(reader_->ReadColon(), message);
  return *reader_;
}

TCRJSONValuePtr TJSONDeserializer::ReadValue(TCRJSONTag tag, TCRJSONValue* parent) {
  switch (tag) {
    case jtObject: return ReadObject(parent);
    case jtArray: return ReadArray(parent);
    case jtString: return ReadString(parent, /*as_name=*/false);
    case jtNumber: return ReadNumber(parent);
    case jtBoolean: return New<TCRJSONBoolean>(parent, reader_->ReadBoolean());
    case jtNull: return New<TCRJSONNull>(parent);
    case jtJavaCode:
    case jtJavaScopeCode: return ReadCode(tag, parent);
    default: return ReadExtendedValue(tag, parent);
  }
}

TCRJSONValuePtr TJSONDeserializer::ReadExtendedValue(TCRJSONTag tag, TCRJSONValue* parent) {
  switch (tag) {
    case jtUndefined:
      AfterColon(kInvalidUndefined).ReadUndefined();
      return MakeSized<TCRJSONUndefined>(0, parent);
    case jtMinKey:
      AfterColon(kInvalidKey).ReadMinMaxKey();
      return MakeSized<TCRJSONMinKey>(0, parent);
    case jtMaxKey:
      AfterColon(kInvalidKey).ReadMinMaxKey();
      return MakeSized<TCRJSONMaxKey>(0, parent);
    case jtObjectId:
      return MakeSized<TCRJSONObjectId>(kObjectIdSize, parent,
                                        AfterColon(kInvalidObjectId).ReadObjectId());
    case jtInt32: return New<TCRJSONInt32>(parent, AfterColon(kInvalidInteger).ReadInt32());
    case jtInt64: return New<TCRJSONInt64>(parent, AfterColon(kInvalidInt64).ReadInt64());
    case jtDateTime:
      return New<TCRJSONDateTime>(parent, AfterColon(kInvalidDateTime).ReadDateTime());
    case jtDouble:
      return MakeSized<TCRJSONDouble>(sizeof(double), parent,
                                      AfterColon(kInvalidDouble).ReadDouble());
    case jtDecimal128: {
      TJSONDecimalText decimal = AfterColon(kInvalidDecimal128).ReadDecimal128();
      auto node = New<TCRJSONDecimal128>(parent, std::move(decimal.Text));
      node->Encoding = decimal.Encoding;
      return node;
    }
    case jtTimestamp: return ReadTimestamp(parent);
    case jtDBPointer: return ReadDBPointer(parent);
    case jtRegex: return ReadRegex(parent);
    case jtBinary: return ReadBinary(parent);
    default: return nullptr;
  }
}

std::unique_ptr<TCRJSONObject> TJSONDeserializer::ReadObject(TCRJSONValue* parent) {
  level_ = NestedLevel(level_);
  auto object = Begin<TCRJSONObject>(parent);
  object->SetOwner(owner_);
  object->SetSize(reader_->ReadObjectSize());
  const size_t first = pending_.size();
  // When a read fails, what is pending goes before its parent.
  const TScopeExit drop_pending([this, first] { pending_.resize(first); });
  for (TCRJSONTag tag = reader_->ReadTag(); tag != jtObjectEnd; tag = reader_->ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(reader_->BeginsMember(tag), kInvalidObject);
    auto pair = ReadPair(*object, tag);
    if (!pair) break;
    CheckJSON(pair->HasName() && pair->Value(), kInvalidValue);
    TakeOrAdd(*object, std::move(pair));
  }
  TakeNodes(pending_, first, object->Pairs, arena_);
  --level_;
  return End(std::move(object));
}

std::unique_ptr<TCRJSONPair> TJSONDeserializer::ReadPair(TCRJSONObject& object, TCRJSONTag tag) {
  // The empty string is a name like any other (RFC 8259, section 4).
  std::unique_ptr<TCRJSONPair> pair;
  if (wide_strings_) {
    pair = Begin<TCRJSONPair>(&object);
    pair->SetName(ReadString(pair.get(), /*as_name=*/true));
  } else {
    const int64_t start = reader_->TagPosition();
    pair = NewPair(object, reader_->ReadAnsiString(/*as_name=*/true, /*unescape=*/true),
                   reader_->Stream(), start);
  }
  pair->SetValue(ReadValue(AfterColon(kInvalidObject).ReadValueTag(tag), pair.get()));
  CheckJSON(pair->Value() != nullptr, kInvalidValue);
  return End(std::move(pair));
}

TCRJSONValuePtr TJSONDeserializer::ReadArray(TCRJSONValue* parent) {
  level_ = NestedLevel(level_);
  auto array = Begin<TCRJSONArray>(parent);
  array->SetSize(reader_->ReadArraySize());
  const size_t first = pending_.size();
  // When a read fails, what is pending goes before its parent.
  const TScopeExit drop_pending([this, first] { pending_.resize(first); });
  for (TCRJSONTag tag = reader_->ReadTag(); !reader_->EndsArray(tag); tag = reader_->ReadTag()) {
    if (tag == jtComma) continue;
    reader_->ReadElementName();
    TCRJSONValuePtr element = ReadValue(tag, array.get());
    CheckJSON(element != nullptr, kInvalidArray);
    TakeOrAdd(*array, std::move(element));
  }
  TakeNodes(pending_, first, array->Elements, arena_);
  --level_;
  return End(std::move(array));
}

template <class List, class Node>
void TJSONDeserializer::TakeOrAdd(List& list, std::unique_ptr<Node> node) {
  // The list takes its nodes all at once at its end, unless one came from a derived class with
  // another parent.
  if (node->Parent() == &list) {
    pending_.push_back(std::move(node));
  } else if constexpr (std::is_same_v<List, TCRJSONObject>) {
    list.AddPair(std::move(node));
  } else {
    list.AddElement(std::move(node));
  }
}

TCRJSONStringPtr TJSONDeserializer::ReadString(TCRJSONValue* parent, bool as_name) {
  if (wide_strings_) {
    TJSONWideText wide = reader_->ReadWideString(as_name, /*unescape=*/true);
    return MakeSized<TCRJSONWideString>(wide.Size, parent, std::move(wide.Text));
  }
  const std::string text = reader_->ReadAnsiString(as_name, /*unescape=*/true);
  auto node = NewText<TCRJSONAnsiString>(parent, text);
  node->SetSize(static_cast<int32_t>(text.size()));
  return node;
}

TCRJSONValuePtr TJSONDeserializer::ReadNumber(TCRJSONValue* parent) {
  TJSONNumberText number = reader_->ReadNumber();
  return NewNumber(parent, number.Text, number.Kind);
}

TCRJSONValuePtr TJSONDeserializer::ReadTimestamp(TCRJSONValue* parent) {
  auto stamp = Begin<TCRJSONTimestamp>(parent);
  stamp->SetSize(sizeof(int64_t));
  stamp->SetTime(New<TCRJSONInt32>(stamp.get(), AfterColon(kInvalidTimeStamp).ReadTimestampTime()));
  CheckJSON(reader_->ReadComma(), kInvalidTimeStamp);
  stamp->SetIncrement(New<TCRJSONInt32>(stamp.get(), reader_->ReadTimestampIncrement()));
  return End(std::move(stamp));
}

TCRJSONValuePtr TJSONDeserializer::ReadDBPointer(TCRJSONValue* parent) {
  auto pointer = Begin<TCRJSONDBPointer>(parent);
  CheckJSON(reader_->ReadColon(), kInvalidDBPointer);
  pointer->SetRef(ReadString(pointer.get(), /*as_name=*/false));
  CheckJSON(reader_->ReadComma(), kInvalidDBPointer);
  pointer->SetId(
      MakeSized<TCRJSONObjectId>(kObjectIdSize, pointer.get(), reader_->ReadDBPointerId()));
  return End(std::move(pointer));
}

std::unique_ptr<TCRJSONRegex> TJSONDeserializer::ReadRegex(TCRJSONValue* parent) {
  auto regex = Begin<TCRJSONRegex>(parent);
  CheckJSON(reader_->ReadColon(), kInvalidRegex);
  regex->SetPattern(ReadString(regex.get(), /*as_name=*/true));
  CheckJSON(reader_->ReadComma(), kInvalidRegex);
  reader_->ReadRegexOptionsName();
  regex->SetOptions(ReadString(regex.get(), /*as_name=*/true));
  reader_->ReadRegexEnd();
  return End(std::move(regex));
}

TCRJSONValuePtr TJSONDeserializer::ReadBinary(TCRJSONValue* parent) {
  TJSONBinaryData data = AfterColon(kInvalidBinary).ReadBinary();
  auto binary = New<TCRJSONBinary>(parent);
  binary->SetSubtype(New<TCRJSONInt32>(binary.get(), data.Subtype));
  binary->SetData(New<TCRJSONBytes>(binary.get(), std::move(data.Bytes)));
  return binary;
}

TCRJSONValuePtr TJSONDeserializer::ReadCode(TCRJSONTag tag, TCRJSONValue* parent) {
  if (tag == jtJavaScopeCode) reader_->ReadCodeWithScopeSize();
  const TJSONCodeText text = reader_->ReadJavaScript();

  std::unique_ptr<TCRJSONJavaCode> code;
  if (tag == jtJavaScopeCode || text.HasScope) {
    auto scoped = New<TCRJSONJavaScopeCode>(parent);
    reader_->ReadScopeBegin();
    scoped->SetScope(ReadObject(scoped.get()));
    reader_->ReadJavaScriptEnd();
    code = std::move(scoped);
  } else {
    code = New<TCRJSONJavaCode>(parent);
  }
  code->SetCode(CreateJSONString(code.get(), text.Code, wide_strings_));
  code->Code()->SetSize(static_cast<int32_t>(text.Code.size()));
  return code;
}

}  // namespace xelvantis
