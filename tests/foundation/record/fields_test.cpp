/*
 * Field descriptions are checked from their place in the record buffer up to fields nested in
 * structured values. The layout and naming cases define fields and compare the resulting offsets
 * and names. The object cases build a type with OrderType, let TOrderTable expand it into child
 * fields, and read and write these through a TMapObject stored in the record.
 */
#include <gmock/gmock.h>

#include <map>

#include "foundation/record/table.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using test::TTable;
using ::testing::ElementsAre;

template <class Member>
auto Each(const TData& data, Member TFieldDesc::*member) {
  std::vector<Member> values;
  for (const auto& field : data.Fields()) values.push_back(*field.*member);
  return values;
}

TEST(Layout, PacksSlotsThenIndicatorsThenCalculatedFields) {
  TClosing<TTable> table;
  table.AddField("narrow", dtString, 10);
  table.AddField("calculated", dtInt32).FieldDescKind = fdkCalculated;
  table.Define({{"wide", dtWideString, 5}, {"number", dtInt32}, {"heap", dtHeapString, 900}});

  // Narrow fills bytes 0 to 13, wide 14 to 27, number 28 to 31 and heap 32 to 41, which makes
  // DataSize 42. A string's data starts 2 bytes into its slot, and a heap string needs 10 bytes
  // however long it may be. The calculated field, though second in the list, starts behind the
  // whole record at 48.
  EXPECT_THAT(Each(table, &TFieldDesc::Offset), ElementsAre(0, 48, 14, 28, 32));
  EXPECT_THAT(Each(table, &TFieldDesc::DataOffset), ElementsAre(2, 48, 16, 28, 34));
  EXPECT_EQ(table.DataSize(), 42);
  EXPECT_EQ(table.RecordSize(), 48);
  EXPECT_EQ(table.CalcRecordSize(), 6);
  // Indicators follow the data: wide has field index 2, so 42 + 2 = 44. The calculated field keeps
  // its own behind its 4 bytes, at 48 + 4 = 52.
  EXPECT_EQ(table.IndicatorOffset(table.FieldByName("wide")), 44);
  EXPECT_EQ(table.IndicatorOffset(table.FieldByName("calculated")), 52);
  EXPECT_TRUE(table.HasComplexFields());
  EXPECT_FALSE(table.HasBlobFields());
  EXPECT_TRUE(table.HasFieldsOfType({dtBlob, dtInt32}));
}

TEST(Fields, GetUniqueNames) {
  // Past 16 fields the names are grouped another way; the result is the same.
  for (const int padding : {0, 10}) {
    TClosing<TMemData> data;
    int changes = 0;
    data.OnFieldsChanged = [&] { ++changes; };
    data.OnGetCachedFields = [&] {
      // Names are compared without regard to case, also beyond ASCII, so É clashes with é. A
      // generated name must avoid those that come later too: the second A becomes A_2 because a
      // field named A_1 follows. Empty names are numbered from _0.
      for (const char* name : {"ID", "A", "id", "", "A", "ID", "A_1", "", "é", "É"}) {
        data.AddField(name, dtInt32);
      }
      for (int i = 0; i < padding; ++i) data.AddField("P" + std::to_string(i), dtInt32);
    };
    data.InitFields();
    std::vector<std::string> names = Each(data, &TFieldDesc::Name);
    names.resize(10);
    EXPECT_THAT(names,
                ElementsAre("ID", "A", "id_1", "_0", "A_2", "ID_2", "A_1", "_1", "é", "É_1"));
    EXPECT_EQ(changes, 1);
    EXPECT_RAISES(data.FieldByName("B"), Exception, "Field B not found");
  }
}

TEST(Fields, AreFoundByNumberAndCopyOnlyBetweenEqualTypes) {
  TClosing<TMemData> data;
  TFieldDesc& short_bytes = data.AddField("a", dtBytes, 2);
  TFieldDesc& long_bytes = data.AddField("b", dtBytes, 3);
  TFieldDesc& blob = data.AddField("c", dtBlob);
  EXPECT_TRUE(TData::CanCopyFieldValue(short_bytes, short_bytes));
  // Equal types are not enough, the lengths must agree as well. A blob cannot be copied this way
  // even to itself.
  EXPECT_FALSE(TData::CanCopyFieldValue(short_bytes, long_bytes));
  EXPECT_FALSE(TData::CanCopyFieldValue(blob, blob));

  blob.ActualFieldNo = 7;
  data.Fields().Delete(0);
  EXPECT_EQ(data.Fields().IndexOf(data.Fields().FindFieldByActualFieldNo(7)), 1);
  EXPECT_EQ(data.Fields().FindFieldByActualFieldNo(8), nullptr);
}

struct TArrayRecordSetClass : TRecordSetClass {
  bool IsObjectDataType(TDataType type) const override { return IsStructuredType(type); }
};

TEST(Fields, AssignCopiesTheSourcesPredicatesButNotItsRole) {
  const TArrayRecordSetClass with_objects;
  TFieldDesc source(with_objects);
  source.SetDataType(dtArray);
  source.Name = "a";
  source.ReadOnly = true;
  TFieldDesc copy;
  copy.Assign(source);
  // The copy was made without with_objects, so it can answer IsObject only with what it took from
  // the source.
  EXPECT_TRUE(copy.Name == "a" && copy.IsObject() && copy.IsComplex());
  EXPECT_FALSE(copy.ReadOnly);
}

Ref<TObjectType> NewType(TDataType kind, int size = 0) {
  auto type = MakeRef<TObjectType>();
  type->DataType = kind;
  type->Size = size;
  return type;
}

void AddAttribute(TObjectType& owner, std::string_view name, TDataType type,
                  const Ref<TObjectType>& nested = nullptr) {
  TAttribute& attribute = owner.AddAttribute(std::make_unique<TAttribute>());
  attribute.Name = name;
  attribute.DataType = type;
  // Only 4 characters fit, which later cuts "abcdef" down to "abcd".
  attribute.Length = 4;
  attribute.Size = TRecordSetClass::Default().GetFieldSize(type, attribute.Length);
  attribute.SetObjectType(nested.Get());
}

// An object with an array ITEMS of objects that have a PRICE, then NOTE and DUE.
Ref<TObjectType> OrderType(int item_count) {
  const auto item = NewType(dtObject);
  AddAttribute(*item, "PRICE", dtInt32);
  const auto items = NewType(dtArray, item_count);
  // An array type has a single attribute, which stands for each of its elements.
  AddAttribute(*items, kElementAttributeName, dtObject, item);
  auto order = NewType(dtObject);
  AddAttribute(*order, "ITEMS", dtArray, items);
  AddAttribute(*order, "NOTE", dtString);
  AddAttribute(*order, "DUE", dtDate);
  return order;
}

TEST(ObjectType, ResolvesAttributePaths) {
  const auto order = OrderType(5);
  const TAttributeChain chain = order->AttributeChainByName(" items[3].price ");
  EXPECT_EQ(chain.Links.size(), 3);
  EXPECT_EQ(chain.AsString(), "ITEMS[3].PRICE");
  // The index is part of the chain but not of the attribute, so ITEMS[3].PRICE and ITEMS[0].PRICE
  // lead to the same one.
  EXPECT_EQ(chain.Last().Attribute, &order->AttributeByName("ITEMS[0].PRICE"));
  // A malformed or unknown path gives nullptr here, while AttributeByName raises an exception.
  for (const char* path : {"", "NOTE.X", "NOTE[1]", "ITEMS[x]", "ITEMS[1", "ITEMS[]", "ITEMS."}) {
    EXPECT_EQ(order->FindAttribute(path), nullptr) << path;
  }
  EXPECT_RAISES(order->AttributeByName("x"), Exception, "Attribute x not found");
}

// Keeps the bytes of each attribute by path.
class TMapObject : public TDBObject {
 public:
  bool GetIsNull() override { return Values.empty(); }
  bool GetAttributeIsNull(std::string_view name) override { return !Values.contains(name); }

  TFieldValue GetAttributeValue(std::string_view name) override {
    TFieldValue value;
    if (GetAttributeIsNull(name)) return value;
    const TBytes& bytes = Values.find(name)->second;
    CopyBytes(bytes, value.Own(bytes.size()));
    value.Len = static_cast<uint16_t>(bytes.size());
    value.IsBlank = false;
    return value;
  }

  void SetAttributeValue(std::string_view name, const void* value, uint16_t len) override {
    // The old entry has to go first, since emplace would leave an existing value as it is. A null
    // value thus ends with no entry, which reads as null. A len of 0 stands for the attribute's
    // fixed size.
    Values.erase(std::string(name));
    const size_t size = len != 0 ? len : ObjectType()->AttributeByName(name).Size;
    if (value != nullptr) Values.emplace(name, ToBytes({static_cast<const uint8_t*>(value), size}));
  }

  // The transparent std::less<> lets find and contains take a string_view without building a
  // string.
  std::map<std::string, TBytes, std::less<>> Values;
};

class TOrderTable : public TTable {
 public:
  explicit TOrderTable(const TObjectType& type) {
    // This needs the constructor of this class: during that of TTable the override of
    // RecordSetClass below would not be in force yet.
    InitObjectFields(type, &AddField("ORDER", dtObject));
    Define({{"price", dtInt32}});
  }

  const TRecordSetClass& RecordSetClass() const override {
    static const TArrayRecordSetClass instance;
    return instance;
  }
};

TEST(ChildFields, ExpandDepthFirstUpToAHundredElements) {
  const TClosing<TOrderTable> table(*OrderType(2));
  EXPECT_THAT(
      Each(table, &TFieldDesc::ActualName),
      ElementsAre("ORDER", "ORDER.ITEMS", "ORDER.ITEMS[0]", "ORDER.ITEMS[0].PRICE",
                  "ORDER.ITEMS[1]", "ORDER.ITEMS[1].PRICE", "ORDER.NOTE", "ORDER.DUE", "price"));
  // Only the object and price take room, 8 + 4 bytes. The child fields have none in the record, as
  // their values live in the object.
  EXPECT_EQ(table.DataSize(), 12);
  EXPECT_FALSE(table.FieldByName("PRICE").HasParent());

  const TClosing<TOrderTable> large(*OrderType(250));
  // Of 250 elements the first hundred, 0 to 99, get fields.
  EXPECT_NE(large.FindField("order.items[99]"), nullptr);
  EXPECT_EQ(large.FindField("order.items[100]"), nullptr);
}

TEST(ChildFields, AreReadAndWrittenThroughTheStructuredValue) {
  const auto type = OrderType(2);
  {
    TClosing<TOrderTable> table(*type);
    uint8_t* record = table.Add();
    const TFieldDesc& price = table.FieldByName("ORDER.ITEMS[1].PRICE");
    table.PutFieldAsVariant(price, record, 1, /*exact_value=*/false);
    // The record holds no object yet, so the value had nowhere to go and the field stays null.
    EXPECT_TRUE(table.GetNull(price, record));

    const auto object = MakeRef<TMapObject>();
    object->SetObjectType(type.Get());
    // The record gets a reference of its own, and the local one keeps the object at hand for the
    // checks.
    PutSharedObject(table.Fields()[0].ValuePtr(record), object->AddRef());
    table.PutFieldAsVariant(price, record, 42, /*exact_value=*/false);
    table.SetNull(price, record, /*value=*/false);
    // The path is relative to the object, without ORDER, and the number is stored as 4 bytes,
    // lowest first.
    EXPECT_EQ(object->Values["ITEMS[1].PRICE"], TBytes({42, 0, 0, 0}));
    EXPECT_EQ(table.Get(price.ActualName), 42);

    table.PutFieldAsVariant(table.FieldByName("NOTE"), record, "abcdef", /*exact_value=*/false);
    EXPECT_EQ(table.Get("NOTE"), "abcd");
    // A date is stored as a day count shifted by kDateDelta, so this reads back as day 5.
    const int32_t day = kDateDelta + 5;
    table.PutField(table.FieldByName("DUE"), record, &day, 0, {});
    EXPECT_EQ(table.Get("DUE"), Variant::FromDateTime(5));

    table.SetNull(price, record, /*value=*/true);
    EXPECT_TRUE(table.Get(price.ActualName).IsNull());
  }
  // With the table and the object gone, only the local reference may be left; a higher count would
  // mean that a field or object had kept its own.
  EXPECT_EQ(type->RefCount(), 1);
}

}  // namespace
}  // namespace xelvantis
