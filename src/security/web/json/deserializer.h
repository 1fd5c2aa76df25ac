#pragma once

#include <vector>

#include "security/web/json/reader.h"
#include "security/web/json/tree/arena.h"
#include "security/web/json/tree/composites.h"

namespace xelvantis {

// Builds a tree from JSON text or BSON. Each call returns the root, or null for empty input, and
// does not look at what follows the root. Bad input throws JSONException and leaves no tree.
//
// `owner` becomes the Owner of the nodes; `wide_strings` makes every string a TCRJSONWideString.
class TJSONDeserializer {
 public:
  virtual ~TJSONDeserializer() = default;

  TCRJSONValuePtr FromText(std::string_view text, void* owner = nullptr, bool wide_strings = false);
  TCRJSONValuePtr FromStream(TStream& stream, void* owner = nullptr, bool wide_strings = false);
  TCRJSONValuePtr FromBinaryStream(TStream& stream, void* owner = nullptr,
                                   bool wide_strings = false);

  // Reads the next value of a reader that the caller has begun, and borrows it for this call only.
  TCRJSONValuePtr FromReader(TCustomJSONReader& reader, void* owner = nullptr,
                             bool wide_strings = false);

 protected:
  // The class for FromText and FromStream.
  virtual TJSONReaderClass GetReaderClass() const;
  virtual std::unique_ptr<TCRJSONPair> ReadPair(TCRJSONObject& object, TCRJSONTag tag);
  virtual std::unique_ptr<TCRJSONRegex> ReadRegex(TCRJSONValue* parent);

  TCustomJSONReader& Reader() const { return *reader_; }
  // Null for a tag that begins no value.
  TCRJSONValuePtr ReadValue(TCRJSONTag tag, TCRJSONValue* parent);
  TCRJSONStringPtr ReadString(TCRJSONValue* parent, bool as_name);

 private:
  friend class TJSONStrictParser;
  friend class TBSONMemoryParser;

  TJSONStreamReader& EnsureReader(TJSONReaderClass reader_class);
  TCRJSONValuePtr Deserialize(void* owner, bool wide_strings);
  TCRJSONValuePtr Build(TCustomJSONReader& reader, void* owner, bool wide_strings, bool strict);

  // A node in the arena of the call in progress.
  template <class Node, class... Arguments>
  std::unique_ptr<Node> New(Arguments&&... arguments) const;
  template <class Node, class... Arguments>
  std::unique_ptr<Node> MakeSized(size_t size, Arguments&&... arguments) const;
  // A node of a string kind that holds `text`, beside it where it can.
  template <class Node, class... Arguments>
  std::unique_ptr<Node> NewText(TCRJSONValue* parent, std::string_view text,
                                Arguments&&... arguments) const;
  // A number of that text and kind, held as digits where it can be.
  std::unique_ptr<TCRJSONNumber> NewNumber(TCRJSONValue* parent, std::string_view text,
                                           TCRJSONTag kind) const;
  std::unique_ptr<TCRJSONNumber> NewNumber(TCRJSONValue* parent, TJSONDigits digits,
                                           TCRJSONTag kind) const;
  // A pair with a narrow name, beside it where it can, that begins at `start` of `stream`.
  std::unique_ptr<TCRJSONPair> NewPair(TCRJSONObject& object, std::string_view name,
                                       TStream* stream, int64_t start) const;
  // A node that records where it began.
  template <class Node>
  std::unique_ptr<Node> Begin(TCRJSONValue* parent) const;
  template <class Node>
  std::unique_ptr<Node> End(std::unique_ptr<Node> node) const;
  // The reader, once it has read the colon of an extended form.
  TCustomJSONReader& AfterColon(const char* message) const;

  // Holds the node back for its list, which takes the pending nodes from where it began at its
  // end.
  template <class List, class Node>
  void TakeOrAdd(List& list, std::unique_ptr<Node> node);
  std::unique_ptr<TCRJSONObject> ReadObject(TCRJSONValue* parent);
  TCRJSONValuePtr ReadArray(TCRJSONValue* parent);
  TCRJSONValuePtr ReadNumber(TCRJSONValue* parent);
  TCRJSONValuePtr ReadExtendedValue(TCRJSONTag tag, TCRJSONValue* parent);
  TCRJSONValuePtr ReadTimestamp(TCRJSONValue* parent);
  TCRJSONValuePtr ReadDBPointer(TCRJSONValue* parent);
  TCRJSONValuePtr ReadBinary(TCRJSONValue* parent);
  TCRJSONValuePtr ReadCode(TCRJSONTag tag, TCRJSONValue* parent);

  TJSONReaderClass own_reader_class_ = nullptr;
  std::unique_ptr<TJSONStreamReader> own_reader_;

  // The state of the call in progress.
  TCustomJSONReader* reader_ = nullptr;
  TJSONNodeArena* arena_ = nullptr;
  void* owner_ = nullptr;
  bool wide_strings_ = false;
  size_t level_ = 0;
  // The members and elements read so far of the objects and arrays that are open.
  std::vector<TCRJSONValuePtr> pending_;
};

}  // namespace xelvantis
