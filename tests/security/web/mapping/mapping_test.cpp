/*
 * Checks how JSON is mapped onto objects and back. The entity structs publish static property
 * lists, which the deserializers use to fill fields and the serializer uses to write them in list
 * order. Mapping runs its tests twice, once reading straight from text and once from a parsed
 * tree, so both readers have to agree on values and on error messages. The later tests call the
 * shared filling rules directly, then cover object lists, variant conversion, nullables and date
 * text, where dates are day counts with the time as a fraction.
 */
#include <set>

#include "security/web/json/documents.h"
#include "security/web/mapping/date_text.h"
#include "security/web/mapping/object_serializer.h"
#include "security/web/mapping/property.h"
#include "security/web/mapping/text_deserializer.h"
#include "security/web/mapping/tree_deserializer.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

enum TState { kOpen, kPaid, kShipped };

struct TEntity : TSerializedObject {
  int64_t Id = 0;

  const TPropertyList& Properties() const override {
    static const TPropertyList list{Property("Id", &TEntity::Id)};
    return list;
  }
};

struct TOrder : TEntity {
  std::string Name;
  std::u16string Wide;
  uint8_t Small = 0;
  uint32_t Unsigned = 0;
  float Rate = 0;
  bool Done = false;
  TState State = kOpen;
  // Half a day after day zero, 1899-12-30, so a fresh order writes its Stamp as noon of that day.
  TDateTime Stamp = 0.5;
  IntegerNullable Count;
  std::unique_ptr<DoubleNullable> Price;
  BooleanNullable Flag;
  StringNullable Note;
  DateTimeNullable Due;
  TIntArrNullable Codes;
  // Starts filled so that tests can tell items that overwrite or shorten a vector from items that
  // append.
  std::vector<int64_t> Longs = {9, 9, 9};
  std::vector<bool> Bits;
  std::vector<TDateTime> Dates;
  std::vector<std::string> Lines;
  std::unique_ptr<TEntity> Customer;
  // Reading adds items to this list but does not create it; once a null has dropped it, further
  // items raise an error.
  std::unique_ptr<TSerializedList> Items =
      std::make_unique<TSerializedList>(ObjectClassOf<TEntity>());

  const TPropertyList& Properties() const override {
    // The parent's list comes first, which puts Id ahead of Name in the output.
    static const TPropertyList list(TEntity::Properties(),
                                    {Property("Name", &TOrder::Name),
                                     Property("Wide", &TOrder::Wide),
                                     Property("Small", &TOrder::Small),
                                     Property("Unsigned", &TOrder::Unsigned),
                                     Property("Rate", &TOrder::Rate),
                                     Property("Done", &TOrder::Done),
                                     AsEnumeration(Property("State", &TOrder::State), kShipped),
                                     AsDateTime(Property("Stamp", &TOrder::Stamp)),
                                     Property("Count", &TOrder::Count),
                                     Property("Price", &TOrder::Price),
                                     Property("Flag", &TOrder::Flag),
                                     Property("Note", &TOrder::Note),
                                     Property("Due", &TOrder::Due),
                                     Property("Codes", &TOrder::Codes),
                                     Property("Longs", &TOrder::Longs),
                                     Property("Bits", &TOrder::Bits),
                                     AsDateTime(Property("Dates", &TOrder::Dates)),
                                     Property("Lines", &TOrder::Lines),
                                     Property("Customer", &TOrder::Customer),
                                     Property("Items", &TOrder::Items)});
    return list;
  }
};

// A class with one property, named X.
template <class T>
struct TBox : TSerializedObject {
  T X{};

  const TPropertyList& Properties() const override {
    static const TPropertyList list{Property("X", &TBox::X)};
    return list;
  }
};

struct TLink : TBox<std::shared_ptr<TLink>> {};

struct TOption : TScCollectionItem, TEntity {};

std::string ToJSON(const TSerializable& object) { return TObjectSerializer().ToJSON(&object); }

// Runs each test through the text and through the tree.
class Mapping : public testing::TestWithParam<bool> {
 protected:
  template <class T = TOrder>
  static std::unique_ptr<T> Read(std::string_view text) {
    if (GetParam()) return TJSONToObjectDeserializer().FromJSON<T>(*Parse(text));
    return TTextToObjectDeserializer().FromJSON<T>(text);
  }
};

INSTANTIATE_TEST_SUITE_P(TextAndTree, Mapping, testing::Bool());

TEST_P(Mapping, EveryKindRoundTrips) {
  const std::string empty =
      R"({"Id":0,"Name":"","Wide":"","Small":0,"Unsigned":0,"Rate":0.0,"Done":false,"State":0,)"
      R"("Stamp":"1899-12-30T12:00:00.000","Count":null,"Price":null,"Flag":null,"Note":null,)"
      R"("Due":null,"Codes":null,"Longs":[9,9,9],"Bits":[],"Dates":[],"Lines":[],"Customer":null,"Items":[]})";
  // Values sit where a careless conversion would show. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold; Count needs more than 32 bits; Due lies before day zero. An empty Note
  // must stay distinct from null, and Dates come out as plain numbers while Stamp is written as
  // date text.
  const std::string full =
      R"({"Id":9007199254740993,"Name":"x\"y","Wide":"é😀","Small":255,"Unsigned":4294967295,"Rate":0.25,)"
      R"("Done":true,"State":2,"Stamp":"2024-01-31T06:00:00.000","Count":-5000000000,"Price":0.1,"Flag":false,)"
      R"("Note":"","Due":"1850-01-01T23:59:59.000","Codes":[1,2],"Longs":[5000000000],"Bits":[true,false],)"
      R"("Dates":[1.5],"Lines":["a","b"],"Customer":{"Id":7},"Items":[{"Id":1},{"Id":2}]})";
  EXPECT_EQ(ToJSON(TOrder()), empty);
  EXPECT_EQ(ToJSON(*Read(empty)), empty);
  EXPECT_EQ(ToJSON(*Read(full)), full);
}

TEST_P(Mapping, LaterValuesReplaceOrAppend) {
  const auto order = Read(
      R"({"longs":[],"Codes":[1],"Codes":null,"Lines":["a"],"LINES":["b"],"Note":"n","Note":null,"Bits":[true],"Bits":null,)"
      R"("Customer":{"Id":1},"Customer":{},"Dates":["2024-01-31T06:00:00"],"Count":{"Value":4},"N\u0061me":"x"})");
  EXPECT_TRUE(order->Longs.empty() && order->Bits.empty());
  EXPECT_TRUE(order->Codes.GetIsNull() && order->Note.GetIsNull());
  EXPECT_THAT(order->Lines, testing::ElementsAre("a", "b"));
  EXPECT_THAT(order->Dates, testing::ElementsAre(45322.25));
  EXPECT_EQ(order->Customer->Id, 0);
  EXPECT_EQ(order->Count.Value(), 4);
  EXPECT_EQ(order->Name, "x");
}

TEST_P(Mapping, UnknownMembersAreDroppedWhole) {
  // The Id 3 inside the unknown member c comes after the real Id, so it would overwrite the 2 if
  // skipping stopped too early.
  EXPECT_EQ(
      Read(R"({"a":{"Id":1,"b":{}},"Id":2,"c":[null,[[{"Id":3}]],{"$minkey":1}],"":{"":1}})")->Id,
      2);
}

TEST_P(Mapping, RefusesAValueOfTheWrongKindOrSize) {
  for (const std::string member :
       {R"("Id":true)", R"("Id":"1")", R"("Id":null)", R"("Id":{})", R"("Id":[1])", R"("Done":1)",
        R"("Rate":"2024-01-31T06:00:00")", R"("Count":"1")", R"("Longs":1)", R"("Longs":[null])",
        R"("Longs":[[1],[2]])", R"("Longs":[{}])", R"("Lines":[1])", R"("Lines":"a")",
        R"("Id":{"$numberLong":"5"})", R"("Longs":[{"$minkey":1}])"}) {
    // The expected name is cut out of the member: in "Id":true the colon is at index 4, so two
    // characters from index 1 give Id.
    EXPECT_RAISES(Read('{' + member + '}'), JSONException,
                  "Data mismatch for property TOrder." + member.substr(1, member.find(':') - 2));
  }
  // These have the right kind but do not fit: 256 is one past a byte, 3 is one past kShipped, 1e39
  // exceeds a float, and 2147483648 is one past a 32-bit integer. Stamp also needs its time part.
  for (const std::string member :
       {R"("Id":1.5)", R"("Small":256)", R"("Unsigned":-1)", R"("State":3)", R"("Rate":1e39)",
        R"("Codes":[2147483648])", R"("Stamp":"2024-01-31")"}) {
    EXPECT_THROW(Read('{' + member + '}'), EConvertError) << member;
  }
  // The null drops the list, leaving the second member nothing to fill. The message uses the
  // spelling from the JSON, items, not the property's own.
  EXPECT_RAISES(Read(R"({"Items":null,"items":[{}]})"), JSONException,
                "Property TOrder.items is not initialized");
  EXPECT_RAISES(Read(R"({"Items":{}})"), JSONException, "JSON deserializer internal error");
  EXPECT_RAISES(Read("[1]"), Exception, "JSON is not an object declaration");
}

TEST_P(Mapping, RefusesMalformedText) {
  for (const char* text : {R"({"Id":1)", R"({"Id" 1})", R"({"":)", R"({"Id":)", R"({"Longs":[1)",
                           R"({"Name":"a)", R"({"x":{"y"}})", R"({"x":[}})", R"({"x":,})"}) {
    EXPECT_THROW(Read(text), JSONException) << text;
  }
  EXPECT_RAISES(Read(R"({"x":)" + NestedArrays(kMaxJSONDepth) + '}'), JSONException, "1000 levels");
}

TEST_P(Mapping, ReadsKindsThatAreNeverWritten) {
  const auto nullables =
      Read<TBox<std::vector<std::unique_ptr<IntegerNullable>>>>(R"({"X":[5000000000]})");
  EXPECT_EQ(nullables->X.at(0)->Value(), 5000000000);
  EXPECT_RAISES(ToJSON(*nullables), JSONException, "Can not serialize");

  struct TOptions : TBox<std::unique_ptr<TScCollectionOf<TOption>>> {
    TOptions() { X = std::make_unique<TScCollectionOf<TOption>>(); }
  };
  const auto options = Read<TOptions>(R"({"X":[{},{"Id":2}]})");
  EXPECT_EQ((*options->X)[1].Id, 2);
  EXPECT_RAISES(ToJSON(*options), JSONException, "Can not serialize TOptions.X");
}

TEST(PropertyRules, FillAnObjectWithoutAnyJSON) {
  using TRules = TCustomObjectDeserializer;
  TOrder order;
  TRules::SetStringValue(order, "name", "x");
  TRules::SetBooleanValue(order, "Done", /*value=*/true);
  TRules::SetNumberValue(*TRules::CreateObjectValue(order, "Customer"), "Id", "7");
  TRules::SetNumberValue(*TRules::CreateObjectItem(order, "Items"), "Id", "8");
  // A number or boolean item leaves the vector index + 1 long: {9,9,9} with 5 at index 1 becomes
  // [9,5], and empty Bits with true at 1 becomes [false,true]. A string item is appended whatever
  // its index, so 9 still gives ["a"].
  TRules::SetNumberItem(order, "Longs", 1, "5");
  TRules::SetBooleanItem(order, "Bits", 1, /*value=*/true);
  TRules::SetStringItem(order, "Lines", 9, "a");
  // Price starts as an empty pointer; the null creates a nullable that is itself null, which the
  // check below dereferences.
  TRules::SetNullValue(order, "Price");
  TRules::SetNullItem(order, "unknown");
  EXPECT_THAT(ToJSON(order),
              testing::EndsWith(R"("Longs":[9,5],"Bits":[false,true],"Dates":[],)"
                                R"("Lines":["a"],"Customer":{"Id":7},"Items":[{"Id":8}]})"));
  EXPECT_TRUE(order.Name == "x" && order.Done && order.Price->GetIsNull());
  EXPECT_RAISES(TRules::SetNumberItem(order, "Id", -1, "1"), JSONException, "Data mismatch");
  EXPECT_RAISES(TRules::SetNullItem(order, "Longs"), JSONException, "Data mismatch");
}

TEST(ObjectSerializer, RefusesCyclesAndUnknownKinds) {
  const auto link = std::make_shared<TLink>();
  // The object owns itself here, so the depth limit is what ends the writing. The later reset
  // breaks the ownership loop and lets it be freed.
  link->X = link;
  EXPECT_RAISES(ToJSON(*link), JSONException, "1000 levels");
  link->X.reset();
  EXPECT_RAISES(ToJSON(TBox<std::set<int>>()), JSONException, "Can not serialize");
  EXPECT_RAISES(CreateInstance(nullptr), ArgumentException, "Can not deserialize the nil class");
  EXPECT_RAISES(CreateInstance(ObjectClassOf<TNullable>()), JSONException, "the TNullable class");
}

TEST(ObjectSerializer, WritesVariantsIntoABorrowedWriter) {
  // The variant's type decides the form: a 64-bit signed 5 is wrapped in $numberLong, while an
  // unsigned value is a bare number. The currency is held in ten-thousandths, so 12500 is 1.25,
  // and .25 of a day is 06:00.
  const std::pair<Variant, const char*> cases[] = {
      {{}, "null"},
      {int8_t{-3}, "-3"},
      {uint32_t{4000000000}, "4000000000"},
      {int64_t{5}, R"({"$numberLong":"5"})"},
      {UINT64_MAX, "18446744073709551615"},
      {TCurrency{12500}, "1.25"},
      {true, "true"},
      {u"\"", R"("\"")"},
      {Variant::FromDateTime(45322.25), R"("2024-01-31T06:00:00.000")"},
      {ObjectToVariant(std::make_shared<TEntity>()), R"({"Id":0})"}};
  TObjectSerializer serializer;
  for (const auto& [value, text] : cases) {
    TJSONTextWriter writer;
    serializer.WriteValue(writer, value);
    // Called between writing and reading the text, to prove that the serializer's own output
    // leaves the borrowed writer alone.
    EXPECT_EQ(serializer.ToJSON(nullptr), "{}");
    EXPECT_EQ(writer.GetText(), text);
  }
}

TEST(ObjectLists, RoundTripAndOwnTheirItems) {
  TTextToObjectDeserializer deserializer;
  const auto list = deserializer.ListFromJSON(R"([{"Id":1},{}])", ObjectClassOf<TEntity>());
  EXPECT_EQ(TObjectSerializer().ListToJSON(*list), R"([{"Id":1},{"Id":0}])");
  for (const char* text : {"{}", "[1]", "[{}"}) {
    EXPECT_RAISES(deserializer.ListFromJSON(text, ObjectClassOf<TEntity>()), JSONException,
                  "JSON is not an object array declaration");
  }

  TSerializedList view(ObjectClassOf<TEntity>());
  // A view that does not own must leave the item alive on Clear; the read through list afterwards
  // relies on it.
  view.OwnsObjects = false;
  view.AddBorrowed((*list)[0]);
  view.Clear();
  EXPECT_EQ(ToJSON((*list)[0]), R"({"Id":1})");
}

TEST(JSONToVariant, GivesTheWantedTypeOrNamesBoth) {
  const auto convert = [](std::string_view text, TVarType type) {
    return TJSONToObjectDeserializer().JSONToVariant(*Parse(text), type);
  };
  // The requested type is not simply the resulting one: a byte request gives the type of a plain
  // int, a currency request a double, and an empty request text. Null stays null for a date. Hence
  // the loop compares VarType as well as the value.
  const std::tuple<const char*, TVarType, Variant> cases[] = {
      {"null", varDate, Variant::Null()},
      {"5", varByte, 5},
      {"4000000000", varLongWord, 4000000000U},
      {"5", varInt64, int64_t{5}},
      {"18446744073709551615", varUInt64, UINT64_MAX},
      {R"({"$numberDecimal":"1.5"})", varCurrency, 1.5},
      {"true", varString, "true"},
      {"5", varEmpty, "5"},
      {R"("2024-01-31T06:00:00")", varDate, Variant::FromDateTime(45322.25)},
      {R"("2024-01-31")", varDate, Variant::FromDateTime(45322)}};
  for (const auto& [text, type, value] : cases) {
    EXPECT_EQ(convert(text, type).VarType(), value.VarType()) << text;
    EXPECT_TRUE(convert(text, type) == value) << text;
  }
  EXPECT_RAISES(convert("1.5", varInteger), InvalidDataException,
                "Unexpected JSON token type 'TCRJSONNumber'. Expected a TCRJSONInt32 type");
  EXPECT_RAISES(convert("4000000000", varInteger), InvalidDataException, "TCRJSONInt32");
  EXPECT_RAISES(convert("[]", varObjectReference), InvalidDataException, "TCRJSONObject");
  EXPECT_RAISES(convert("true", varWideString), InvalidDataException, "TCRJSONString");
}

TEST(Nullable, HidesItsValueAndEmptiesItWhenShownAgain) {
  StringNullable text;
  text.SetValue("abc");
  StringNullable copy;
  copy.Assign(&text);
  // Assigning null only sets the flag and keeps abc; clearing the flag then empties the value. The
  // copy keeps its own abc throughout.
  text.Assign(nullptr);
  EXPECT_TRUE(text.GetIsNull());
  EXPECT_EQ(text.Value(), "abc");
  text.SetIsNull(false);
  EXPECT_EQ(text.Value(), "");
  EXPECT_FALSE(copy.GetIsNull());
  EXPECT_EQ(copy.Value(), "abc");
}

TEST(DateText, IgnoresSeparatorsFractionAndZone) {
  EXPECT_EQ(ParseJSONDateTime("2024/01/31 06:00:00.123Z"), 45322.25);
  // Before day zero the fraction still counts forward from midnight: 1899-12-29 is day -1 and
  // 06:00 is .25, giving -1.25 and not -0.75.
  EXPECT_EQ(ParseJSONDateTime("1899-12-29T06:00:00"), -1.25);
  EXPECT_EQ(ParseJSONDateTime(""), 0);
  EXPECT_THROW(ParseJSONDateTime("2024-01-31T24:00:00"), EConvertError);
  EXPECT_THROW(ParseJSONDateTime("2024-01-31T06:xx:00"), EConvertError);
}

}  // namespace
}  // namespace xelvantis::test
