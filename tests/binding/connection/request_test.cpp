// What a connection and a transaction hand to the client library.

#include <gmock/gmock.h>

#include "binding/connection/connection_string_builder.h"
#include "binding/connection/gds_connection.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(DatabasePath, JoinsEachForm) {
  const struct {
    TDatabaseAddress Address;
    TIPVersion IPVersion;
    const char* SSL;
    const char* Path;
  } cases[] = {
      {{"db1", "3050", _TCP, "D"}, ivIPBoth, "", "db1:D"},
      {{"db1", "GDS_DB", _TCP, "D"}, ivIPBoth, "", "db1:D"},
      {{"db1/", "3051", _TCP, "D"}, ivIPBoth, "", "db1/3051:D"},
      {{"db1/3052", "3051", _TCP, "D"}, ivIPBoth, "?s??", "db1/3052?s??:D"},
      {{"db1", "3050", _TCP, "D"}, ivIPBoth, "?s??", "db1/3050?s??:D"},
      {{"db1", "", _TCP, "D"}, ivIPBoth, "?s??", "db1/3050?s??:D"},
      {{"db1/3052", "3051", _TCP, "D"}, ivIPv4, "", "inet4://db1:3052/D"},
      {{"", "3050", _Local, "D"}, ivIPv6, "", "inet6://:3050/D"},
      {{"srv", "3051", _NetBEUI, "D"}, ivIPBoth, "", R"(\\srv@3051\D)"},
      {{"srv", "0", _NetBEUI, "D"}, ivIPBoth, "", R"(\\srv\D)"},
      {{"srv", "3051", _SPX, "D"}, ivIPBoth, "", "srv@D"},
      {{"srv", "3051", _Local, "D"}, ivIPv4, "?s??", "D"},
      {{"", "3051", _TCP, "D"}, ivIPBoth, "", "D"},
      {{"", "3050", _TCP, "h/1?ssl=true??:D"}, ivIPBoth, "?s??", "h/1?ssl=true??:D"},
      {{"srv", "3051", _TCP, "xnet://D"}, ivIPBoth, "?s??", "xnet://D"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildDatabasePath(c.Address, c.IPVersion, c.SSL), c.Path);

  // This switch is global, so it is put back at the end; otherwise later tests in the process
  // would get ports they do not expect.
  AlwaysAddPort = true;
  EXPECT_EQ(BuildDatabasePath({"db1", "gds_db", _TCP, "D"}, ivIPBoth, ""), "db1/gds_db:D");
  AlwaysAddPort = false;
}

TEST(DatabasePath, RefusesToDropSSL) {
  // These forms have no place for the SSL part, so building the path has to fail rather than
  // quietly connect without encryption.
  for (const auto& [protocol, version] :
       {std::pair(_TCP, ivIPv4), {_TCP, ivIPv6}, {_NetBEUI, ivIPBoth}, {_SPX, ivIPBoth}}) {
    EXPECT_THROW(BuildDatabasePath({"srv", "3051", protocol, "D"}, version, "?ssl=true??"),
                 Exception);
  }
  // With the host written inside the database text there is no separate server to attach the SSL
  // part to, so this is refused as well.
  EXPECT_RAISES(BuildDatabasePath({"", "3050", _TCP, "srv:/data/D"}, ivIPBoth, "?ssl=true??"),
                Exception, "apart from the database");
}

// The addresses are picked so that no field is lost in the path: an SPX path carries no port, so
// the port is empty, and a bare path reads back as TCP on 3050. Neither the colon of a drive
// letter nor those within brackets may be taken for the end of a server name.
TEST(DatabasePath, SplitsWhatItJoins) {
  for (const TDatabaseAddress& address : {TDatabaseAddress{"[::1]", "3051", _TCP, "db"},
                                          {"srv", "gds_db", _NetBEUI, "x.gdb"},
                                          {"srv", "9", _NetBEUI, "x.gdb"},
                                          {"srv", "", _SPX, "x.gdb"},
                                          {"", "3050", _TCP, R"(X:\x.gdb)"}}) {
    EXPECT_EQ(SplitDatabasePath(BuildDatabasePath(address, ivIPBoth, ""), true), address);
  }
}

std::string DPB(std::string_view params, int64_t client_version = kClient9) {
  TAttachOptions options;
  options.Params = SplitParamLines(params);
  TClientVersion client;
  client.Version = client_version;
  // Eight hex digits are four bytes: the version 01, then the dialect item as 3F, its length 01
  // and its value.
  return ToHex(BuildDPB(options, client)).substr(8);  // After the version and the dialect.
}

TEST(DatabaseParameters, EncodeEachKindOfItem) {
  // After the version, each item is a code, a length and that many bytes: user "u" becomes 1C 01
  // 75.
  EXPECT_EQ(ToHex(BuildDPB({"u", "p", "c", "r", true, true, true, 1, {}}, {})),
            "011C01751D01703001633C01724901004801013F0101");
  const std::pair<const char*, const char*> cases[] = {
      {"isc_dpb_num_buffers=250\n NUM_BUFFERS = 256", "0501FA050400010000"},
      {"sweep_interval=20000;sweep=x;begin_log=", "1604204E00000A0102190100"},
      {"online_dump=1;utf8_filename;force_write;=3", "21014D00"},
      {"process_name='a;b'", "4A0527613B6227"},
      {"wirecompression=true;set_bind=x", ""},
  };
  for (const auto& [params, bytes] : cases) EXPECT_EQ(DPB(params), bytes) << params;
  // The setting is sent as text to this client, 20 bytes long or 14 in hexadecimal, while the
  // default client above gets nothing for it.
  EXPECT_EQ(DPB("wirecompression=true", kClient3), "5714" + ToHex(AsBytes("WireCompression=true")));

  EXPECT_RAISES(DPB("page_size=4096"), Exception, "Unsupported DPB constant (isc_dpb_page_size)");
  EXPECT_RAISES(DPB("foo=1"), Exception, "Unknown DPB constant (foo)");
  EXPECT_THROW(DPB("verify=yes"), EConvertError);
  // The length is stored in a single byte, so 256 characters cannot be encoded and must raise
  // instead of wrapping round to 0.
  EXPECT_THAT([] { DPB("password=" + std::string(256, 'z')); },
              testing::ThrowsMessage<Exception>("The value of password is longer than 255 bytes"));
}

TEST(TransactionParameters, EncodeLevelsAndLines) {
  const auto tpb = [](TCRIsolationLevel level, bool read_only, const char* params) {
    return ToHex(BuildTPB(level, read_only, SplitParamLines(params)));
  };
  // The level already brings nowait (07), so naming it again adds nothing, while wait (06) is
  // appended after the access mode.
  EXPECT_EQ(tpb(ilReadCommitted, false, "nowait; isc_tpb_WAIT"), "030F11070906");
  EXPECT_EQ(tpb(ilSnapshot, true, ""), "03020708");
  // The first lock_timeout is not a number and yields 10, stored as 0A000000; the second adds
  // nothing.
  EXPECT_EQ(tpb(ilIsolated, false, "lock_timeout=x;lock_timeout=5"), "03010915040A000000");
  // A custom level contributes nothing of its own, not even the read-only flag. Here repeats are
  // kept, because each lock_read needs the shared that follows it.
  EXPECT_EQ(tpb(ilCustom, true, "lock_read=A;shared;lock_read=B;shared;consistency"),
            "030A0141030A01420301");
  EXPECT_RAISES(tpb(ilReadUnCommitted, false, ""), Exception,
                "Unsupported transaction isolation level");
  EXPECT_RAISES(tpb(ilCustom, false, "verb_time"), Exception,
                "Unsupported TPB constant (isc_tpb_verb_time)");
  EXPECT_RAISES(tpb(ilCustom, false, "lock_timeout=1;foo"), Exception,
                "Unknown TPB constant (foo)");
}

TEST(ServerVersion, IsReadFromItsText) {
  const auto read = [](const char* text) {
    const TServerVersion version = ParseServerVersion(text);
    return Format("%s %d %d", version.Text, version.Major, version.Minor);
  };
  EXPECT_EQ(read("WI-V6.3.0.4870 Firebird 3.0"), "6.3.0.4870 6 3");
  EXPECT_EQ(read("WI-V12.0.1.123"), "12.0.1.123 12 0");
  // Text that yields no version gives an empty string, major 0 and minor -1, not an exception.
  EXPECT_EQ(read("V1.2"), " 0 -1");
  EXPECT_EQ(read("no number 1.0"), " 0 -1");
}

TEST(ConnectionString, SetsPropertiesUnderEverySpellingAndPrintsThemBack) {
  TGDSConnection connection;
  TXVCConnectionStringBuilder builder(
      [&](int prop) { return connection.GetProp(prop); },
      [&](int prop, const Variant& value) { connection.SetProp(prop, value); });
  builder.SetConnectionString(
      "Server=h;UID=u;Port=0;Charset=UTF8;Protocol=SPX;IPVersion=ivIPv6;UseSSL=True;"
      "SSL Client Cert File=c;SQLDialect=1");
  EXPECT_EQ(connection.GetProp(prProtocol), _SPX);
  // Several spellings go in, but each property is printed under one fixed name, and Port=0 is left
  // out.
  EXPECT_EQ(
      builder.GetConnectionString(),
      "Data Source=h;User ID=u;Character Set=UTF8;Protocol=SPX;IP Version=ivIPv6;Use SSL=True;"
      "SSL ClientCertFile=c;SQLDialect=1");
  // An empty string puts properties back to their defaults, so the port is 3050 again instead of
  // keeping the earlier value.
  builder.SetConnectionString("");
  EXPECT_EQ(connection.GetProp(prPort), "3050");
}

}  // namespace
}  // namespace xelvantis
