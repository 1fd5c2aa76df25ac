#include "security/web/json/tree/value.h"

#include <limits>
#include <unordered_map>

#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"
#include "runtime/threads/immortal.h"
#include "security/web/json/serializer.h"
#include "security/web/json/tree/arena.h"
#include "security/web/json/tree/containers.h"

namespace xelvantis {

void TCRJSONValue::operator delete(TCRJSONValue* node, std::destroying_delete_t) {
  const uint8_t block_shift = node->block_shift_;
  void* place = dynamic_cast<void*>(node);
  node->~TCRJSONValue();
  if (block_shift == 0) {
    ::operator delete(place);
  } else {
    TJSONNodeArena::Release(place, block_shift);
  }
}

namespace {

// The paths that were set on nodes, the owners that are not null and the ranges that do not fit a
// node, which any thread's trees may hold.
struct TSetPaths {
  std::unordered_map<const TCRJSONValue*, std::string> Paths;
  std::unordered_map<const TCRJSONValue*, void*> Owners;
  std::unordered_map<const TCRJSONValue*, TJSONSourceRange::TRange> Ranges;
  // The name and the value of each pair whose block does not hold them.
  std::unordered_map<const TCRJSONValue*, std::pair<uintptr_t, TCRJSONValue*>> Links;
};

// The table, held for one look or change. The lock is the one that a fork waits for, so a child
// forked while another thread was changing the table finds it whole and the lock free, and its
// trees keep what was set on them before the fork. A change takes no other lock.
class TSetPathsHeld {
 public:
  TSetPaths* operator->() const { return &Immortal<TSetPaths>(); }

 private:
  const TFirstUseLock lock_;
};

std::string SetPathOf(const TCRJSONValue* node) {
  const TSetPathsHeld paths;
  return paths->Paths.at(node);
}

}  // namespace

void TCRJSONValue::DropSetPath() {
  const TSetPathsHeld paths;
  paths->Paths.erase(this);
  has_path_ = false;
}

void* TCRJSONValue::StoredOwner() const {
  const TSetPathsHeld paths;
  return paths->Owners.at(this);
}

void TCRJSONValue::SetOwner(void* owner) {
  if (!owner && !has_owner_) return;
  const TSetPathsHeld paths;
  if (owner) {
    paths->Owners.insert_or_assign(this, owner);
  } else {
    paths->Owners.erase(this);
  }
  has_owner_ = owner != nullptr;
}

std::string TCRJSONValue::Path() const {
  if (has_path_) return SetPathOf(this);
  return parent_ ? parent_->PathOf(*this).value_or("") : "";
}

void TCRJSONValue::SetPath(std::string_view path) {
  ForgetPath();
  if (path == Path()) return;
  const TSetPathsHeld paths;
  paths->Paths.insert_or_assign(this, std::string(path));
  has_path_ = true;
}

TStream* TJSONSourceRange::BlockStream() const {
  return block_shift_ == 0 ? nullptr : TJSONNodeArena::SourceOf(this, block_shift_);
}

TJSONSourceRange::TRange TJSONSourceRange::Range() const {
  if (!has_range_) [[likely]] {
    return {BlockStream(), start_, end_};
  }
  const TSetPathsHeld paths;
  return paths->Ranges.at(this);
}

void TJSONSourceRange::SetRange(const TRange& range) {
  if (!has_range_ && range.SourceStream == BlockStream() && Fits(range.StartPosition) &&
      Fits(range.EndPosition)) {
    start_ = static_cast<uint32_t>(range.StartPosition);
    end_ = static_cast<uint32_t>(range.EndPosition);
    return;
  }
  const TSetPathsHeld paths;
  paths->Ranges.insert_or_assign(this, range);
  has_range_ = true;
}

void TJSONSourceRange::DropRange() {
  const TSetPathsHeld paths;
  paths->Ranges.erase(this);
  has_range_ = false;
}

TStream* TJSONSourceRange::SourceStream() const { return Range().SourceStream; }
int64_t TJSONSourceRange::StartPosition() const { return Range().StartPosition; }
int64_t TJSONSourceRange::EndPosition() const { return Range().EndPosition; }

void TJSONSourceRange::SetSourceStream(TStream* stream) {
  if (!has_range_ && stream == BlockStream()) return;
  TRange range = Range();
  range.SourceStream = stream;
  SetRange(range);
}

void TJSONSourceRange::SetStartApart(int64_t position) {
  TRange range = Range();
  range.StartPosition = position;
  SetRange(range);
}

void TJSONSourceRange::SetEndApart(int64_t position) {
  TRange range = Range();
  range.EndPosition = position;
  SetRange(range);
}

TCRJSONPair::TLinks TCRJSONPair::LinksApart() const {
  const TSetPathsHeld paths;
  const auto& [name, value] = paths->Links.at(this);
  return {name, value};
}

void TCRJSONPair::SetLinksApart(const TLinks& links) const {
  const TSetPathsHeld paths;
  paths->Links.insert_or_assign(this, std::pair(links.Name, links.Value));
}

void TCRJSONPair::DropLinksApart() const {
  const TSetPathsHeld paths;
  paths->Links.erase(this);
}

std::string TCRJSONValue::AsString() const { return TJSONSerializer::TextOf(this); }

void* TCRJSONValue::GetValuePtr() { throw Exception(json_messages::kCannotAccessValuePtr); }

TCRJSONValuePtr TCRJSONValue::Clone(TCRJSONValue* parent, void* owner) const {
  TCRJSONValuePtr clone = CloneNode(this, parent, owner);
  clone->SetPath(Path());
  return clone;
}

TCRJSONValuePtr TCRJSONValue::CloneNode(const TCRJSONValue* node, TCRJSONValue* parent,
                                        void* owner) {
  TCRJSONValuePtr clone = Present(node).CreateCopy(parent, owner);
  clone->PutSize(node->size_);
  clone->SetOwner(owner);
  return clone;
}

void TCRJSONValue::Assign(const TCRJSONValue& source) {
  AssignChild(this, &source);
  SetPath(source.Path());
}

void TCRJSONValue::AssignChild(TCRJSONValue* child, const TCRJSONValue* source) {
  Present(child).AssignPayload(Present(source));
  // A string's size follows its new text, whose width may differ from the source's.
  if (child->tag_ != jtString) child->PutSize(source->size_);
}

void TCRJSONValue::AssignPayload(const TCRJSONValue& source) {
  const bool extends_this = tag_ == jtJavaCode && source.tag_ == jtJavaScopeCode;
  if (source.tag_ != tag_ && !extends_this) throw EInvalidCast(json_messages::kInvalidCast);
  const std::vector<TSubValue> own = SubValues();
  const std::vector<TSubValue> theirs = source.SubValues();
  for (size_t i = 0; i < own.size(); ++i) AssignChild(own[i].Value, theirs[i].Value);
}

std::optional<std::string> TCRJSONValue::PathOf(const TCRJSONValue& child) const {
  for (const TSubValue& sub : SubValues()) {
    if (sub.Value == &child) return JoinPath(Path(), sub.Name);
  }
  return std::nullopt;
}

TCRJSONValue* TCRJSONValue::FindBelow(std::string& path, std::string_view wanted) const {
  for (const TSubValue& sub : SubValues()) {
    if (!sub.Value) continue;
    if (TCRJSONValue* found = FindFrom(*sub.Value, path, sub.Name, wanted)) return found;
  }
  return nullptr;
}

TCRJSONValue* TCRJSONValue::FindFrom(TCRJSONValue& child, std::string& parent_path,
                                     std::string_view name, std::string_view wanted) {
  const size_t parent_length = parent_path.size();
  parent_path = JoinPath(std::move(parent_path), name);
  std::string own_path = child.has_path_ ? SetPathOf(&child) : "";
  std::string& path = child.has_path_ ? own_path : parent_path;
  TCRJSONValue* found = SameText(path, wanted) ? &child : child.FindBelow(path, wanted);
  parent_path.resize(parent_length);
  return found;
}

std::string TCRJSONValue::JoinPath(std::string path, std::string_view name) {
  if (!path.empty()) path += '.';
  path += name;
  return path;
}

}  // namespace xelvantis
