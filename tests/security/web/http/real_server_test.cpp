// Requests to lighttpd, directly and through real proxies.

#include <cstdlib>

#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/tls/proxy_server.h"
#include "security/web/http/request.h"
#include "security/web/web_server.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

// The parameter chooses the scheme: false runs a test over plain HTTP, true over TLS. The trust
// options are made from the server, so they have to be declared after it.
class Lighttpd : public testing::TestWithParam<bool> {
 protected:
  // The empty default group is for tests that do not care about pooling; those that do pass a
  // name, so that their requests meet in the same pool.
  std::unique_ptr<TScHttpWebRequest> Request(std::string_view path, const std::string& group = {}) {
    auto request = std::make_unique<TScHttpWebRequest>(server_.Url(path, GetParam()));
    request->SetSSLOptions(trust_);
    request->SetReadWriteTimeout(60);
    request->SetConnectionGroupName(group);
    return request;
  }
  // A temporary request passed in lives until the end of the caller's full expression, so it
  // outlasts the reading of the body.
  static std::string Fetch(const std::unique_ptr<TScHttpWebRequest>& request) {
    return request->GetResponse()->ReadAsString();
  }

  TWebServer server_;
  TScSSLClientOptions trust_ = server_.Trust();
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, Lighttpd, testing::Bool());

TEST_P(Lighttpd, FollowsARedirectAndReportsErrors) {
  const auto request = Request("/moved");
  const auto response = request->GetResponse();
  // The response reports the address that finally answered, not the one first asked for.
  EXPECT_EQ(response->ResponseUri(), server_.Url("/hello.txt", GetParam()));
  EXPECT_EQ(response->ContentType(), "text/plain");
  EXPECT_GT(response->LastModified(), 0);
  EXPECT_EQ(response->GetIsSecure(), GetParam());
  EXPECT_THAT(response->Headers().GetText(), testing::HasSubstr("Content-Type: text/plain\r\n"));
  // Data counts as waiting until the body has been read to its end, so the same call gives false
  // after the text is read.
  EXPECT_TRUE(response->WaitForData(0));
  EXPECT_EQ(response->Write(AsBytes("x")), 0u);
  EXPECT_EQ(response->ReadAsString(), "hello");
  EXPECT_FALSE(response->WaitForData(0));
  EXPECT_RAISES(request->SetAccept("x"), HttpException, "when the request is executed");

  // Gives up the executed request; until then its setters refuse, as the line above shows.
  request->Disconnect();
  request->SetRequestUri(server_.Url("/missing", GetParam()));
  EXPECT_THAT([&] { request->GetResponse(); },
              testing::Throws<HttpException>(testing::Field(&HttpException::ServerMessage,
                                                            testing::HasSubstr("404 Not Found"))));
  // An allowed status is handed over as an ordinary response, so the same 404 that raised before
  // can now be read.
  request->SetAllowedStatusCodes({scNotFound});
  EXPECT_THAT(Fetch(request), testing::HasSubstr("404 Not Found"));
  EXPECT_EQ(request->StatusCode(), scNotFound);
}

TEST_P(Lighttpd, APooledPostThatTimesOutIsNotSentAgain) {
  // The script takes the body and then stays silent for 10 seconds, far beyond the timeout of 1
  // set below.
  WriteFile(server_.File("slow.cgi"), "cat >/dev/null; sleep 10");
  for (const bool synchronous : {true, false}) {
    const auto request = Request("/hello.txt", "g");
    request->SetSynchronous(synchronous);
    // Leaves a connection in the pool, so that the POST starts on a used one. That is the case
    // where a repeat could be tempting, and where it must not follow a timeout.
    EXPECT_EQ(Fetch(request), "hello");

    int attempts = 0;
    // Set only after the first fetch, so it counts nothing but attempts at the POST.
    request->BeforeSendRequest = [&](auto&) { ++attempts; };
    request->SetRequestUri(server_.Url("/slow.cgi", GetParam()));
    request->SetMethod(rmPOST);
    request->SetContentLength(0);
    request->SetReadWriteTimeout(1);
    EXPECT_THROW(request->GetResponse(), SocketException);
    EXPECT_EQ(attempts, 1);
  }
}

TEST_P(Lighttpd, SendsBufferedAndChunkedBodiesAndReadsAChunkedOne) {
  const std::string body = NumberedText(300000);
  const auto put = Request("/echo.cgi");
  put->SetMethod(rmPUT);
  put->SetContentLength(std::ssize(body));
  // Only as many bytes as the content length states are sent; the surplus in the buffer stays
  // behind.
  put->WriteBuffer(AsBytes(body + "not sent"));
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 300000 characters.
  EXPECT_TRUE(Fetch(put) == "PUT " + body);

  TMemoryStream source(ToBytes(body));
  const auto post = Request("/echo.cgi");
  post->SetSynchronous(false);
  post->SetMethod(rmPOST);
  post->SetSendChunked(true);
  post->SetRequestStream(&source);
  EXPECT_TRUE(Fetch(post) == "POST " + body);
}

TEST_P(Lighttpd, TakesABodyFromTheRestOfAStreamAndThroughItsOwnStreamFace) {
  TMemoryStream source(ToBytes("skipped:from a stream"));
  // The prefix with its colon is 8 bytes long, and the body starts at the stream's current
  // position.
  source.SetPosition(8);
  const auto post = Request("/echo.cgi");
  post->SetMethod(rmPOST);
  post->WriteBuffer(AsBytes("replaced"));
  // Replaces what was buffered before, whereas the Write after it appends.
  post->WriteStream(source);
  EXPECT_EQ(post->Write(AsBytes(", then written")), 14u);
  // The 13 bytes from the stream and the 14 appended make 27.
  post->SetContentLength(27);
  TBytes read(40);
  // Reading the buffered body back does not use it up: the same 27 bytes are still sent
  // afterwards.
  EXPECT_EQ(post->Read(read), 27u);
  EXPECT_EQ(AsText(TByteView(read).first(27)), "from a stream, then written");
  EXPECT_EQ(Fetch(post), "POST from a stream, then written");

  const auto chunked = Request("/echo.cgi");
  chunked->SetSendChunked(true);
  EXPECT_RAISES(chunked->WriteStream(source), HttpException, "when SendChunked is set");
  EXPECT_RAISES(chunked->Write(AsBytes("x")), HttpException, "when SendChunked is set");
}

TEST_P(Lighttpd, ALaterRequestTakesOverTheSessionOfAnExecutedOne) {
  const auto first = Request("/hello.txt");
  const auto second = Request("/hello.txt");
  EXPECT_RAISES(second->CopySessionInfo(*first), HttpException, "when the request is not executed");
  const auto response = first->GetResponse();
  EXPECT_EQ(first->GetIsSecure(), GetParam());
  if (GetParam()) {
    second->CopySessionInfo(*first);
  } else {
    // Over plain HTTP there is no session to take, so even an executed request is refused as a
    // source.
    EXPECT_RAISES(second->CopySessionInfo(*first), HttpException, "is not executed");
  }
  EXPECT_EQ(response->ReadAsString(), "hello");
  EXPECT_EQ(Fetch(second), "hello");
  EXPECT_EQ(second->GetIsSecure(), GetParam());
}

TEST(HttpRequest, KnowsTheDefaultPortOfEachScheme) {
  // The scheme comes with its colon and in any case; an empty or unknown one falls back to 80.
  const std::pair<const char*, const char*> cases[] = {
      {"http:", "80"},  {"HTTPS:", "443"}, {"wss:", "443"},   {"ftp:", "21"},
      {"ldap:", "389"}, {"", "80"},        {"unknown:", "80"}};
  for (const auto& [scheme, port] : cases) {
    EXPECT_EQ(TScHttpWebRequest::GetDefaultPort(scheme), port) << scheme;
  }
}

TEST_P(Lighttpd, ThreadsShareThePoolsConnections) {
  // The text of this page identifies the connection a request came over, so equal texts mean that
  // a connection was used again.
  const std::string port = Fetch(Request("/port.cgi", "a"));
  Request("/hello.txt", "a")->GetResponse();  // Its body is skipped.
  const auto head = Request("/hello.txt", "a");
  head->SetMethod(rmHEAD);
  // A HEAD reply has no body even if its header states a length; waiting for one would hang here
  // and spoil the connection for the next request.
  EXPECT_EQ(Fetch(head), "");
  head->Disconnect();  // The connection is the pool's by now.
  EXPECT_EQ(Fetch(Request("/port.cgi", "a")), port);
  // Another group never shares a connection with the first, even to the same server.
  EXPECT_NE(Fetch(Request("/port.cgi", "b")), port);

  // The threads are joined when the vector is destroyed, so the fixture they capture outlives
  // their 100 requests.
  std::vector<std::jthread> threads(4);
  for (auto& thread : threads) {
    thread = std::jthread([this] {
      for (int i = 0; i < 25; ++i) EXPECT_EQ(Fetch(Request("/hello.txt", "a")), "hello");
    });
  }
}

TEST_P(Lighttpd, AuthenticatesByBasicAndDigest) {
  for (const std::string folder : {"/basic", "/md5", "/sha256"}) {
    const auto request = Request(folder + "/hello.txt?q=1");
    // Puts a login with a wrong password into the address.
    request->SetRequestUri(ReplaceAll(request->RequestUri(), "//", "//ann:wrong@"));
    int asked = 0;
    // This handler changes nothing, so after one question the refusal reaches the caller.
    request->OnAuthenticationNeeded = [&](auto&) { ++asked; };
    EXPECT_RAISES(request->GetResponse(), HttpException, "Unauthorized");
    EXPECT_EQ(asked, 1);
    // Only the password is replaced and the user name from the address stays. It is set directly,
    // so its @ and colon need no escaping.
    request->OnAuthenticationNeeded = [](auto& self) { self.Credentials().Password = "p@ss:word"; };
    EXPECT_EQ(Fetch(request), "hello") << folder;
  }
}

TEST_P(Lighttpd, GoesThroughProxies) {
  for (const TProxyProgram program : {kTinyproxy, kMicrosocks}) {
    const TProxyServer proxy(program, "bob", "secret");
    const auto through = [&](const std::string& password) {
      auto request = Request("/port.cgi", "proxied");
      request->SetProxy({"127.0.0.1",
                         {watBasic, "", "bob", password, ""},
                         proxy.Port(),
                         proxy.Options().SocksVersion});
      return request;
    };
    // Equal ports show that the second request went through the tunnel the first one left in the
    // pool.
    EXPECT_EQ(Fetch(through("secret")), Fetch(through("secret")));
    // A request with the wrong password must not slip into that open tunnel, although its group,
    // proxy and origin are the same.
    EXPECT_THROW(Fetch(through("SECRET")), Exception);
  }

  const TProxyServer proxy(kTinyproxy);
  // The variable is chosen by the scheme of the address requested, not by that of the proxy.
  setenv(GetParam() ? "https_proxy" : "http_proxy", Format("127.0.0.1:%d", proxy.Port()).c_str(),
         1);
  const auto request = Request("/hello.txt");
  request->Proxy().UseSystemSettings = true;
  EXPECT_EQ(Fetch(request), "hello");
  // Without this check, a request that went straight to the server would pass as well.
  EXPECT_TRUE(request->Proxy().SystemProxyFound);
}

TEST(LighttpdTls, ChecksTheOriginsNameEvenWhenAnUncheckedConnectionIsPooled) {
  // The certificate names another host, so it can be trusted and still fail the check of the name.
  const TWebServer server({.Subject = "/CN=other", .Extensions = {"subjectAltName = DNS:other"}});
  TScHttpWebRequest request(server.Url("/hello.txt", /*secure=*/true));
  request.SetConnectionGroupName("g");
  request.SetSSLOptions(server.Trust());
  request.SSLOptions().TrustServerCertificate = true;
  EXPECT_EQ(request.GetResponse()->ReadAsString(), "hello");
  // The pool now holds a connection whose certificate was never checked. Using it again would
  // succeed, so the error proves that a new, checked one was made.
  request.SSLOptions().TrustServerCertificate = false;
  request.SetAllowedStatusCodes({scUnknown});
  EXPECT_THROW(request.GetResponse(), EScError);
}

TEST(LighttpdTls, KeepsTheTunnelsOfTwoOriginsApart) {
  const TProxyServer proxy(kTinyproxy);
  const std::array<TWebServer, 2> servers{TWebServer(), TWebServer()};
  for (const TWebServer& server : servers) {
    // Each server serves its own address as text, so the body tells which one answered. Reusing
    // the first tunnel for the second origin would return the first address.
    WriteFile(server.File("who.txt"), server.Url(""));
    TScHttpWebRequest request(server.Url("/who.txt"));
    request.SetConnectionGroupName("g");
    request.SetProxy({"127.0.0.1", {}, proxy.Port()});
    EXPECT_EQ(request.GetResponse()->ReadAsString(), server.Url(""));
  }
}

}  // namespace
}  // namespace xelvantis::test
