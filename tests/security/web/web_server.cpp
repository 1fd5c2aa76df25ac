#include "security/web/web_server.h"

#include "runtime/text/text.h"
#include "security/pki/storage.h"
#include "support/ports.h"

namespace xelvantis::test {
namespace {

constexpr std::string_view kSettings = R"(
server.document-root = "@dir"
server.upload-dirs = ("@dir")
server.bind = "127.0.0.1"
server.port = %d
server.modules = ("mod_redirect", "mod_auth", "mod_authn_file", "mod_cgi", "mod_openssl")
server.max-keep-alive-requests = 60000
server.max-keep-alive-idle = 120
server.stream-response-body = 1
mimetype.assign = (".txt" => "text/plain")
$SERVER["socket"] == "127.0.0.1:%d" {
  ssl.engine = "enable"
  ssl.pemfile = "%s"
  ssl.privkey = "%s"
}
url.redirect = ("^/moved$" => "/hello.txt")
cgi.assign = (".cgi" => "/bin/sh")
auth.backend = "plain"
auth.backend.plain.userfile = "@dir/users"
auth.require = (
  "/basic/" => ("method" => "basic", "realm" => "r", "require" => "valid-user"),
  "/md5/" => ("method" => "digest", "realm" => "a, b", "require" => "valid-user"),
  "/sha256/" => ("method" => "digest", "algorithm" => "SHA-256", "realm" => "r",
                 "require" => "valid-user"))
)";

}  // namespace

TServerIdentity::TServerIdentity(const TCertificateRequest& request)
    : Root(Factory.SelfSign(AuthorityRequest())), Leaf(Factory.Issue(Root, request)) {}

TScSSLClientOptions TServerIdentity::Trust() const {
  TScSSLClientOptions options;
  options.Storage = std::make_shared<TScStorage>();
  options.Storage->ImportCertificatesFromFile(Root.CertificateFile, "root");
  options.CACertificateName = "root0";
  return options;
}

TWebServer::TWebServer(const TCertificateRequest& certificate)
    : identity_(certificate), port_(FreePort()), secure_port_(FreePort()), process_(Configure()) {
  process_.WaitForPort(port_);
  process_.WaitForPort(secure_port_);
}

TCommand TWebServer::Configure() const {
  for (const std::string folder : {".", "basic", "md5", "sha256"}) {
    std::filesystem::create_directories(File(folder));
    WriteFile(File(folder + "/hello.txt"), "hello");
  }
  WriteFile(File("users"), "ann:p@ss:word\n");
  // The pause sends the headers ahead, so that the server cannot count the body.
  WriteFile(File("echo.cgi"), R"(printf '\r\n%s ' "$REQUEST_METHOD"; sleep 0.2; cat)");
  WriteFile(File("port.cgi"), R"(printf '\r\n%s' "$REMOTE_PORT")");
  const std::string settings = Format(kSettings, port_, secure_port_,
                                      identity_.Leaf.CertificateFile, identity_.Leaf.KeyFile);
  WriteFile(File("lighttpd.conf"), ReplaceAll(settings, "@dir", dir_.Path().string()));
  return {{"/usr/sbin/lighttpd", "-D", "-f", File("lighttpd.conf")}, "lighttpd"};
}

std::string TWebServer::Url(std::string_view path, bool secure) const {
  return Format("%s://127.0.0.1:%d%s", secure ? "https" : "http", secure ? secure_port_ : port_,
                path);
}

std::string UrlOf(const TLoopbackServer& server, std::string_view path) {
  return Format("http://127.0.0.1:%d%s", server.Port(), path);
}

std::string NumberedText(size_t size) {
  std::string text;
  while (text.size() < size) text += std::to_string(text.size()) + ' ';
  return text.substr(0, size);
}

}  // namespace xelvantis::test
