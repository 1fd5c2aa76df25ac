/*
 * Drives the connection string builder with a map in place of the object that owns the settings.
 * The callbacks read and write the map, so parsing a text changes values_ and printing reads it
 * back. The outer builder has one parameter of its own and nests the inner builder, which has the
 * rest, and the tests expect parsing, printing, lookup and ciphers to span both. A setter that
 * throws on a chosen value shows how a half applied text is undone.
 */
#include <map>

#include "access/prop_codes.h"
#include "access/settings/connection_string_builder.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The codes are both the parameter codes given to the builders and the keys of the value map.
enum { kServer = 1, kPassword, kPort, kSSL, kKind, kOuter };

class TInnerBuilder : public TCRConnectionStringBuilder {
 public:
  TInnerBuilder(TGetConnectionStringParamMethod get, TSetConnectionStringParamMethod set)
      : TCRConnectionStringBuilder(std::move(get), std::move(set)) {
    AddParam(ppNormal, "Data Source", {"Host", "Server"}, kServer, ptString, "");
    AddParam(ppNormal, "Password", {}, kPassword, ptString, "");
    // The last list holds further values that are not printed, just like the default 3050, so
    // Port=0 gives an empty text.
    AddParamWithValues(ppNormal, "Port", {}, kPort, ptInteger, 3050, {0});
    AddParam(ppLow, "Use SSL", {}, kSSL, ptBoolean, false);
    // The prefix tk is optional when parsing and left out when printing: UTC and tkutc both print
    // as Kind=UTC.
    AddParam(ppHigh, "Kind", {}, kKind, ptEnum, 0, {"tkLocal", "tkUTC"}, "tk");
    // Accepted in a text but never passed to the callbacks. The map has no such key, so at() would
    // throw if it were.
    AddParam(ppNormal, "Provider", {}, prIgnoredParam, ptString, "");
  }
};

class TOuterBuilder : public TConnectionStringBuilder {
 public:
  TOuterBuilder(TGetConnectionStringParamMethod get, TSetConnectionStringParamMethod set)
      : TConnectionStringBuilder(std::move(get), std::move(set)) {
    // Printed first despite its lowest priority, because priorities order the parameters inside
    // one builder and the nested builder prints after this one.
    AddParam(ppLowest, "Outer", {}, kOuter, ptInteger, 0);
    SetExtBuilderClass(ClassOf<TInnerBuilder>);
  }

 protected:
  // Lets "Port=" through although an empty text is no integer. The port then has its default,
  // 3050.
  bool IsExtraParam(std::string_view name, std::string_view value) override {
    return value.empty() && SameText(name, "Port");
  }
};

class ConnectionString : public ::testing::Test {
 protected:
  std::string Normalized(std::string_view text) {
    builder_.SetConnectionString(text);
    return builder_.GetConnectionString();
  }

  // Catches only the builder's own error type. The setter throws a plain Exception, so its failure
  // must arrive here wrapped, or the test fails.
  std::string ErrorOf(std::string_view text) {
    try {
      builder_.SetConnectionString(text);
    } catch (const EConnectionStringError& error) {
      return error.Message();
    }
    return "accepted";
  }

  // Starts at the defaults and needs a key for each stored parameter, since the callbacks use
  // at().
  std::map<int, Variant> values_ = {{kServer, ""}, {kPassword, ""}, {kPort, 3050},
                                    {kSSL, false}, {kKind, 0},      {kOuter, 0}};
  std::string refused_ = "refused";
  int sets_ = 0;
  // Declared last, so the members that its callbacks use are built before it and destroyed after
  // it.
  TOuterBuilder builder_{[this](int prop) { return values_.at(prop); },
                         [this](int prop, const Variant& value) {
                           // Checked before the value is stored or counted, so a refused value
                           // leaves the map as it was.
                           if (value.AsString() == refused_) throw Exception("Bad " + refused_);
                           values_.at(prop) = value;
                           ++sets_;
                         }};
};

TEST_F(ConnectionString, PrintsWhatDiffersFromTheDefaultsByPriority) {
  EXPECT_EQ(Normalized(" use ssl = TRUE ;; host=a b; Outer=7; kind=UTC; Port=1;Provider=x;"),
            "Outer=7;Kind=UTC;Data Source=a b;Port=1;Use SSL=True");
  EXPECT_EQ(builder_.GetParamNames(), "Outer;Kind;Data Source;Port;Use SSL");
  // A text describes the whole state: Outer, Port and Use SSL from the text before are not
  // mentioned and return to their defaults.
  EXPECT_EQ(Normalized("Server=later;Kind=tkutc"), "Kind=UTC;Data Source=later");
  // An unknown name for Kind raises no error and ends up as the default.
  EXPECT_EQ(Normalized("Port=0;Kind=Martian"), "");
  EXPECT_EQ(Normalized("Port="), "");
  EXPECT_EQ(values_[kPort].AsInteger(), 3050);
  EXPECT_EQ(builder_.FindParamByName("SERVER"), builder_.FindParamByCode(kServer));
  // One outer parameter and six inner ones, with the ignored Provider included.
  EXPECT_EQ(builder_.GetAllParams().size(), 7U);
}

TEST_F(ConnectionString, LeavesTheOwnerAloneWhenTheTextIsWhatItPrints) {
  builder_.SetConnectionString("Host=a;Port=1");
  const int sets = sets_;
  builder_.SetConnectionString(builder_.GetConnectionString());
  EXPECT_EQ(sets_, sets);
  // The same settings in another order are a different text, so the setters run again even though
  // the outcome is equal.
  builder_.SetConnectionString("Port=1;Host=a");
  EXPECT_GT(sets_, sets) << "another text is applied again";
  EXPECT_EQ(builder_.GetConnectionString(), "Data Source=a;Port=1");
}

TEST_F(ConnectionString, EveryValueSurvivesPrintingAndParsing) {
  using namespace std::string_literals;
  // The s suffix keeps the length, so the value with an embedded nul is not cut short. The last
  // value would switch Use SSL off if its quote and semicolon were not protected, which is why
  // that setting is checked too.
  for (const std::string& value :
       {"a;b"s, "a=b"s, "\""s, "\"\""s, "\"quoted\""s, "a\"b"s, " edge "s, "\tx\n"s, " "s, "it's"s,
        "/* open"s, "//host/share"s, "-- x"s, "пароль ü"s, "nul\0\1"s, "x\";Use SSL=False"s}) {
    values_[kPassword] = value;
    values_[kSSL] = true;
    const std::string text = builder_.GetConnectionString();
    // Clears the settings first. Setting the printed text straight back would count as unchanged
    // and call no setter, so the parser would go untested.
    builder_.SetConnectionString("");
    builder_.SetConnectionString(text);
    EXPECT_EQ(values_[kPassword].AsString(), value) << text;
    EXPECT_TRUE(values_[kSSL].AsBoolean()) << text;
    EXPECT_EQ(builder_.UnquoteValue(builder_.QuoteValue(value)), value);
  }
  // A quote inside a value that does not begin with one is an ordinary character.
  builder_.SetConnectionString("Password=a\"b;Port=1");
  EXPECT_EQ(values_[kPassword].AsString(), "a\"b");
}

TEST_F(ConnectionString, AMalformedTextChangesNothingAndShowsNoPassword) {
  // Each text is paired with a part of its message. Positions count from 1: "Password=a;" takes 11
  // characters, so the piece after it is at 12.
  const std::pair<std::string, std::string> cases[] = {
      {"=hunter2", "Connection parameter name missing"},
      {"Host=a;HOST=b", "can't be added twice: HOST"},
      {"Host=new;Foo=hunter2", "name is unknown: Foo"},
      {"db://me:hunter2@host?ssl=1", "name is unknown"},
      {"Password=\"hunter2;Use SSL=True", "position 1 has a wrongly quoted value"},
      {"Password=\"a\"hunter2", "wrongly quoted"},
      {"Password=a;hunter2;Use SSL=True", "position 12 has no value"},
      {"Host=new;Port=q1", "Invalid connection parameter or value:\n  Port=q1\n"},
      {"Port=1 Password=hunter2", "Port=***"},
      {"Use SSL=ture", "Use SSL=ture"},
      {"Host=new;Password=hunter2", "Password=***\nBad ***"},
      {"Host=a;server=b", "can't be added twice: server"},
      {"Data Source=a;Port=1;HOST=b", "can't be added twice: HOST"},
      // An unquoted password ends at the first semicolon, and what follows may be the rest of it.
      {"Password=a;hunter2=1", "name is unknown: ***"},
      {"Password=a;Port=hunter2", "Port=***"},
      {"Password=a;Use SSL=hunter2", "Use SSL=***"},
      {"Host=a;Password=b;Port=1;Host=hunter2", "can't be added twice: ***"},
  };
  refused_ = "hunter2";
  // None of these values is a default, so a lost one is noticed. Port=0 is not printed, so
  // restoring from the printed text would wrongly give 3050.
  builder_.SetConnectionString("Host=old;Port=0;Use SSL=True");
  const auto before = values_;
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(ErrorOf(text), ::testing::AllOf(HasSubstr(message), Not(HasSubstr("hunter2"))));
    EXPECT_TRUE(values_ == before) << text;
  }
}

TEST_F(ConnectionString, ReportsTheFirstErrorWhenTheOldSettingsFailToo) {
  builder_.SetConnectionString("Host=old;Port=1");
  // Set after the old host was stored, so putting that host back now throws as well. The message
  // must still be about Foo.
  refused_ = "old";
  EXPECT_THAT(ErrorOf("Foo=1"), HasSubstr("name is unknown: Foo"));
  EXPECT_EQ(values_[kPort].AsInteger(), 1);
}

TEST_F(ConnectionString, PassesValuesThroughTheCipherMethodsOfTheWholeChain) {
  // Reversing undoes itself, so one function serves both directions: cba is stored as abc and
  // printed as cba. Other parameters pass unchanged.
  const auto reverse = [](int prop, std::string_view text) {
    return prop == kPassword ? std::string(text.rbegin(), text.rend()) : std::string(text);
  };
  builder_.SetDecryptMethod(reverse);
  builder_.SetEncryptMethod(reverse);
  EXPECT_EQ(Normalized("password=cba"), "Password=cba");
  EXPECT_EQ(values_[kPassword].AsString(), "abc");
}

TEST_F(ConnectionString, NamesTheParameterThatCannotBePrinted) {
  // An integer where a boolean is expected, which fails in printing and not in parsing.
  values_[kSSL] = 1;
  EXPECT_RAISES(builder_.GetConnectionString(), EConnectionStringError,
                "Connection parameter: Use SSL\r\nCould not convert into boolean value");
}

TEST_F(ConnectionString, KnowsOnlyTheKeywordsThatItHasNow) {
  builder_.SetExtBuilderClassIfChanged(ClassOf<TInnerBuilder>);
  // Has the code of Outer and takes its place. If both remained, the text below would contain
  // Outer=2 as well.
  builder_.AddParam(ppHighest, "Renamed", {}, kOuter, ptInteger, 0);
  EXPECT_EQ(builder_.GetItem(builder_.GetCount() - 1).Name, "Renamed");
  EXPECT_EQ(Normalized("Port=1;renamed=2"), "Renamed=2;Port=1");
  builder_.RemoveParam(kOuter);
  EXPECT_THAT(ErrorOf("Renamed=3"), HasSubstr("name is unknown: Renamed"));
  builder_.FreeExtBuilder();
  EXPECT_THAT(ErrorOf("Port=2"), HasSubstr("name is unknown: Port"));
}

TEST(ConnectionStringDefaults, AreTheOwnersToChangeInTheNestedBuilderToo) {
  std::map<int, Variant> values;
  TConnectionStringBuilder builder(
      [&](int prop) { return values.at(prop); },
      [&](int prop, const Variant& value) { values[prop] = value; },
      [](int prop, Variant& value) { value = prop == kPort ? Variant(1) : value; });
  builder.SetExtBuilderClass(ClassOf<TInnerBuilder>);
  // Filled only once both builders are set up, so reading a setting any earlier would throw from
  // at(). The default of the port is now 1, which is why 3050 is printed and an empty text stores
  // 1.
  values = {{kServer, ""}, {kPassword, ""}, {kPort, 3050}, {kSSL, false}, {kKind, 0}};
  EXPECT_EQ(builder.GetConnectionString(), "Port=3050");
  builder.SetConnectionString("");
  EXPECT_EQ(values[kPort].AsInteger(), 1);
}

}  // namespace
}  // namespace xelvantis::test
