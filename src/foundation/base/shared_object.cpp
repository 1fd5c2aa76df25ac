#include "foundation/base/shared_object.h"

#include <functional>
#include <memory>

#include "foundation/base/messages.h"
#include "runtime/errors/class_name.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

class TSharedObjectData : public TCustomVariantData {
 public:
  explicit TSharedObjectData(TSharedObject* object) : Object(object) {}

  TVarType VarType() const override { return varObject; }

  // By identity.
  int Compare(const TCustomVariantData& other) const override {
    const auto* that = dynamic_cast<const TSharedObjectData*>(&other);
    if (!that) return TCustomVariantData::Compare(other);
    const std::less<> before;
    return before(that->Object.Get(), Object.Get()) - before(Object.Get(), that->Object.Get());
  }

  const Ref<TSharedObject> Object;
};

}  // namespace

void TSharedObject::Release() {
  if (ref_count_ > 1) {
    --ref_count_;
    return;
  }
  if (ref_count_ < 1)
    RaiseAssertionFailed(Format(kReleasedTooOften, ClassName(typeid(*this)), ref_count_));
  delete this;
}

Variant TSharedObject::ToVariant() { return Variant(std::make_shared<TSharedObjectData>(this)); }

TSharedObject* TSharedObject::FromVariant(const Variant& value) {
  if (value.IsEmptyOrNull()) return nullptr;
  Require(value.VarType() == varObject);
  const auto* data = dynamic_cast<const TSharedObjectData*>(value.Custom());
  if (!data) throw Exception(kInvalidSharedObject);
  return data->Object.Get();
}

}  // namespace xelvantis
