#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/exception.h"
#include "security/web/json/checks.h"
#include "security/web/json/tag.h"

namespace xelvantis {

class TCRJSONValue;
class TStream;

XELVANTIS_EXCEPTION(EInvalidCast, Exception);  // A node of another class than the one needed.

using TCRJSONValuePtr = std::unique_ptr<TCRJSONValue>;

// A node of a JSON or BSON document. It owns its children; a tree serves one thread at a time.
class TCRJSONValue {
 public:
  TCRJSONValue(const TCRJSONValue&) = delete;
  TCRJSONValue& operator=(const TCRJSONValue&) = delete;
  virtual ~TCRJSONValue() {
    ForgetPath();
    ForgetOwner();
  }

  // Destroys the node and gives its memory back to the heap or to the arena that placed it.
  void operator delete(TCRJSONValue* node, std::destroying_delete_t);

  TCRJSONTag Tag() const { return tag_; }
  TCRJSONValue* Parent() const { return parent_; }

  // The payload's size in bytes. TJSONBinaryWriter::CalcSize renews it for documents and arrays.
  int32_t Size() const { return size_; }
  virtual void SetSize(int32_t size) { PutSize(size); }

  // The dotted path, such as "lines.2.price". It follows from the parent's unless one was set since
  // the node was linked.
  std::string Path() const;
  void SetPath(std::string_view path);

  // The JSON text; for strings, numbers and decimals the plain text.
  virtual std::string AsString() const;

  // The raw payload of a scalar, null when there is none. Throws Exception for composite kinds.
  virtual void* GetValuePtr();

  // A deep copy, with the same path, that is not yet linked into `parent`.
  TCRJSONValuePtr Clone(TCRJSONValue* parent = nullptr, void* owner = nullptr) const;

  // Copies values into the existing structure: pairs by name, elements by index. A node of another
  // class throws EInvalidCast, which may leave this one partly assigned.
  void Assign(const TCRJSONValue& source);

  // Compares kinds and names in order, but not the values of scalars.
  virtual bool IsEqual(const TCRJSONValue& other) const { return tag_ == other.tag_; }

  // This node as one of class T. Throws EInvalidCast.
  template <class T>
  const T& As() const {
    const auto* node = dynamic_cast<const T*>(this);
    if (!node) throw EInvalidCast(json_messages::kInvalidCast);
    return *node;
  }
  template <class T>
  T& As() {
    return const_cast<T&>(static_cast<const TCRJSONValue*>(this)->As<T>());
  }

  // The caller's own pointer. A node starts with its parent's; a later change of either leaves the
  // other's as it was.
  void* Owner() const { return has_owner_ ? StoredOwner() : nullptr; }
  void SetOwner(void* owner);

 protected:
  // A fixed part of a composite value, with its name in paths.
  struct TSubValue {
    std::string_view Name;
    TCRJSONValue* Value;
  };

  TCRJSONValue(TCRJSONTag tag, TCRJSONValue* parent, int32_t size = 0)
      : parent_(parent), size_(size), tag_(tag) {
    if (parent && parent->has_owner_) [[unlikely]] {
      SetOwner(parent->StoredOwner());
    }
  }

  // A node of the same class with copies of the payload and the children.
  virtual TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const = 0;
  // Unless overridden, assigns sub-value from sub-value.
  virtual void AssignPayload(const TCRJSONValue& source);
  virtual std::vector<TSubValue> SubValues() const { return {}; }
  // Nothing unless `child` is linked here.
  virtual std::optional<std::string> PathOf(const TCRJSONValue& child) const;
  // Searches the children. `path` is this node's, and is the same again on return.
  virtual TCRJSONValue* FindBelow(std::string& path, std::string_view wanted) const;

  // Makes this node the parent of `child`, which may be null.
  template <class T>
  std::unique_ptr<T> Adopt(std::unique_ptr<T> child) {
    if (TCRJSONValue* node = child.get()) {
      node->parent_ = this;
      node->ForgetPath();
    }
    return child;
  }

  // The steps of Clone, Assign and the search for a child, which must be present.
  template <class T>
  static std::unique_ptr<T> CloneChild(const T* child, TCRJSONValue* parent, void* owner) {
    return std::unique_ptr<T>(static_cast<T*>(CloneNode(child, parent, owner).release()));
  }
  static void AssignChild(TCRJSONValue* child, const TCRJSONValue* source);
  static TCRJSONValue* FindFrom(TCRJSONValue& child, std::string& parent_path,
                                std::string_view name, std::string_view wanted);

  static std::string JoinPath(std::string path, std::string_view name);

 private:
  static TCRJSONValuePtr CloneNode(const TCRJSONValue* node, TCRJSONValue* parent, void* owner);

  friend class TJSONNodeArena;
  friend class TCRJSONString;
  friend class TCRJSONAnsiString;
  friend class TCRJSONPair;

  // How an 8-bit string's text length follows from its size, which nearly always holds it or it
  // and a terminator.
  enum TTextLength : uint8_t {
    tlNoText,    // not an 8-bit string
    tlSize,      // the size
    tlSizeLess,  // the size less one
    tlStored,    // in the 4 bytes before the text, which is on the heap
  };

  // Every change of the size goes through here, so that a string keeps its text's length.
  void PutSize(int32_t size) {
    if (text_length_ != tlNoText) [[unlikely]] {
      KeepTextLength(size);
    }
    size_ = size;
  }
  void KeepTextLength(int32_t size);
  friend class TJSONSourceRange;

  // A path that was set is kept apart, since nearly every node has none.
  void ForgetPath() {
    if (has_path_) [[unlikely]] {
      DropSetPath();
    }
  }
  void DropSetPath();

  // So is an owner, since nearly every tree has none.
  void ForgetOwner() {
    if (has_owner_) [[unlikely]] {
      SetOwner(nullptr);
    }
  }
  void* StoredOwner() const;

  TCRJSONValue* parent_;
  int32_t size_;
  TCRJSONTag tag_;
  uint8_t block_shift_ = 0;       // of the arena's block that holds the node; 0 on the heap
  bool has_path_ : 1 = false;     // a path was set, which the table of set paths holds
  bool has_owner_ : 1 = false;    // the owner is not null, and the table of owners holds it
  bool has_range_ : 1 = false;    // the table of ranges holds where it was found
  bool wide_ : 1 = false;         // a string of UTF-16 text
  bool placed_text_ : 1 = false;  // an 8-bit string whose text its arena placed beside it
  TTextLength text_length_ : 2 = tlNoText;
  bool digits_ : 1 = false;  // an 8-bit string whose text is a number held as its digits' value
};

static_assert(sizeof(TCRJSONValue) == 3 * sizeof(void*));

// A node that records where the deserializer found it: an object, an array, a pair, a regex, a
// timestamp or a DB pointer. Most are read from a stream of less than 4 GB into an arena made for
// that stream, so the stream is the arena block's and the places are held in 32 bits; a node whose
// range is otherwise keeps it in a table apart.
class TJSONSourceRange : public TCRJSONValue {
 public:
  ~TJSONSourceRange() override {
    if (has_range_) [[unlikely]] {
      DropRange();
    }
  }

  // A node that an arena placed starts with the stream that the arena was made for.
  TStream* SourceStream() const;  // may be gone by now
  int64_t StartPosition() const;
  int64_t EndPosition() const;
  void SetSourceStream(TStream* stream);
  void SetStartPosition(int64_t position) {
    if (!has_range_ && Fits(position)) [[likely]] {
      start_ = static_cast<uint32_t>(position);
    } else {
      SetStartApart(position);
    }
  }
  void SetEndPosition(int64_t position) {
    if (!has_range_ && Fits(position)) [[likely]] {
      end_ = static_cast<uint32_t>(position);
    } else {
      SetEndApart(position);
    }
  }

  struct TRange {
    TStream* SourceStream;
    int64_t StartPosition;
    int64_t EndPosition;
  };

 protected:
  using TCRJSONValue::TCRJSONValue;

 private:
  static bool Fits(int64_t position) {
    return position >= 0 && position <= int64_t{std::numeric_limits<uint32_t>::max()};
  }

  TRange Range() const;
  void SetRange(const TRange& range);
  void SetStartApart(int64_t position);
  void SetEndApart(int64_t position);
  // The stream of the arena block that holds the node; none on the heap.
  TStream* BlockStream() const;
  void DropRange();

 protected:
  // A byte for a descendant's use, which takes what would otherwise be padding at the end of
  // TCRJSONValue (it is declared before the places so that it goes there).
  mutable uint8_t spare_ = 0;

 private:
  uint32_t start_ = 0;
  uint32_t end_ = 0;
};

// A child that the operation in hand cannot do without. Throws JSONException for null.
template <class T>
T& Present(T* child) {
  CheckJSON(child != nullptr, json_messages::kInvalidValue);
  return *child;
}

}  // namespace xelvantis
