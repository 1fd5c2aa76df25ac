/*
 * Tests the reference count of shared objects and their passage through variants. A raw AddRef, a
 * Ref and a variant each hold one count, and the object is destroyed when the last of them lets
 * go.
 */
#include "foundation/base/shared_object.h"

#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

class TWatched : public TSharedObject {
 public:
  explicit TWatched(bool& destroyed) : destroyed_(destroyed) {}
  // Sets the caller's flag, which must therefore outlive the object.
  ~TWatched() override { destroyed_ = true; }

 private:
  bool& destroyed_;
};

TEST(SharedObject, LivesUntilItsLastHolderLetsGo) {
  bool destroyed = false;
  Ref<TWatched> first = MakeRef<TWatched>(destroyed);
  TSharedObject* slot = first->AddRef();
  Ref<TSharedObject> second = first;
  Variant carrier = first->ToVariant();
  EXPECT_EQ(slot->RefCount(), 4);

  first = nullptr;
  // A Ref made from a raw pointer adds its own count, so replacing the old holder leaves the total
  // unchanged.
  second = Ref(second.Get());
  second = nullptr;
  slot->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(TSharedObject::FromVariant(carrier), slot);
  carrier.Clear();
  EXPECT_TRUE(destroyed);
}

TEST(SharedObject, ComesOnlyOutOfItsOwnKindOfVariant) {
  struct TForeign : TCustomVariantData {
    // Claims the same type code as a shared object, so only the class of the data can tell them
    // apart.
    TVarType VarType() const override { return varObject; }
  };
  EXPECT_EQ(TSharedObject::FromVariant(Variant::Null()), nullptr);
  EXPECT_THROW(TSharedObject::FromVariant(1), EAssertionFailed);
  EXPECT_RAISES(TSharedObject::FromVariant(Variant(std::make_shared<TForeign>())), Exception,
                "Invalid SharedObject");
}

TEST(SharedObject, VariantsCompareByIdentity) {
  const auto object = MakeRef<TVariantObject>();
  EXPECT_TRUE(object->ToVariant() == object->ToVariant());
  EXPECT_FALSE(object->ToVariant() == MakeRef<TVariantObject>()->ToVariant());
}

}  // namespace
}  // namespace xelvantis
