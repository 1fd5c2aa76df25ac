/*
 * Checks the tree of JSON nodes from the outside: how values are found and say where they are, who
 * owns them, and how they are copied, assigned and changed. Most tests parse a text, change the
 * tree through its nodes and compare the text it then writes. Several run the same checks on a
 * parsed tree and on one built by hand or cloned, so that both ways of storing nodes must behave
 * alike. Nodes taken out of a tree come back as owning pointers and are read after the tree has
 * been cleared or destroyed. The fork test differs: its children can report only through their
 * exit status.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/text/unicode.h"
#include "security/web/json/documents.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

TEST(Tree, PathsFollowTheStructure) {
  const auto root = Parse(R"({"a":[10,{"b":11},{"$regex":"r","$options":""}]})");
  auto& array = root->As<TCRJSONObject>().FindValue("a")->As<TCRJSONArray>();
  // The regex is element 2 of "a", and its pattern answers to "regex", without the dollar sign
  // that the key has in the text.
  EXPECT_EQ(array.Elements[2].As<TCRJSONRegex>().Pattern()->Path(), "a.2.regex");

  // Deleting element 0 moves {"b":11} from index 1 to 0, so the path expected below is "root.a.0":
  // an index is the current position, not the one at parsing.
  array.DeleteElement(&array.Elements[0]);
  root->SetPath("root");
  EXPECT_EQ(array.Elements[0].Path(), "root.a.0");
  // The parent of a member's value is the pair, which has an empty path of its own even though the
  // value under it has "root.a".
  EXPECT_EQ(array.Parent()->Path(), "");
  // The copy stands outside the tree, yet the values in it still answer with the path of the node
  // it was made from.
  EXPECT_EQ(array.Elements[0].Clone()->As<TCRJSONObject>().FindValue("b")->Path(), "root.a.0.b");

  // Two elements are left after the deletion, so the copy lands at index 2. Joining the array
  // replaces the path it brought from its source, "root.a.0", and sets its parent.
  const int index = array.AddElement(array.Elements[0].Clone());
  EXPECT_EQ(array.Elements[index].Path(), "root.a.2");
  EXPECT_EQ(array.Elements[index].Parent(), &array);
}

// FindValue takes a dotted path and also searches nested values for a bare name, while FindPair
// looks only at the object's own members. The same name can therefore give different results.
TEST(Tree, FindsByPathOrByNameInAnyCase) {
  const auto root =
      Parse(R"({"x":{"Name":1},"name":2,"é":3,"l":[4,[5]],)"
            R"("c":{"$code":"f","$scope":{"v":6}},"s":{"$timestamp":{"t":7,"i":8}}})");
  auto& object = root->As<TCRJSONObject>();
  // "NAME" gives 1, not 2: the search enters "x" and meets its "Name" before it reaches the later
  // top-level "name". "l.1.0" takes element 1 of the list, [5], and then its element 0. "v" is
  // found inside the scope of "c" without a path.
  for (const auto& [path, text] : {std::pair{"NAME", "1"},
                                   {"X.name", "1"},
                                   {"l.1.0", "5"},
                                   {"c.code", "f"},
                                   {"c.scope.v", "6"},
                                   {"v", "6"},
                                   {"s.i", "8"}}) {
    ASSERT_TRUE(object.FindValue(path)) << path;
    EXPECT_EQ(object.FindValue(path)->AsString(), text);
  }
  // The list "l" has elements 0 and 1, so index 2 finds nothing and gives null instead of raising.
  EXPECT_FALSE(object.FindValue("l.2"));
  // Case is ignored for ASCII letters but not for "é" and "É".
  EXPECT_FALSE(object.FindPair("É"));
  EXPECT_EQ(object.FindPair("NAME")->Value()->AsString(), "2");
  object.DeletePair(object.FindPair("name"));
  // Nothing is found although "x" still holds a "Name", since FindPair does not descend.
  EXPECT_FALSE(object.FindPair("name"));
}

TEST(Tree, ANameIsANodeThatCanBeChangedInPlace) {
  for (const bool wide : {false, true}) {
    // Only the address of this variable matters; it serves as a recognisable owner.
    int owner = 0;
    const auto root = TJSONDeserializer().FromText(R"({"abc":1})")->Clone(nullptr, &owner);
    auto& object = root->As<TCRJSONObject>();
    auto added = std::make_unique<TCRJSONPair>(&object, "de", wide);
    added->SetValue(std::make_unique<TCRJSONNull>());
    // A name given to the constructor counts its terminator: "de" is 2 + 1 = 3 bytes, or 6 when
    // each character takes two.
    EXPECT_EQ(object.AddPair(std::move(added)).Name()->Size(), wide ? 6 : 3);

    TCRJSONString& name = *object.Pairs[0].Name();
    // A name read by the parser has the size of its text alone, 3 for "abc", unlike the one
    // constructed above.
    EXPECT_EQ(name.Size(), 3);
    EXPECT_EQ(name.Parent(), &object.Pairs[0]);
    EXPECT_EQ(name.Owner(), &owner);
    // Changing the node renames the member itself: lookup, path and written text all follow, with
    // no need to add the pair again.
    name.SetValue("x");
    EXPECT_EQ(object.FindValue("x")->Path(), "x");
    EXPECT_EQ(Text(*root->Clone()), R"({"x":1,"de":null})");
  }
}

// A name of any length, read or set, with the size its node is to have, reads back the same, in
// the pair, in its node and in a copy.
TEST(Tree, ANameOfAnyLengthKeepsItsTextAndSize) {
  // The lengths lie on both sides of 8, 64 and 128, and 70'000 is more than 16 bits can count.
  for (const size_t length : {0, 1, 7, 8, 64, 65, 127, 128, 70'000}) {
    const std::string name(length, 'n');
    const auto parsed = Parse(R"({")" + name + R"(":1})");
    auto& read = parsed->As<TCRJSONObject>().Pairs[0];
    EXPECT_EQ(read.NameText(), name);
    // The copy is made before the first call of read.Name(), so that the name is copied in the
    // form the parser left it in. Asking for the node first would test a different case.
    EXPECT_EQ(read.Clone()->As<TCRJSONPair>().Name()->Size(), static_cast<int32_t>(length));
    EXPECT_EQ(read.Name()->Size(), static_cast<int32_t>(length));
    EXPECT_EQ(read.Name()->Value(), name);
    // Text after an embedded NUL must survive, which fails wherever a name is handled as a C
    // string.
    const auto with_nul = name + std::string(1, '\0') + "x";
    for (const std::string& text : {name, with_nul}) {
      const auto size = static_cast<int32_t>(text.size());
      // The node's size is recorded as given and need not match the text; even -1 has to come back
      // unchanged while the text stays whole.
      for (const int32_t node_size : {size, size + 1, size + 2, -1}) {
        TCRJSONPair pair;
        pair.SetValue(std::make_unique<TCRJSONNull>());
        pair.SetNameText(text, node_size);
        EXPECT_EQ(pair.NameText(), text);
        const TCRJSONValuePtr copy = pair.Clone();
        EXPECT_EQ(copy->As<TCRJSONPair>().NameText(), text);
        EXPECT_EQ(copy->As<TCRJSONPair>().Name()->Size(), node_size);
        EXPECT_EQ(pair.Name()->Size(), node_size);
        EXPECT_EQ(pair.Name()->Value(), text);
      }
    }
  }
}

// A member's name and value read back the same wherever they lie: in the arena block of a parsed
// member (a plain name, shared or beside it, or a node of wide text), past the end of that block,
// on the heap after a name is made a node or a value is set anew, or in a member built on the heap.
TEST(Tree, AMemberKeepsItsNameAndValueWhereverTheyLie) {
  std::string large = "{";
  // Names grow to 99 and values to 299 extra characters, so members differ in size. For i = 2 this
  // adds "m2nn":"vv", and the number in each name keeps it unique.
  for (int i = 0; i < 2000; ++i) {
    large += Format(R"("m%d%s":"%s",)", i, std::string(i % 100, 'n'), std::string(i % 300, 'v'));
  }
  // Replaces the comma after the last member.
  large.back() = '}';
  for (const bool wide : {false, true}) {
    for (const std::string& text : {std::string(R"({"a":1,"b":"x"})"), large}) {
      const auto parsed = TJSONDeserializer().FromText(text, nullptr, wide);
      // Cloned before anything is changed, so both trees start from the same text.
      const TCRJSONValuePtr built = parsed->Clone();
      for (TCRJSONValue* root : {parsed.get(), built.get()}) {
        ASSERT_EQ(Text(*root), text);
        auto& object = root->As<TCRJSONObject>();
        // Holds the expected name and value of each member, updated along with the tree.
        std::vector<std::pair<std::string, std::string>> members;
        for (int i = 0; i < object.Pairs.Count(); ++i) {
          TCRJSONPair& pair = object.Pairs[i];
          EXPECT_EQ(pair.Value()->Parent(), &pair);
          members.emplace_back(pair.NameText(), pair.Value()->AsString());
          // Remainders 3 and 2 mix the cases: member 1 has its name made a node and its value
          // replaced, member 3 only the value, member 4 only the name, and members 0 and 2
          // neither.
          if (i % 3 == 1) {
            EXPECT_EQ(pair.Name()->Value(), members.back().first);
          }
          if (i % 2 == 1) {
            members.back().second = std::to_string(i);
            pair.SetValue(std::make_unique<TCRJSONNumber>(&pair, members.back().second));
          }
        }
        // The changed tree is checked first, then a copy of it, which must carry over every mix of
        // forms.
        for (const bool copied : {false, true}) {
          const TCRJSONValuePtr copy = copied ? root->Clone() : nullptr;
          const auto& pairs = (copied ? *copy : *root).As<TCRJSONObject>().Pairs;
          ASSERT_EQ(pairs.Count(), static_cast<int>(members.size()));
          for (int i = 0; i < pairs.Count(); ++i) {
            EXPECT_EQ(pairs[i].NameText(), members[i].first);
            EXPECT_EQ(pairs[i].Value()->AsString(), members[i].second);
          }
        }
        // The second member moves to index 0 and must keep its name when its neighbour goes.
        object.DeletePair(&object.Pairs[0]);
        EXPECT_EQ(object.Pairs[0].NameText(), members[1].first);
      }
    }
  }
}

// Members of a parsed tree may share the text of their name, which none changes for another.
TEST(Tree, AMemberRenamedLeavesTheOthersOfItsName) {
  const auto root = Parse(R"([{"a":1},{"a":2},{"a":3}])");
  auto& array = root->As<TCRJSONArray>();
  // Renames one member through its name node and the next through the pair, the two ways a shared
  // name could be overwritten.
  array.Elements[0].As<TCRJSONObject>().Pairs[0].Name()->SetValue("b");
  array.Elements[1].As<TCRJSONObject>().Pairs[0].SetNameText("c", 1);
  // Taken out before the list is cleared, the third object must keep its name when the objects it
  // may share it with are gone.
  const TCRJSONValuePtr third = array.Elements.Extract(2);
  array.Elements.Clear();
  EXPECT_EQ(Text(*third), R"({"a":3})");
  EXPECT_EQ(Text(*root), "[]");
  // Parsing the same name again must give "a", not a text changed by the renaming above, and here
  // the unchanged neighbour is still in the tree.
  const auto again = Parse(R"([{"a":1},{"a":2}])");
  again->As<TCRJSONArray>().Elements[0].As<TCRJSONObject>().Pairs[0].Name()->SetValue("b");
  EXPECT_EQ(Text(*again), R"([{"b":1},{"a":2}])");
}

TEST(Tree, ANodeTakesItsParentsOwnerAndKeepsItsOwn) {
  int first = 0;
  int second = 0;
  TCRJSONObject object;
  EXPECT_EQ(object.Owner(), nullptr);
  object.SetOwner(&first);
  // The owner is taken from the parent at construction. Changing the parent's owner afterwards
  // does not reach nodes that already exist.
  auto pair = std::make_unique<TCRJSONPair>(&object, "a");
  EXPECT_EQ(pair->Owner(), &first);
  object.SetOwner(&second);
  EXPECT_EQ(pair->Owner(), &first);
  // The value is created while the pair still has the first owner, and it keeps that owner when
  // the pair's is cleared.
  pair->SetValue(std::make_unique<TCRJSONNull>(pair.get()));
  pair->SetOwner(nullptr);
  EXPECT_EQ(pair->Owner(), nullptr);
  EXPECT_EQ(pair->Value()->Owner(), &first);
  object.AddPair(std::move(pair));
  EXPECT_EQ(object.Owner(), &second);
  // Adding a pair does not give it the object's owner; one cleared to null stays null.
  EXPECT_EQ(object.Pairs[0].Owner(), nullptr);
}

TEST(Tree, CloneIsDeepAndTakesTheNewOwner) {
  int owner = 0;
  const auto clone = Parse(kExtendedText)->Clone(nullptr, &owner);
  EXPECT_EQ(Text(*clone), kExtendedText);
  // The owner passed to Clone reaches nested nodes, not just the root of the copy.
  EXPECT_EQ(clone->As<TCRJSONObject>().FindValue("stamp.t")->Owner(), &owner);

  // A high surrogate with no low one after it has no valid UTF-8 form, so a copy that went through
  // UTF-8 could not return it unchanged.
  const std::u16string lone_surrogate{0xD800, u'x'};
  EXPECT_EQ(
      TCRJSONWideString(nullptr, lone_surrogate).Clone()->As<TCRJSONString>().GetAsWideString(),
      lone_surrogate);
  // A regex without its pattern cannot be copied.
  EXPECT_RAISES(TCRJSONRegex().Clone(), JSONException, "Invalid value");
}

TEST(Tree, AssignFillsOnlyWhatMatches) {
  const auto target = Parse(R"({"a":1,"b":["x","y"],"c":true,"t":{"$timestamp":{"t":1,"i":2}}})");
  // Members match by name in any case. "B" overwrites "b" and brings its spelling, ["z"] replaces
  // only the first of two elements, "c" stays because the source lacks it, and "d" is dropped
  // because the target does. The target's order is kept.
  target->Assign(*Parse(R"({"B":["z"],"a":2.5,"d":0,"t":{"$timestamp":{"t":3,"i":4}}})"));
  EXPECT_EQ(Text(*target), R"({"a":2.5,"B":["z","y"],"c":true,"t":{"$timestamp":{"t":3,"i":4}}})");
  // Matching members must also be of compatible kinds: a string does not go into a number.
  EXPECT_THROW(target->Assign(*Parse(R"({"a":"text"})")), EInvalidCast);
  EXPECT_THROW(TCRJSONRegex().Assign(TCRJSONBinary()), EInvalidCast);
}

TEST(Tree, IsEqualComparesKindsAndNames) {
  const auto value = Parse(R"({"a":1,"b":[true]})");
  // Values are not compared: 1 equals 2 here and true equals false, so this must not be used to
  // tell whether two documents hold the same data.
  EXPECT_TRUE(value->IsEqual(*Parse(R"({"a":2,"b":[false]})")));
  // In turn: another order of members, another case in a name, another number of elements, and
  // another kind of root.
  for (const char* other :
       {R"({"b":[true],"a":1})", R"({"A":1,"b":[true]})", R"({"a":1,"b":[]})", "[]"}) {
    EXPECT_FALSE(value->IsEqual(*Parse(other))) << other;
  }
}

// A string kind that holds no text of its own.
class TBareString : public TCRJSONString {
 public:
  TBareString() : TCRJSONString(jtString, nullptr, jsAnsiString, 0) {}
  void SetValueSize(int32_t /*size*/) override {}

 private:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* /*parent*/, void* /*owner*/) const override {
    return std::make_unique<TBareString>();
  }
};

// A string kind that leaves out one of the four text methods gets an exception naming that method
// when it is called, not an empty text.
TEST(Tree, AStringKindMustKeepItsText) {
  TBareString bare;
  EXPECT_RAISES(bare.GetAsAnsiString(), Exception,
                "The TCRJSONString.GetAsAnsiString function must be overriden");
  EXPECT_RAISES(bare.GetAsWideString(), Exception,
                "The TCRJSONString.GetAsWideString function must be overriden");
  EXPECT_RAISES(bare.SetAsAnsiString("a"), Exception,
                "The TCRJSONString.SetAsAnsiString procedure must be overriden");
  EXPECT_RAISES(bare.SetAsWideString(u"a"), Exception,
                "The TCRJSONString.SetAsWideString procedure must be overriden");
}

// A string's size is its own, whatever it is set to, and its text stays as it was: for a text that
// its arena placed and for one on the heap, for a number held as digits and for one that cannot be
// (too many digits, a value of 2^58 or more, an exponent), and in their copies.
TEST(Tree, AStringsSizeLeavesItsText) {
  // The fifth and sixth numbers are 2^58 - 1 and 2^58, the values on either side of the limit.
  const char* const numbers[] = {"12.5",
                                 "-0.000123",
                                 "-65.61361699999998",
                                 "0",
                                 "288230376151711743",
                                 "288230376151711744",
                                 "1234567890123456789",
                                 "-1.5E+300"};
  // Left without its closing bracket, which is added where the text is used, so that each number
  // can bring its own leading comma.
  std::string document = R"(["abc","")";
  for (const char* number : numbers) document += std::string(",") + number;
  const auto root = Parse(document + "]");
  TCRJSONArray built;
  for (const char* text : {"abc", ""})
    built.AddElement(std::make_unique<TCRJSONAnsiString>(&built, text));
  for (const char* number : numbers)
    built.AddElement(std::make_unique<TCRJSONNumber>(&built, number, jtDouble));
  for (TCRJSONArray* array : {&root->As<TCRJSONArray>(), &built}) {
    ASSERT_EQ(array->Elements.Count(), 2 + static_cast<int>(std::size(numbers)));
    EXPECT_EQ(array->AsString(), document + "]");
    EXPECT_EQ(array->Clone()->AsString(), document + "]");
    for (int i = 0; i < array->Elements.Count(); ++i) {
      auto& string = array->Elements[i].As<TCRJSONAnsiString>();
      // The two strings come first, so element 2 is numbers[0], "12.5".
      const std::string text = i < 2 ? std::string(i == 0 ? "abc" : "") : numbers[i - 2];
      EXPECT_EQ(string.AsString(), text);
      EXPECT_EQ(string.GetAsWideString(), ToUtf16(text));
      // The text returned by TextIn may lie in this buffer, so the buffer has to outlive it and
      // each result is compared before the next call.
      TCRJSONAnsiString::TTextBuffer buffer;
      EXPECT_EQ(string.TextIn(buffer), text);
      // The size is a plain stored number, so negative and extreme values are valid here. The last
      // one, INT32_MIN, stays set for the checks after the loop, which must still find the whole
      // text.
      for (const int32_t size : {3, 4, 0, 1, -1, 1000, 5, INT32_MAX, INT32_MIN}) {
        string.SetSize(size);
        EXPECT_EQ(string.Size(), size);
        EXPECT_EQ(string.TextIn(buffer), text);
        EXPECT_EQ(string.Clone()->Size(), size);
        EXPECT_EQ(string.Clone()->AsString(), text);
        TCRJSONNumber assigned(nullptr, "1");
        if (string.Tag() == jtNumber) {
          assigned.Assign(string);
          EXPECT_EQ(assigned.Size(), size);
          EXPECT_EQ(assigned.Text(), text);
          EXPECT_EQ(assigned.NumberKind(), string.As<TCRJSONNumber>().NumberKind());
        }
      }
      // Only every other element is asked for Text() first, so GetValuePtr is tried both on
      // strings that have had that call and on strings that have not.
      if (i % 2 == 0) {
        EXPECT_EQ(string.Text(), text);
      }
      // Its bytes can be had and changed in place, however it held them.
      auto* bytes = static_cast<char*>(string.GetValuePtr());
      // An empty text has no bytes to point to and gives null.
      ASSERT_EQ(bytes == nullptr, text.empty());
      if (!bytes) continue;
      EXPECT_EQ(std::string_view(bytes, text.size()), text);
      bytes[0] = 'x';
      // "12.5" now reads "x2.5": the pointer leads to the node's own text, not to a copy.
      EXPECT_EQ(string.Value(), "x" + text.substr(1));
    }
  }
}

// A number built of a text that no reader gives keeps it as it is, in whichever form it holds it.
TEST(Tree, ANumberKeepsAnyText) {
  // Held as a value alone, these would change: "00012" would lose its zeros, ".5" could come back
  // as "0.5", and "-" has no digits at all.
  for (const char* text : {"", "-", ".", "1.", ".5", "-.5", "1.2.3", "--1", "abc", "00012"}) {
    const TCRJSONNumber number(nullptr, text);
    TCRJSONAnsiString::TTextBuffer buffer;
    EXPECT_EQ(number.TextIn(buffer), text);
    // As for other constructed strings, the size includes the terminator: 1 for "" and 6 for
    // "00012".
    EXPECT_EQ(number.Size(), static_cast<int32_t>(std::strlen(text) + 1));
    EXPECT_EQ(number.Clone()->AsString(), text);
    EXPECT_EQ(number.Text(), text);
  }
}

TEST(Tree, StringsKeepTheirSizeAndExposeTheirPayload) {
  TCRJSONAnsiString narrow;
  TCRJSONWideString wide;
  EXPECT_EQ(narrow.GetValuePtr(), nullptr);
  narrow.SetValue("a\"c");
  wide.Assign(narrow);
  EXPECT_EQ(narrow.Size(), 4);
  // Assigning converts the text and works out the size anew: 3 characters and a terminator at two
  // bytes each make 8.
  EXPECT_EQ(wide.Size(), 8);
  EXPECT_EQ(wide.AsString(), "a\"c");

  // Makes room for exactly two bytes, which the copy then fills; without this the pointer would
  // lead to the old text of another length.
  narrow.SetValueSize(2);
  CopyBytes(AsBytes("hi"), narrow.GetValuePtr());
  EXPECT_EQ(narrow.Value(), "hi");

  // Each kind takes the other's text, converted.
  narrow.SetAsWideString(u"é\U0001F600");
  wide.SetAsAnsiString("é\U0001F600");
  EXPECT_EQ(narrow.GetAsAnsiString(), "é\U0001F600");
  // "é" takes 2 bytes in UTF-8 and the emoji 4, plus the terminator. The wide string below has 1 +
  // 2 + 1 units, 8 bytes.
  EXPECT_EQ(narrow.Size(), 7);
  EXPECT_EQ(wide.GetAsWideString(), u"é\U0001F600");
  EXPECT_EQ(wide.Size(), 8);
  // A wide string counts characters here, not bytes, so 2 makes room for the four bytes written
  // next, low byte first.
  wide.SetValueSize(2);
  CopyBytes(AsBytes(std::string_view("h\0i\0", 4)), wide.GetValuePtr());
  EXPECT_EQ(wide.GetAsAnsiString(), "hi");
  EXPECT_RAISES(TCRJSONArray().GetValuePtr(), Exception, "Cannot access ValuePtr");
  EXPECT_RAISES(TCRJSONArray().AddElement(nullptr), JSONException, "Invalid value");
}

// The lists of a parsed tree, sized once, and those of a built one change alike.
TEST(Tree, ListsOfAParsedTreeChangeAsAnyOther) {
  const auto number = [](TCRJSONValue* parent, const char* text) {
    return std::make_unique<TCRJSONNumber>(parent, text);
  };
  const auto built = [&] {
    auto array = std::make_unique<TCRJSONArray>();
    for (const char* text : {"1", "2", "3"}) array->AddElement(number(array.get(), text));
    return array;
  };
  // Change is a plain function pointer, so these lambdas cannot capture anything; all they need
  // comes through the array.
  const struct {
    const char* Name;
    void (*Change)(TCRJSONArray&);
    const char* Text;
  } changes[] = {
      {"add", [](TCRJSONArray& a) { a.AddElement(std::make_unique<TCRJSONNull>(&a)); },
       "[1,2,3,null]"},
      {"insert", [](TCRJSONArray& a) { a.Elements.Insert(1, std::make_unique<TCRJSONNull>(&a)); },
       "[1,null,2,3]"},
      {"extract", [](TCRJSONArray& a) { EXPECT_EQ(a.Elements.Extract(0)->AsString(), "1"); },
       "[2,3]"},
      {"delete", [](TCRJSONArray& a) { a.DeleteElement(&a.Elements[2]); }, "[1,2]"},
      {"clear and add",
       [](TCRJSONArray& a) {
         a.Elements.Clear();
         // Nine elements are more than the three the parsed list was sized for, so it has to grow
         // after being emptied.
         for (int i = 0; i < 9; ++i) a.AddElement(std::make_unique<TCRJSONNull>(&a));
         a.Elements.Delete(8);
       },
       "[null,null,null,null,null,null,null,null]"},
  };
  for (const auto& change : changes) {
    TCRJSONValuePtr parsed = Parse("[1,2,3]");
    TCRJSONValuePtr own = built();
    for (TCRJSONValue* array : {parsed.get(), own.get()}) {
      change.Change(array->As<TCRJSONArray>());
      EXPECT_EQ(Text(*array), change.Text) << change.Name;
    }
    EXPECT_EQ(parsed->As<TCRJSONArray>().Elements.IndexOf(nullptr), -1);
  }

  // Elements that fill more than the block that holds their array: their items lie elsewhere.
  std::string text = "[";
  for (int i = 0; i < 300; ++i) text += Format("%d,", i);
  text.back() = ']';
  TCRJSONValuePtr parsed = Parse(text);
  auto& array = parsed->As<TCRJSONArray>();
  EXPECT_EQ(Text(array), text);
  array.DeleteElement(&array.Elements[0]);
  array.AddElement(std::make_unique<TCRJSONNull>(&array));
  // Drops "[0," from the front, 3 characters, and "]" from the end, which leaves size - 4
  // characters, from "1," up to "299".
  EXPECT_EQ(Text(array), "[" + text.substr(3, text.size() - 4) + ",null]");
}

TEST(Tree, NodesOfALargeTreeOutliveItOnAnyThread) {
  // Enough nodes for blocks of every size, the largest several times over.
  std::string text = "[";
  for (int i = 0; i < 60'000; ++i) text += Format(R"({"k":"value %d","l":[%d,null]},)", i, i);
  text.back() = ']';
  auto root = Parse(text);
  auto& array = root->As<TCRJSONArray>();
  std::vector<TCRJSONValuePtr> kept;
  // Taken from the highest index down, so that one extraction does not shift the next.
  for (const int index : {59'999, 30'000, 0}) kept.push_back(array.Elements.Extract(index));
  array.DeleteElement(&array.Elements[1]);
  // From here on the reference array is dangling; only the extracted nodes may be used, and they
  // must keep alive whatever memory they lie in.
  root.reset();

  EXPECT_EQ(Text(*kept[0]), R"({"k":"value 59999","l":[59999,null]})");
  // Frees a node on a thread that did not create it. The join comes before the next read, which
  // checks that the remaining node is unharmed.
  std::thread([&] { kept[1].reset(); }).join();
  EXPECT_EQ(Text(*kept[2]), R"({"k":"value 0","l":[0,null]})");
}

// Paths and owners that a node does not hold live in a table of the process. A child forked while
// another thread was changing it must find what was set before the fork, and change it too.
TEST(Tree, AChildForkedWhileAThreadSetsPathsKeepsThemAndSetsItsOwn) {
  constexpr unsigned kChildSeconds = 10;
  TCRJSONNull kept;
  // Set before the thread starts, so every child must find it.
  kept.SetPath("kept");
  std::atomic<bool> done = false;
  std::thread setter([&] {
    TCRJSONNull node;
    int owner = 0;
    for (int i = 0; !done; ++i) {
      node.SetPath(i % 2 == 0 ? "even" : "odd");
      node.SetOwner(i % 2 == 0 ? &owner : nullptr);
    }
  });
  std::vector<pid_t> children;
  for (int fork_number = 0; fork_number < 40; ++fork_number) {
    // Waits from 0 to 1950 microseconds spread the forks over different moments of the setter's
    // work.
    std::this_thread::sleep_for(std::chrono::microseconds(50 * fork_number));
    // Only the calling thread exists in the child. A lock that the setter held at this moment
    // would never be released there, and the child's first SetPath would wait for ever.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // Set in each child, since a pending alarm is not inherited through fork.
      alarm(kChildSeconds);  // A hung child ends by the signal, which its parent sees.
      TCRJSONNull own;
      own.SetPath("own");
      int owner = 0;
      own.SetOwner(&owner);
      // Leaves without returning to the test framework: the child would otherwise go on with the
      // loop and the remaining tests, and a failed expectation in it would not reach the parent.
      _exit(kept.Path() == "kept" && own.Path() == "own" && own.Owner() == &owner ? 0 : 1);
    }
    children.push_back(child);
  }
  // Must come before the join, as the setter runs until it sees this.
  done = true;
  setter.join();
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "the child hung" : "the child lost what was set");
  }
}

}  // namespace
}  // namespace xelvantis::test
