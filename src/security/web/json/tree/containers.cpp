/*
 * Stores, searches, compares and copies the members of objects and the elements of arrays. A pair
 * packs its name and value into link_, and changes made here reach it through PutName or SetLinks,
 * which pick between a TLinks on the heap, offsets in the arena block and the table apart. Objects
 * and arrays own their children through node lists and adopt a child before adding it. Copies
 * recurse through CloneChild, and searches recurse through FindFrom with one path buffer shared by
 * all levels.
 */
#include "security/web/json/tree/containers.h"

#include <cstring>
#include <tuple>

#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Order counts, so {a:1, b:2} and {b:2, a:1} differ. Passing both ends makes lists of different
// lengths unequal instead of reading past the shorter one.
template <class T>
bool AllEqual(const TCRJSONNodeList<T>& a, const TCRJSONNodeList<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x->IsEqual(*y); });
}

// The empty name is a name too, and needs no copy. Its address has room for a pair's bits.
char* EmptyName() {
  alignas(8) static char empty[] = "";
  return empty;
}

}  // namespace

TCRJSONPair::TCRJSONPair(TCRJSONValue* parent, std::string_view name, bool name_is_wide)
    : TJSONSourceRange(jtPair, parent) {
  if (name_is_wide) {
    SetName(CreateJSONString(this, name, /*wide=*/true));
  } else {
    // The node size counts the terminator: "ab" asks for 3.
    SetNameText(name, static_cast<int32_t>(name.size() + 1));
  }
}

TCRJSONPair::~TCRJSONPair() {
  DropName();
  // This local owner deletes the value only when the destructor returns, after the links are freed
  // and link_ is 0. It must be read before the links are dropped.
  const TCRJSONValuePtr value(Links().Value);
  if (block_shift_ == 0) {
    delete reinterpret_cast<TLinks*>(link_);
  } else if (link_ == kApart) {
    DropLinksApart();
  }
  link_ = 0;
}

void TCRJSONPair::SetName(TCRJSONStringPtr name) {
  DropName();
  if (!name) return;
  TCRJSONStringPtr adopted = Adopt(std::move(name));
  // The node stays owned by adopted until PutName has stored its address, so it is freed if
  // storing throws.
  PutName(reinterpret_cast<uintptr_t>(adopted.get()) | nNode);
  std::ignore = adopted.release();
}

void TCRJSONPair::ReplaceValue(TCRJSONValuePtr value) {
  TCRJSONValuePtr adopted = Adopt(std::move(value));
  TLinks links = Links();
  TCRJSONValuePtr old(links.Value);
  links.Value = adopted.get();
  // Until the links are stored, both values have a local owner. On success the old value is
  // deleted on return; on a throw the new one is.
  try {
    SetLinks(links);
  } catch (...) {
    std::ignore = old.release();  // still the pair's
    throw;
  }
  std::ignore = adopted.release();
}

void TCRJSONPair::SetLinks(const TLinks& links) const {
  if (block_shift_ == 0) {
    if (link_ == 0) {
      // A pair with neither name nor value needs no allocation.
      if (links.Name == 0 && !links.Value) return;
      link_ = reinterpret_cast<uintptr_t>(new TLinks);
    }
    *reinterpret_cast<TLinks*>(link_) = links;
    return;
  }
  if (const auto in_block = LinkInBlock(links)) {
    // Links that fit the block again, say after a heap name was dropped, leave the table.
    if (link_ == kApart) DropLinksApart();
    link_ = *in_block;
    return;
  }
  // The table is filled before link_ is marked, so a throw here keeps link_ as it was.
  SetLinksApart(links);
  link_ = kApart;
}

// Both links must fit, as there is no mixed form. A shared name (kind 4) at offset 0x140 and a
// value at 0x200 give 0x144 in the low half and 0x200 in the high half. The result cannot equal
// kApart, whose low bits would be kind 7.
std::optional<uint64_t> TCRJSONPair::LinkInBlock(const TLinks& links) const {
  const auto self = reinterpret_cast<uintptr_t>(this);
  const auto offset = [this](uintptr_t at) { return OffsetInBlock(at); };
  uint64_t name = 0;
  const uintptr_t kind = links.Name & kKindBits;
  const uintptr_t address = links.Name & ~kKindBits;
  if (kind == nBeside) {
    if (address != self + sizeof(TCRJSONPair)) return std::nullopt;
    name = nBeside;
  } else if (kind == nNode || kind == nShared) {
    const auto at = offset(address);
    if (!at) return std::nullopt;
    name = *at | kind;
  } else if (kind != nNone) {
    return std::nullopt;  // text on the heap
  }
  uint64_t value = 0;
  if (links.Value) {
    const auto at = offset(reinterpret_cast<uintptr_t>(links.Value));
    if (!at) return std::nullopt;
    value = *at;
  }
  return name | value << 32;
}

void TCRJSONPair::SetNameText(std::string_view text, int32_t size) {
  // "abc" stays plain with a size of 3 or 4; with a size of 10 it becomes a node.
  if (!FitsPlain(text.size(), size)) {
    // A node holds what plain text cannot.
    TCRJSONStringPtr node = CreateJSONString(this, text, /*wide=*/false);
    node->SetSize(size);
    SetName(std::move(node));
    return;
  }
  char* copy = EmptyName();
  if (!text.empty()) {
    copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
  }
  // The old name goes only after the copy is made, since text may be a view of that very name.
  DropName();
  SetPlain(copy, nHeap, text.size(), size);
}

// Frees the name by its kind. Text beside the pair needs no freeing of its own, and the static
// empty name must not reach delete[].
void TCRJSONPair::DropName() const {
  const uintptr_t name = Links().Name;
  const uintptr_t address = name & ~kKindBits;
  switch (static_cast<TNameKind>(name & kKindBits)) {
    case nNode: delete reinterpret_cast<TCRJSONString*>(address); break;
    case nHeap: {
      char* text = reinterpret_cast<char*>(address);
      if (text != EmptyName()) delete[] text;
      break;
    }
    case nShared: TJSONNodeArena::Release(reinterpret_cast<char*>(address), block_shift_); break;
    default: break;
  }
  if (name != 0) PutName(0);
  spare_ = 0;
}

// Although const, the first call on a plain name replaces it with a node, so a view from PlainName
// must not be used afterwards. The text and PlainSize are read before DropName, which frees the
// one and clears the other.
TCRJSONString* TCRJSONPair::Name() const {
  if (const auto plain = PlainName()) {
    TCRJSONStringPtr node =
        CreateJSONString(const_cast<TCRJSONPair*>(this), *plain, /*wide=*/false);
    node->SetSize(PlainSize());
    DropName();
    PutName(reinterpret_cast<uintptr_t>(node.get()) | nNode);
    std::ignore = node.release();
  }
  return Kind() == nNode ? Node() : nullptr;
}

std::string TCRJSONPair::NameText() const {
  const auto plain = PlainName();
  return plain ? std::string(*plain) : Present(Name()).Value();
}

bool TCRJSONPair::IsEqual(const TCRJSONValue& other) const {
  if (!TCRJSONValue::IsEqual(other)) return false;
  const auto& pair = other.As<TCRJSONPair>();
  // This pair's name alone picks the comparison. A wide one is compared as wide text, which turns
  // a plain name of the other pair into a node.
  const bool same_name = HasWideName()
                             ? Name()->GetAsWideString() == Present(pair.Name()).GetAsWideString()
                             : NameText() == pair.NameText();
  return same_name && Present(Value()).IsEqual(Present(pair.Value()));
}

TCRJSONValuePtr TCRJSONPair::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONPair>(parent);
  if (const auto plain = PlainName()) {
    copy->SetNameText(*plain, PlainSize());
  } else {
    copy->SetName(CloneChild(Name(), copy.get(), owner));
  }
  copy->SetValue(CloneChild(Value(), copy.get(), owner));
  return copy;
}

// Assigns into the existing name and value nodes and keeps them in place. Calling Name turns plain
// names on both sides into nodes.
void TCRJSONPair::AssignPayload(const TCRJSONValue& source) {
  const auto& pair = source.As<TCRJSONPair>();
  AssignChild(Name(), pair.Name());
  AssignChild(Value(), pair.Value());
}

std::optional<std::string> TCRJSONPair::PathOf(const TCRJSONValue& child) const {
  // The child is matched by address, so the name node gets no path.
  if (&child != Value() || !HasName() || !Parent()) return std::nullopt;
  return JoinPath(Parent()->Path(), NameText());
}

TCRJSONPair& TCRJSONObject::AddPair(std::unique_ptr<TCRJSONPair> pair) {
  CheckJSON(pair && pair->HasName() && pair->Value(), json_messages::kInvalidValue);
  return Pairs.Add(Adopt(std::move(pair)));
}

TCRJSONPair& TCRJSONObject::AddPair(std::string_view name, TCRJSONValuePtr value) {
  auto pair = std::make_unique<TCRJSONPair>(this, name);
  pair->SetValue(std::move(value));
  return AddPair(std::move(pair));
}

TCRJSONPair* TCRJSONObject::FindPair(std::string_view name) const {
  for (const auto& pair : Pairs) {
    if (SameText(pair->NameText(), name)) return pair.get();
  }
  return nullptr;
}

TCRJSONValue* TCRJSONObject::FindValue(std::string_view path) const {
  std::string own_path = Path();
  return FindBelow(own_path, path);
}

// A pair's own name is tried first, then everything below its value, then the next pair. In
// {a:{b:1}, b:2} a search for b finds 1.
TCRJSONValue* TCRJSONObject::FindBelow(std::string& path, std::string_view wanted) const {
  for (const auto& pair : Pairs) {
    // Pairs is public, so a pair may be here without having passed the check in AddPair.
    if (!pair->Value()) continue;
    const std::string name = pair->NameText();
    if (SameText(name, wanted)) return pair->Value();
    if (TCRJSONValue* found = FindFrom(*pair->Value(), path, name, wanted)) return found;
  }
  return nullptr;
}

bool TCRJSONObject::IsEqual(const TCRJSONValue& other) const {
  return TCRJSONValue::IsEqual(other) && AllEqual(Pairs, other.As<TCRJSONObject>().Pairs);
}

TCRJSONValuePtr TCRJSONObject::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONObject>(parent);
  for (const auto& pair : Pairs) copy->AddPair(CloneChild(pair.get(), copy.get(), owner));
  return copy;
}

// Updates only members that both objects have: {a:1, b:2} assigned from {b:5, c:6} becomes {a:1,
// b:5}. Repeated names here all take the first match in the source.
void TCRJSONObject::AssignPayload(const TCRJSONValue& source) {
  const auto& object = source.As<TCRJSONObject>();
  for (const auto& pair : Pairs) {
    if (const TCRJSONPair* match = object.FindPair(pair->NameText()))
      AssignChild(pair.get(), match);
  }
}

int TCRJSONArray::AddElement(TCRJSONValuePtr value) {
  CheckJSON(value != nullptr, json_messages::kInvalidValue);
  Elements.Add(Adopt(std::move(value)));
  return Elements.Count() - 1;
}

bool TCRJSONArray::IsEqual(const TCRJSONValue& other) const {
  return TCRJSONValue::IsEqual(other) && AllEqual(Elements, other.As<TCRJSONArray>().Elements);
}

TCRJSONValuePtr TCRJSONArray::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONArray>(parent);
  for (const auto& element : Elements)
    copy->AddElement(CloneChild(element.get(), copy.get(), owner));
  return copy;
}

void TCRJSONArray::AssignPayload(const TCRJSONValue& source) {
  const TCRJSONElements& theirs = source.As<TCRJSONArray>().Elements;
  // The length stays as it is: [1, 2, 3] assigned from [7, 8] becomes [7, 8, 3].
  for (int i = 0; i < std::min(Elements.Count(), theirs.Count()); ++i) {
    AssignChild(&Elements[i], &theirs[i]);
  }
}

std::optional<std::string> TCRJSONArray::PathOf(const TCRJSONValue& child) const {
  // The index is looked up by address at each call, so a path changes once an earlier element is
  // removed.
  const int index = Elements.IndexOf(&child);
  if (index < 0) return std::nullopt;
  return JoinPath(Path(), std::to_string(index));
}

TCRJSONValue* TCRJSONArray::FindBelow(std::string& path, std::string_view wanted) const {
  for (int i = 0; i < Elements.Count(); ++i) {
    if (TCRJSONValue* found = FindFrom(Elements[i], path, std::to_string(i), wanted)) return found;
  }
  return nullptr;
}

}  // namespace xelvantis
