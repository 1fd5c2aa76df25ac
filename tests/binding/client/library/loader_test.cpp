#include <dlfcn.h>

#include <map>

#include "binding/database_test_base.h"
#include "support/paths.h"

namespace xelvantis {
namespace {

using test::Client;
using TOverrides = std::map<std::string, void*, std::less<>>;

// The current stand-in with some functions replaced; null takes one away.
std::unique_ptr<TGDS> Altered(const TOverrides& overrides) {
  // The handle stays open, so the addresses handed to the TGDS remain valid for as long as it
  // lives.
  void* library = dlopen(test::LibraryOf(Client::kCurrent).c_str(), RTLD_LAZY);
  // The lookup refers to this function's locals, so symbols have to be resolved before the
  // constructor returns.
  return std::make_unique<TGDS>("altered", [&](const char* name) {
    const auto found = overrides.find(name);
    return found == overrides.end() ? dlsym(library, name) : found->second;
  });
}

// Gives a function the form in which dlsym returns one. The unary plus at the calls turns a lambda
// without captures into the plain function pointer needed here.
template <class Function>
void* Symbol(Function* function) {
  return reinterpret_cast<void*>(function);
}

TEST(ClientVersion, IsReadFromItsText) {
  // Two versions stand in one text: the four numbers come from the part before the space, while
  // VerStr and Version come from the "3.0" after the name, as 30'000.
  const TClientVersion firebird = ParseClientVersion("LI-V6.3.11.33637 Firebird 3.0 Beta");
  EXPECT_EQ(std::tuple(firebird.IsFirebird, firebird.PlatformCode, firebird.Distribution,
                       firebird.VerStr, firebird.Version),
            std::tuple(true, "li", 'v', "3.0", 30'000));
  EXPECT_EQ(std::tuple(firebird.Major, firebird.Minor, firebird.MinorMinor, firebird.Build),
            std::tuple(6, 3, 11, 33637));
  // Parts that the text lacks count as zero, and an empty text is accepted.
  const TClientVersion other = ParseClientVersion("WI-T7.1");
  EXPECT_EQ(std::tuple(other.IsFirebird, other.Minor, other.Build), std::tuple(false, 1, 0));
  EXPECT_NO_THROW(ParseClientVersion(""));
}

TEST(ClientLibrary, BindsWhatItsVersionHas) {
  const auto current = Altered({});
  EXPECT_TRUE(current->isc_dsql_batch_execute.IsLinked() &&
              current->isc_array_get_slice.IsLinked());
  EXPECT_EQ(current->CancelOperationOption(), kCancelRaise);

  const auto seventh = Altered({{"isc_get_client_major_version", Symbol(+[] { return 7; })},
                                {"isc_get_client_minor_version", Symbol(+[] { return 1; })},
                                {"isc_array_put_slice2", nullptr}});
  EXPECT_EQ(seventh->ClientVersion().Version, kClient71);
  EXPECT_TRUE(seventh->isc_start_savepoint.IsLinked());
  EXPECT_FALSE(seventh->isc_dsql_batch_execute.IsLinked() ||
               seventh->isc_array_put_slice.IsLinked());

  // Without isc_get_client_version the library counts as version 5, and without
  // fb_cancel_operation it cancels by kDsqlCancel. The current library is asked again because the
  // option belongs to each library, not to the process.
  const auto fifth = Altered({{"isc_get_client_version", nullptr},
                              {"isc_rollback_retaining", nullptr},
                              {"fb_cancel_operation", nullptr}});
  EXPECT_EQ(fifth->ClientVersion().VerStr, "5");
  EXPECT_EQ(fifth->CancelOperationOption(), kDsqlCancel);
  EXPECT_EQ(current->CancelOperationOption(), kCancelRaise);
  EXPECT_RAISES(fifth->isc_encode_sql_date(nullptr, nullptr), Exception,
                "GDS function is not linked");
  // Here the version text is there but the minor number is not, and the constructor raises instead
  // of guessing.
  EXPECT_RAISES(Altered({{"isc_get_client_minor_version", nullptr}}), Exception, "not linked");
}

TEST(ClientLibrary, DecodesAnErrorWhateverItsBytes) {
  const TStatusVector status{kArgGds,    kIscRandom,
                             kArgString, reinterpret_cast<ISC_STATUS>("a\xFF"),
                             kArgGds,    kIscLostDbConnection};
  const EXVCError error =
      Altered({{"fb_sqlstate", nullptr}})->GetErrorText(status.data(), /*utf8=*/true);
  // The byte FF is no UTF-8 and becomes U+FFFD. A carriage return joins the messages, the first
  // code is the one reported, and without fb_sqlstate the state stays empty.
  EXPECT_EQ(error.Message(), "a\uFFFD\rconnection lost to database");
  EXPECT_EQ(error.IscErrorCode(), kIscRandom);
  EXPECT_EQ(error.SqlState(), "");
}

TEST(LibraryList, SharesLibrariesByNameAndSkipsRefusedOnes) {
  TGDSList list;
  const std::string current = test::LibraryOf(Client::kCurrent);
  EXPECT_RAISES(list.GetGDS(" libnothing.so "), Exception,
                "Cannot load client library: libnothing.so");
  // The failed load left no entry behind.
  EXPECT_EQ(list.FindGDS(""), nullptr);

  TGDS& firebird = list.GetGDS("", DefaultClientLibraryName("a.FDB"));
  EXPECT_TRUE(firebird.ClientVersion().IsFirebird);
  // An empty name takes a library that is already loaded, so the default given with it is not
  // used.
  EXPECT_EQ(&list.GetGDS("", current), &firebird);
  // A refused library is passed over when no name is given, so the default gets loaded, but its
  // own name still finds it, whatever the case or the spaces around it.
  firebird.Refuse();
  TGDS& vendor = list.GetGDS("", current);
  EXPECT_NE(&vendor, &firebird);
  EXPECT_EQ(&list.GetGDS(" LIBFBCLIENT.SO"), &firebird);
  EXPECT_EQ(DefaultClientLibraryName("a.fdb.gdb"), "libgds.so");

  std::string notices;
  for (const char* connection : {"a", "b", "c"}) {
    // A second registration under the same key is ignored, so "again" is never added. With b
    // withdrawn, shutdown notifies the latest first: "ca".
    vendor.RegisterConnection([&notices, connection] { notices += connection; }, connection);
    vendor.RegisterConnection([&] { notices += "again"; }, connection);
    if (connection[0] == 'b') vendor.UnregisterConnection(connection);
  }
  list.Shutdown();
  EXPECT_EQ(notices, "ca");
}

// What the dynamic linker said comes after the name, then where to point it.
TEST(ClientLibrary, ThatCannotBeLoadedIsNamedWithTheReasonAndTheWayToPointAtIt) {
  const test::TTempDir dir;
  const std::string text_file = dir / "libtext.so";
  test::WriteFile(text_file, "not a library");
  const std::string hint =
      "; set LD_LIBRARY_PATH to the folder that holds it, or give its whole path as ClientLibrary";
  const std::pair<std::string, std::string> cases[] = {
      {"libnothing.so", "libnothing.so: cannot open shared object file: No such file or directory"},
      {text_file, text_file + ": file too short"}};
  for (const auto& [name, reason] : cases) {
    // Clang 14 lets no lambda capture a structured binding.
    const std::string& library = name;
    SCOPED_TRACE(library);
    EXPECT_RAISES(TGDS{library}, Exception,
                  "Cannot load client library: " + library + " (" + reason + ")" + hint);
  }
}

class MissingEntryPoint : public test::TDatabaseTestBase {
 protected:
  // The global list is emptied first, so that no library loaded earlier is picked. The property
  // then selects the altered one by the name that Altered gave it, which must happen before
  // Connect.
  void UseClientWithout(const char* function) {
    GDSList().Shutdown();
    GDSList().Add(Altered({{function, nullptr}}));
    connection_ = NewConnection(Client::kCurrent);
    connection_->SetProp(prClientLibrary, "altered");
  }
};

// The gap shows while connecting, before any statement runs, and the connection must not be left
// half open.
TEST_F(MissingEntryPoint, ThatConnectingNeedsLeavesTheConnectionClosed) {
  UseClientWithout("isc_dsql_fetch");
  EXPECT_RAISES(connection_->Connect(), Exception, "GDS function is not linked");
  EXPECT_FALSE(connection_->GetConnected());
}

TEST_F(MissingEntryPoint, FailsItsOperationAndLeavesTheConnectionUsable) {
  UseClientWithout("isc_create_blob2");
  connection_->Connect();
  Transaction().StartTransaction();
  Define({"CREATE TABLE T (B BLOB)"});
  // Only writing a blob needs the missing function, so the failure comes here. The query after it
  // runs in the same transaction and finds no row.
  EXPECT_RAISES(Execute("INSERT INTO T VALUES (?)", {{dtBlob, "x"}}), Exception,
                "GDS function is not linked");
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 0);
}

}  // namespace
}  // namespace xelvantis
