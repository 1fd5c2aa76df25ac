#include "access/command/param_desc.h"

#include "foundation/blob/blob.h"
#include "foundation/timestamp/timestamp_variant.h"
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

template <class T>
TByteView BytesOf(const T& value) {
  return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

// Packed rows read back as the variants that the rows would have had one by one.
TEST(Parameter, PackedRowsReadAsTheirVariants) {
  const TSQLTimeStamp stamp{.Year = 2023, .Month = 2, .Day = 25, .Hour = 1, .Fractions = 5000};
  const struct {
    TDataType Type;
    TBytes Native;
    Variant Expected;
  } cases[] = {
      {dtInt64, ToBytes(BytesOf(int64_t{-5})), int64_t{-5}},
      {dtDouble, ToBytes(BytesOf(0.25)), 0.25},
      {dtBoolean, ToBytes(BytesOf(int16_t{2})), true},
      {dtString, ToBytes("é"), "é"},
      {dtString, {}, ""},
      {dtBytes, {0, 255}, TBytes{0, 255}},
      {dtDate, ToBytes(BytesOf(int32_t{2})), Variant::FromDateTime(-693592)},
      {dtTime, ToBytes(BytesOf(int32_t{43'200'000})), Variant::FromDateTime(0.5)},
      {dtSQLTimeStamp, ToBytes(BytesOf(stamp)), VarSQLTimeStampCreate(stamp)},
  };
  for (const auto& one : cases) {
    TPackedValues rows(one.Type, 2);
    rows.AddNull();
    rows.Add(one.Native);
    TParamDesc param;
    param.SetDataType(one.Type);
    param.SetPackedValues(std::move(rows));
    ASSERT_TRUE(param.IsArray());
    EXPECT_TRUE(param.GetItemNull(0) && !param.GetItemNull(1)) << one.Type;
    ASSERT_NE(param.GetPackedValues(), nullptr);

    EXPECT_TRUE(param.GetItemValue(0).IsEmpty());
    EXPECT_EQ(param.GetPackedValues(), nullptr);  // read as a variant, the rows are unpacked
    EXPECT_EQ(param.GetItemValue(1).VarType(), one.Expected.VarType()) << one.Type;
    EXPECT_EQ(param.GetItemValue(1).AsString(), one.Expected.AsString()) << one.Type;
  }
}

TEST(Parameter, PackedRowsGoWithAChangeOfShape) {
  const auto packed = [](int count) {
    TPackedValues rows(dtInt64, count);
    for (int64_t row = 0; row < count; ++row) rows.Add(BytesOf(row));
    return rows;
  };
  TParamDesc param;
  param.SetDataType(dtInt64);
  param.SetPackedValues(packed(3));
  param.SetArraySize(3);
  EXPECT_EQ(param.GetPackedValues()->Count(), 3u);  // the same length keeps them
  param.SetArraySize(2);
  EXPECT_EQ(param.GetPackedValues(), nullptr);
  EXPECT_TRUE(param.GetItemNull(1));

  param.SetPackedValues(packed(3));
  param.SetDataType(dtDouble);
  EXPECT_TRUE(param.GetItemNull(2) && param.GetItemValue(2).IsEmpty());
  param.SetDataType(dtInt64);
  param.SetPackedValues(packed(3));
  param.SetNull(true);
  EXPECT_TRUE(param.GetItemNull(0) && param.GetItemNull(2));
  EXPECT_RAISES(param.GetItemValue(3), ERangeError, "Array index out of range");

  param.SetPackedValues(packed(1));  // one row is a scalar
  EXPECT_FALSE(param.IsArray() || param.GetNull());
  EXPECT_EQ(param.GetValue().AsInt64(), 0);
  EXPECT_RAISES(param.SetPackedValues(TPackedValues(dtString, 1)), EAssertionFailed, "packed");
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
