#include "binding/connection/connection_string_builder.h"

#include "binding/connection/database_path.h"
#include "binding/prop_codes.h"

namespace xelvantis {

TXVCConnectionStringBuilder::TXVCConnectionStringBuilder(
    TGetConnectionStringParamMethod get, TSetConnectionStringParamMethod set,
    TCheckConnectionStringParamDefValueMethod check_default)
    : TCRConnectionStringBuilder(std::move(get), std::move(set), std::move(check_default)) {
  using TSynonyms = std::vector<std::string>;
  const auto add_text = [this](const char* name, TSynonyms synonyms, int prop) {
    AddParam(ppNormal, name, std::move(synonyms), prop, ptString, "");
  };
  const auto add_flag = [this](const char* name, TSynonyms synonyms, int prop) {
    AddParam(ppNormal, name, std::move(synonyms), prop, ptBoolean, false);
  };

  add_text("Data Source", {"Host", "Server"}, prServer);
  add_text("Database", {}, prDatabase);
  AddParamWithValues(ppNormal, "Port", {}, prPort, ptInteger, 3050, {Variant(0)});
  add_text("User ID", {"UserID", "UID", "User", "User Name", "UserName"}, prUsername);
  add_text("Password", {"PWD"}, prPassword);
  add_text("Client Library", {"ClientLibrary"}, prClientLibrary);
  add_text("Character Set", {"CharacterSet", "Charset"}, prCharset);
  AddParam(ppNormal, "Protocol", {}, prProtocol, ptEnum, _TCP,
           {"_TCP", "_NetBEUI", "_SPX", "_Local"}, "_");
  AddParam(ppNormal, "IP Version", {"IPVersion"}, prIPVersion, ptEnum, ivIPBoth,
           {"ivIPv4", "ivIPv6", "ivIPBoth"});
  add_flag("WireCompression", {}, prWireCompression);
  add_flag("Use SSL", {"UseSSL"}, prUseSSL);
  add_text("SSL ServerPublicFile", {"SSL Server Public File", "SSLServerPublicFile"},
           prSSLServerPublicFile);
  add_text("SSL ServerPublicPath", {"SSL Server Public Path", "SSLServerPublicPath"},
           prSSLServerPublicPath);
  add_text("SSL ClientCertFile", {"SSL Client Cert File", "SSLClientCertFile"},
           prSSLClientCertFile);
  add_text("SSL ClientPassPhraseFile", {"SSL Client Passphrase File", "SSLClientPassPhraseFile"},
           prSSLClientPassPhraseFile);
  add_text("SSL ClientPassPhrase", {"SSL Client Passphrase", "SSLClientPassPhrase"},
           prSSLClientPassPhrase);
  add_text("Role", {}, prRole);
  AddParam(ppNormal, "SQLDialect", {}, prSQLDialect, ptInteger, 3);
  add_flag("Use Unicode", {"UseUnicode"}, prUseUnicode);
}

bool TXVCConnectionStringBuilder::IsSecretParam(int prop) const {
  return prop == prSSLClientPassPhrase || TCRConnectionStringBuilder::IsSecretParam(prop);
}

}  // namespace xelvantis
