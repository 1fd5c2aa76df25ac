#include "access/command/param_desc.h"

#include "foundation/blob/blob.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

TBlob& BlobAt(const TParamDesc& param, int index) {
  return dynamic_cast<TBlob&>(*param.GetItemObject(index));
}

TEST(Parameter, AScalarIsNullUntilItHasAValue) {
  TParamDesc param;
  EXPECT_TRUE(param.GetNull());
  param.SetValue(0);
  EXPECT_FALSE(param.GetItemNull(0));
  param.SetItemValue(0, Variant::Null());
  EXPECT_TRUE(param.GetNull());
  param.SetNull(false);
  EXPECT_TRUE(param.GetValue().IsEmpty());
  for (int index : {-1, 1}) {
    EXPECT_RAISES(param.GetItemRef(index), ERangeError, "Array index out of range");
  }
}

TEST(Parameter, AnArrayIsUsableAfterEveryChangeOfShape) {
  TParamDesc param;
  param.SetArraySize(3);
  for (const TDataType type : {dtInt32, dtBlob, dtString, dtWideTextBlob, dtDouble}) {
    param.SetDataType(type);
    param.CreateObjects();
    ASSERT_EQ(param.GetArraySize(), 3);
    EXPECT_TRUE(param.GetItemNull(2)) << type;
    if (IsBlobType(type)) {
      EXPECT_EQ(BlobAt(param, 2).IsUnicode(), type == dtWideTextBlob);
      BlobAt(param, 2).SetAsString("");
    } else {
      param.SetItemValue(2, "x");
    }
    EXPECT_FALSE(param.GetItemNull(2)) << type;
  }
  param.SetSize(10);
  EXPECT_TRUE(param.GetItemNull(2));
  param.Clear();
  EXPECT_RAISES(param.GetItemValue(2), ERangeError, "out of range");
}

TEST(Parameter, SetNullReachesEveryRow) {
  TParamDesc param;
  param.SetValueArr({1, 2});
  param.SetNull(true);
  EXPECT_TRUE(param.GetItemNull(0) && param.GetItemNull(1));

  param.SetDataType(dtBlob);
  param.CreateObjects();
  BlobAt(param, 0).SetAsString("own");
  const auto callers = MakeRef<TBlob>();
  callers->SetAsString("the caller's");
  param.SetItemObject(1, callers.Get());
  param.SetNull(true);
  EXPECT_TRUE(param.GetItemNull(0) && param.GetItemNull(1));
  EXPECT_EQ(callers->AsString(), "the caller's");
}

TEST(Parameter, ACopiedArrayIsIndependent) {
  TParamDesc copy;
  {
    TParamDesc original;
    original.SetValueArr({"a", Variant::Null(), "c"});
    copy.Assign(original);
    copy.SetValue(original.GetValue());
    original.SetItemValue(2, "changed");
  }
  EXPECT_TRUE(copy.GetItemNull(1));
  EXPECT_EQ(copy.GetItemValue(2).AsString(), "c");
}

TEST(Parameter, AChangeOfTypeLetsGoOfTheBlob) {
  const auto blob = MakeRef<TBlob>();
  TParamDesc param;
  param.SetDataType(dtBlob);
  param.SetObject(blob.Get());
  blob->SetAsString("x");
  param.Clear();
  EXPECT_TRUE(blob->IsNull());
  param.SetNull(false);
  param.SetDataType(dtInt32);
  EXPECT_EQ(blob->RefCount(), 1);
  EXPECT_EQ(param.GetObject(), nullptr);
  EXPECT_TRUE(param.GetNull());
}

TEST(Parameter, HoldsOnlyWhatTheEncryptorCanReadBack) {
  TCREncryptor encryptor;
  encryptor.SetPassword("key");
  const auto decrypt = [&](TBytes stored, TDataType type) {
    const TDecryptResult result = encryptor.DecryptValue(stored, type);
    EXPECT_EQ(result.Status, TDecryptStatus::kDecrypted);
    return std::string(AsText(stored).substr(0, result.Size));
  };
  TParamDesc param;
  param.SetEncryptMethod(TCREncryptorUtils::EncryptFunc(encryptor));
  for (const TDataType type : {dtString, dtBytes}) {
    param.SetDataType(type);
    param.SetValue("secret");
    EXPECT_EQ(decrypt(param.GetValue().AsBytes(), type), "secret");
  }

  const auto blob = MakeRef<TBlob>();
  blob->SetAsString("secret");
  param.SetDataType(dtTextBlob);
  param.SetObject(blob.Get());
  EXPECT_EQ(decrypt(BlobAt(param, 0).AsBytes(), dtTextBlob), "secret");
  EXPECT_EQ(blob->AsString(), "secret");

  param.SetDataType(dtInt32);
  param.SetValue(Variant::Null());
  EXPECT_RAISES(param.SetValue(1), Exception, "Data type can't be encrypted: 9");
}

}  // namespace
}  // namespace xelvantis::test
