/*
 * Resolves attribute paths such as A[3].N through nested structured types. FindAttributeChain does
 * the walk: TakeStep cuts one step off the path, FindOwnAttribute looks it up in the current type,
 * and the attribute's own type serves the next step. The other lookups build on that walk and
 * differ in returning the chain or its last attribute, and in giving nothing or throwing.
 */
#include "foundation/record/object_type.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Name may view the caller's path, so a step is valid only while that text lives.
struct TPathStep {
  std::string_view Name;
  int Index = -1;
};

// Removes a leading "[index]" or name from `path`. Gives nothing for a bad index.
std::optional<TPathStep> TakeStep(std::string_view& path) {
  // The separator stays in the path for the caller: "A[3].N" gives A and leaves "[3].N".
  if (!path.starts_with('[')) {
    const std::string_view name = path.substr(0, path.find_first_of(".["));
    path.remove_prefix(name.size());
    return TPathStep{name};
  }
  const size_t close = path.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view digits = Trim(path.substr(1, close - 1));
  // An index is looked up as the ELEMENT attribute; the number is only recorded, not compared with
  // the array's Size.
  TPathStep step{kElementAttributeName};
  const auto parsed = std::from_chars(digits.begin(), digits.end(), step.Index);
  // The error code catches "[]" and numbers too big for an int, the end pointer catches leftovers
  // as in "[3x]".
  if (parsed.ec != std::errc() || parsed.ptr != digits.end()) return std::nullopt;
  path.remove_prefix(close + 1);
  return step;
}

}  // namespace

TAttribute::TAttribute() = default;
TAttribute::~TAttribute() = default;

TObjectType* TAttribute::ObjectType() const { return object_type_.Get(); }
void TAttribute::SetObjectType(TObjectType* type) { object_type_ = Ref(type); }

std::string TAttributeChain::AsString() const {
  std::string path;
  for (const TLink& link : Links) {
    if (link.Index != -1) {
      path += Format("[%d]", link.Index);
    } else {
      if (!path.empty()) path += '.';
      path += link.Attribute->GetName();
    }
  }
  return path;
}

TAttribute& TObjectType::AddAttribute(std::unique_ptr<TAttribute> attribute) {
  attribute->AttributeNo = static_cast<uint16_t>(attributes_.size() + 1);
  attribute->OwnerType = this;
  // The list holds pointers, so this reference survives later additions, until ClearAttributes.
  return *attributes_.emplace_back(std::move(attribute));
}

TAttribute& TObjectType::GetAttribute(int index) const {
  CheckListIndex(index, attributes_.size());
  return *attributes_[index];
}

TAttribute* TObjectType::FindOwnAttribute(std::string_view upper_case_name) const {
  for (const auto& attribute : attributes_) {
    if (UnicodeUpperCase(attribute->GetName()) == upper_case_name) return attribute.get();
  }
  return nullptr;
}

std::optional<TAttributeChain> TObjectType::FindAttributeChain(std::string_view name) const {
  // This copy must outlive the loop, because the path and the step names are views into it.
  const std::string upper_case_name = UnicodeUpperCase(name);
  std::string_view path = Trim(upper_case_name);
  TAttributeChain chain;
  for (const TObjectType* type = this; type != nullptr;) {
    const std::optional<TPathStep> step = TakeStep(path);
    TAttribute* attribute = step ? type->FindOwnAttribute(step->Name) : nullptr;
    if (attribute == nullptr) break;
    chain.Links.push_back({attribute, step->Index});
    // Returning before the type is fetched lets the last attribute be a plain value; with path
    // left over, a null type ends the loop without a result.
    if (path.empty()) return chain;

    if (path.starts_with('.')) {
      if (!IsStructuredType(attribute->DataType)) break;
      path.remove_prefix(1);
    }
    path = Trim(path);
    type = attribute->ObjectType();
  }
  return std::nullopt;
}

TAttribute* TObjectType::FindAttribute(std::string_view name) const {
  const auto chain = FindAttributeChain(name);
  return chain ? chain->Last().Attribute : nullptr;
}

TAttributeChain TObjectType::AttributeChainByName(std::string_view name) const {
  auto chain = FindAttributeChain(name);
  if (!chain) RaiseMemDataError(Format(kAttributeNotFound, name));
  return *std::move(chain);
}

TAttribute& TObjectType::AttributeByName(std::string_view name) const {
  // FindAttribute is virtual, so an override also decides what is found here, but not in
  // AttributeChainByName.
  TAttribute* attribute = FindAttribute(name);
  if (attribute == nullptr) RaiseMemDataError(Format(kAttributeNotFound, name));
  return *attribute;
}

TObjectType* TDBObject::ObjectType() const { return object_type_.Get(); }
void TDBObject::SetObjectType(TObjectType* type) { object_type_ = Ref(type); }

}  // namespace xelvantis
