// What no real server does on demand: odd and broken replies, and a record of the exact request.

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>
#include <deque>
#include <thread>

#include "foundation/base/errors.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/text/text.h"
#include "runtime/threads/event.h"
#include "security/web/http/request.h"
#include "security/web/web_server.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The stated length lets the client find the end without a hang-up, so a connection that carried
// this reply can be used again.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// The capital letter is deliberate: the name of a coding is matched without regard to case. Tests
// append the chunks.
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n";

// The headers come without a final line break and must not be empty, since an empty line there
// would end the header before the length. Callers with nothing to say pass a filler such as A: b.
std::string Reply(int status, const std::string& headers) {
  return Format("HTTP/1.1 %d Reason\r\n%s\r\nContent-Length: 0\r\n\r\n", status, headers);
}

// Answers each request with the next reply, a byte at a time, and hangs up after the last one or
// one that ends with "|".
class TScriptedServer {
 public:
  explicit TScriptedServer(std::deque<std::string> replies) : replies_(std::move(replies)) {}

  std::string Url(std::string_view path = "/") const { return UrlOf(server_, path); }
  const TLoopbackServer& Server() const { return server_; }
  // Returns a copy made under the lock, because the server's threads append to the list. An index
  // for a request that never came throws.
  std::string Request(size_t index) {
    const std::lock_guard lock(mutex_);
    return requests_.at(index);
  }

 private:
  // Returns whether the connection stays open. The position in the script is the number of
  // requests so far over all connections, so a client that reconnects gets the next reply and not
  // the first one again.
  bool Answer(TScriptPeer& peer) {
    std::string request = peer.ReceiveUntil("\r\n\r\n");
    // The record has to hold the body too, and bytes left unread would be taken for the start of
    // the next request.
    if (request.find("chunked") != request.npos) request += peer.ReceiveUntil("0\r\n\r\n");
    if (const size_t at = request.find("Content-Length: "); at != request.npos) {
      request += peer.Receive(std::stoi(request.substr(request.find(' ', at))));
    }
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const std::string reply = replies_.at(requests_.size() - 1);
    // Single bytes make the client's parser cope with a break at any position. An empty reply
    // sends nothing and keeps the connection open, which plays a server that has gone silent.
    for (const char c : reply) {
      if (c != '|') peer.Send({&c, 1});
    }
    // With two replies, the first gives 1 < 2 and waits for more, and the second gives 2 < 2 and
    // hangs up.
    return requests_.size() < replies_.size() && !reply.ends_with('|');
  }

  std::mutex mutex_;
  std::deque<std::string> replies_;
  std::vector<std::string> requests_;
  // Declared last, so the mutex and the lists its script uses exist before a connection can
  // arrive, and are still there while the server is being destroyed.
  TLoopbackServer server_{[this](TScriptPeer& peer) {
    while (Answer(peer)) continue;
  }};
};

std::string Fetch(TScHttpWebRequest& request) { return request.GetResponse()->ReadAsString(); }

// The single reply is also the last one, so the server hangs up after it. Bodies that run to the
// end of the connection rely on this.
std::string BodyOf(const std::string& reply) {
  const TScriptedServer server({reply});
  TScHttpWebRequest request(server.Url());
  return Fetch(request);
}

TEST(HttpReply, ReadsEachKindOfBody) {
  EXPECT_EQ(BodyOf("http/1.0 200\r\n\r\nto the end"), "to the end");
  // Interim replies are skipped, with or without fields of their own, until the final one comes.
  EXPECT_EQ(BodyOf("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Hints\r\nA: b\r\n\r\n" + kOk), "ok");
  // A 204 has no body whatever length it states; waiting for the 5 bytes would end in an error.
  EXPECT_EQ(BodyOf("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"), "");

  // The second chunk size is hexadecimal A, so 10, followed by an extension to be ignored. The
  // field after the last chunk is a trailer.
  const TScriptedServer server(
      {kChunked + "2\r\nab\r\nA;x=y\r\n0123456789\r\n0\r\nSum: 1\r\n\r\n"});
  TScHttpWebRequest request(server.Url());
  const auto response = request.GetResponse();
  // Cancels once the first chunk of 2 bytes is through. The next read goes on behind it, so those
  // two bytes are not seen again.
  response->OnReadProgress = [](auto&, int64_t, int64_t read, bool& cancel) { cancel = read == 2; };
  EXPECT_RAISES(response->ReadAsString(), OperationCanceledException, "Data reading canceled");
  EXPECT_EQ(response->ReadAsString(), "0123456789");
  // The length is the sum of the chunks, 2 + 10, and it includes the part whose reading was
  // canceled.
  EXPECT_EQ(response->ContentLength(), 12);
  EXPECT_EQ(response->GetResponseHeader("sum"), "1");
  EXPECT_RAISES(response->GetResponseHeader("none"), Exception,
                "\"none\" header field is not found");
}

TEST(HttpReply, CutOrMalformedIsNeverASuccess) {
  const std::string length = "HTTP/1.1 200 OK\r\nContent-Length: ";
  // Each row has a raw reply and a part of the expected error. The huge chunk size is the largest
  // signed 64-bit number, so with the one byte already read the total would overflow. Two lengths
  // that differ are refused instead of one being chosen, and a body cut off by the hang-up is not
  // returned as if it were whole.
  for (const auto& [reply, error] : std::vector<std::pair<std::string, std::string>>{
           {"ICY 200 OK\r\n\r\n", "Unknown protocol"},
           {"HTTP/1.1 500\r\n\r\n", "500"},
           {"HTTP/1.1 OK\r\n\r\n", "message is invalid"},
           {"HTTP/1.1 304 Not Modified\r\n\r\n", "Not Modified"},
           {"HTTP/1.1 200 OK\r\nA: b\r\n", "forcibly closed"},
           {length + "5\r\n\r\nabc", "length is invalid"},
           {length + "five\r\n\r\n", "length is invalid"},
           {length + "-1\r\n\r\n", "length is invalid"},
           {length + "1\r\nContent-Length: 2\r\n\r\nab", "length is invalid"},
           {kChunked + "\r\n\r\n", "length is invalid"},
           {kChunked + "5\r\nabc", "length is invalid"},
           {kChunked + "1\r\na\r\n7FFFFFFFFFFFFFFF\r\n", "length is invalid"},
           {kChunked + "1\r\nabc\r\n0\r\n\r\n", "message is invalid"},
           {kChunked + "1\r\na\r\n", "forcibly closed"},
           // A coding that is not read is no body.
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
            "Transfer coding is not supported: gzip, chunked"},
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nab|", "not supported: gzip"},
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
            "0\r\n\r\n",
            "not supported: chunked, chunked"}}) {
    const std::string& text = reply;
    EXPECT_RAISES(BodyOf(text), Exception, error) << reply;
  }
}

TEST(HttpReply, AStallOrAnotherThreadsAbortIsAnError) {
  const TLoopbackServer server([](TScriptPeer& peer) {
    // For /body the header and two bytes arrive before the silence, so the client stalls inside
    // the body; for another path it stalls while waiting for the reply.
    if (peer.ReceiveUntil("\r\n\r\n").starts_with("GET /body")) peer.Send("HTTP/1.0 200\r\n\r\nab");
    peer.ReceiveToEnd();
  });
  TScHttpWebRequest request(UrlOf(server, "/body"));
  request.SetReadWriteTimeout(2);
  EXPECT_THROW(Fetch(request), SocketException);

  request.Disconnect();
  // A timeout of 0 must not end this wait, so that the token is what does.
  request.SetReadWriteTimeout(0);
  request.SetRequestUri(UrlOf(server));
  TScCancellationToken token;
  std::jthread other;
  // The token is canceled only after the request has gone out, and from another thread, so it has
  // to wake a client that waits for the reply.
  request.AfterSendRequest = [&](auto&) { other = std::jthread([&] { token.Cancel(); }); };
  EXPECT_THROW(request.GetResponse(&token), OperationCanceledException);

  // The next request would otherwise start another thread to cancel the token.
  request.AfterSendRequest = nullptr;
  request.SetRequestUri(UrlOf(server, "/body"));
  const auto response = request.GetResponse();
  // Assigning to the thread joins the earlier one first. The abort closes the connection under the
  // reader, so the read fails with a socket error.
  other = std::jthread([&] { request.Abort(); });
  EXPECT_THROW(response->ReadAsString(), SocketException);
  // The abort sticks to the request: a further call raises instead of connecting again.
  EXPECT_RAISES(request.GetResponse(), OperationCanceledException, "Operation canceled");
  other.join();
}

// Each row answers the first request, within a read timeout of a second; a second request, answered
// with kOk, shows whether the row's connection went back to the pool.
TEST(HttpReply, TakesOneSoundFinalReplyInTimeAndPoolsNoConnectionItCannotTrust) {
  using namespace std::chrono_literals;
  // The script keeps its own copy of the reply, since it runs later on the server's thread.
  const auto send = [](std::string reply) {
    return [reply](TScriptPeer& peer) { peer.Send(reply); };
  };
  // Stops after 10 seconds, unless the client has hung up first.
  constexpr int kMaxInterim = 200;
  std::atomic<int> interim_sent = 0;
  const auto endless_interim = [&](TScriptPeer& peer) {
    for (; interim_sent < kMaxInterim; ++interim_sent) {
      peer.Send("HTTP/1.1 100 Continue\r\n\r\n");
      // The pause is far shorter than the timeout of one second, so no single read is late. Only a
      // limit on the whole wait for the final reply can stop this.
      std::this_thread::sleep_for(50ms);
    }
    peer.ReceiveToEnd();
  };
  // Ends inside the field A, so that each row supplies the value, the end of the header and the
  // body.
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nA: ";
  struct TRow {
    std::string what;
    TLoopbackServer::TScript answer;
    std::string outcome;  // The body and the value of A, or a part of the error.
    // 1 means that the second request used the same connection again, 2 that the first was
    // dropped.
    int connections;
  };
  // The text with the NUL states its 9 bytes, as it would otherwise end at the NUL. Each fold,
  // whatever its white space, becomes one space, which gives b c d. Where a length of 3 stands
  // beside chunked, the chunks decide and the body is ok, but the connection is not kept.
  for (const TRow& row : std::vector<TRow>{
           {"interim replies past the read timeout", endless_interim, "timed out", 2},
           {"an unasked 101", send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n"),
            "switched protocols unasked", 2},
           {"a NUL", send(header + std::string("b\0c\r\n\r\nok", 9)), "message is invalid", 2},
           {"a bare CR", send(header + "b\rc\r\n\r\nok"), "message is invalid", 2},
           {"a fold before any field", send("HTTP/1.1 200 OK\r\n A: b\r\n\r\n"),
            "message is invalid", 2},
           {"a folded field", send(header + "b\r\n \t c\r\n\td\r\n\r\nok"), "ok b c d", 1},
           {"a length beside chunked",
            send(
                "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\nA: b\r\n\r\n"
                "2\r\nok\r\n0\r\n\r\n"),
            "ok b", 2}}) {
    std::atomic<bool> answered = false;
    const TLoopbackServer server([&](TScriptPeer& peer) {
      for (;;) {
        peer.ReceiveUntil("\r\n\r\n");
        // The flag belongs to the server and not to a connection, so the second request gets the
        // good reply on either.
        if (answered.exchange(true)) {
          peer.Send(kOk);
        } else {
          row.answer(peer);
        }
      }
    });
    TScHttpWebRequest request(UrlOf(server));
    request.SetConnectionGroupName("g");
    request.SetReadWriteTimeout(1);
    // Without this, a failed first request could be repeated unseen and get the good reply meant
    // for the second.
    request.SetMaximumAutomaticReconnections(0);
    try {
      const auto response = request.GetResponse();
      // A row that expects an error but gets a reply fails here, since the text of the error does
      // not equal the body and the value.
      EXPECT_EQ(response->ReadAsString() + " " + response->GetResponseHeader("A"), row.outcome)
          << row.what;
    } catch (const Exception& error) {
      EXPECT_THAT(error.what(), HasSubstr(row.outcome)) << row.what;
    }
    EXPECT_EQ(Fetch(request), "ok") << row.what;
    EXPECT_EQ(server.Connections(), row.connections) << row.what;
  }
  // The read timeout, not the server, ended the interim replies.
  EXPECT_LT(interim_sent, kMaxInterim);
}

TEST(HttpRequest, WritesItsHeadersInOrderAndKeepsTheProxysLoginOutOfTheTunnel) {
  // The first reply opens the tunnel, and the second answers the request sent through it.
  TScriptedServer proxy({"HTTP/1.1 200\r\n\r\n", kOk});
  TScHttpWebRequest request("http://u:p@origin/a b.txt?q#fragment");
  request.SetProxy({"127.0.0.1", {watBasic, "", "x", "y", ""}, proxy.Server().Port()});
  request.SetMethod(rmPOST);
  request.SetCachePolicy({clReload});
  request.SetConnection("Upgrade");
  // The value counts days, so a whole number gives midnight.
  request.SetDate(34644);
  request.SetCookies({"a=1", "b=\"2\""});
  request.SetContentType("form");
  request.SetUserAgent("agent");
  request.Headers().Add("X", "1");
  // The first equals sign separates name and value, and the second is escaped as part of the
  // value. The pairs are joined to k=a%3Db&c+d, which is the 11 bytes stated next.
  request.WriteFormData({"k=a=b", "c d"});
  request.SetContentLength(11);
  EXPECT_EQ(Fetch(request), "ok");

  const std::string common = "Host: origin\r\nProxy-Connection: keep-alive\r\nPort: 80\r\n";
  // The proxy's login goes out only with the CONNECT. What follows runs through the tunnel to the
  // origin and carries only the origin's login.
  EXPECT_EQ(proxy.Request(0), "CONNECT origin:80 HTTP/1.1\r\n" + common +
                                  "Proxy-Authorization: Basic eDp5\r\nUser-Agent: agent\r\n\r\n");
  // The space in the path is encoded and the fragment is not sent. The keep-alive is added to the
  // caller's Upgrade, and a cookie with quotes is quoted as a whole, with the inner quotes
  // doubled.
  EXPECT_EQ(proxy.Request(1),
            "POST /a+b.txt?q HTTP/1.1\r\n" + common +
                "Cache-Control: no-cache\r\nPragma: no-cache\r\nAuthorization: Basic dTpw\r\n"
                "Connection: Upgrade, keep-alive\r\nDate: Sun, 06 Nov 1994 00:00:00 GMT\r\n"
                "Cookie: a=1;\"b=\"\"2\"\"\"\r\nContent-Type: form\r\nContent-Length: 11\r\n"
                "X: 1\r\nUser-Agent: agent\r\n\r\nk=a%3Db&c+d");
}

TEST(HttpRequest, RefusesWhatItCannotSendSoundly) {
  // The address in this redirect holds a line break. There is only the one reply, so the last row
  // gets it only if no earlier row has sent a request.
  const TScriptedServer server({Reply(302, "Location: /a\nX: y")});
  using R = TScHttpWebRequest;
  TMemoryStream body;
  // Each row spoils a fresh request and names a part of the error. Line breaks and NULs are
  // refused wherever they come from, the address, a cookie, a field or a token, because in the
  // header they could end one field and begin another.
  for (const auto& [spoil, error] : std::vector<std::pair<std::function<void(R&)>, std::string>>{
           {[](R& r) { r.SetContentLength(0); }, "with the GET verb-type"},
           {[](R& r) { r.SetMethod(rmPUT); }, "ContentLength must be set"},
           {[](R& r) { r.SetMethod(rmPUT), r.SetContentLength(1); }, "You must write"},
           {[](R& r) { r.SetMethod(rmPUT), r.SetSendChunked(true); }, "RequestStream must be"},
           {[](R& r) { r.SetTransferEncoding("chunked"); }, "SendChunked must be set"},
           {[&](R& r) { r.SetRequestStream(&body); },
            "RequestStream should not be assigned when SendChunked is set"},
           {[&](R& r) {
              // The buffer has to be filled before chunked sending is switched on, as WriteBuffer
              // refuses afterwards.
              r.SetMethod(rmPUT), r.WriteBuffer(AsBytes("x"));
              r.SetSendChunked(true), r.SetRequestStream(&body);
            },
            "Buffered data should not be wrote when SendChunked is set"},
           {[](R& r) { r.SetRequestUri(r.RequestUri() + "\r\nX: y"); }, "cannot be sent"},
           {[](R& r) { r.SetCookies({"a\nb"}); }, "cannot be sent"},
           {[](R& r) { r.Headers().Add("Host: a", ""); }, "cannot be sent"},
           {[](R& r) { r.Headers().Add("A", {'\0'}); }, "cannot be sent"},
           {[](R& r) {
              r.SetCredentials({watBearerToken, "", "", "", "a\rb"});
            },
            "cannot be sent"},
           {[](R&) { /* The redirect's address. */ }, "The URL contains"}}) {
    TScHttpWebRequest request(server.Url());
    spoil(request);
    EXPECT_RAISES(request.GetResponse(), HttpException, error);
  }

  TScHttpWebRequest chunked(server.Url());
  chunked.SetSendChunked(true);
  // Here the call itself raises, and not the later GetResponse.
  EXPECT_RAISES(chunked.WriteBuffer(AsBytes("x")), HttpException,
                "You can not write buffered data when SendChunked is set");
  EXPECT_RAISES(chunked.SetTransferEncoding("Binary"), ArgumentException,
                "TransferEncoding can not be 'binary' when SendChunked is set");
}

TEST(HttpRequest, StopsSendingWhenTheBodyHandlerCancels) {
  const TScriptedServer server({kOk});
  TScHttpWebRequest request(server.Url());
  request.SetMethod(rmPOST);
  request.WriteBuffer(AsBytes("body"));
  request.SetContentLength(4);
  // The server reads the stated 4 bytes before it replies, so with the body withheld the error can
  // only come from the handler's cancellation.
  request.BeforeSendData = [](auto&, int64_t, int64_t, bool& cancel) { cancel = true; };
  EXPECT_RAISES(request.GetResponse(), OperationCanceledException, "Data sending canceled");
}

TEST(HttpRedirect, KeepsSecretsToTheirOrigin) {
  TScriptedServer other({Reply(302, "Location: /x\r\nSet-Cookie: theirs=1"), kOk});
  // The first redirect stays on this server and is relative, so from /dir/page it leads to
  // /dir/next. The second leads to the other server.
  TScriptedServer own({Reply(302, "Location: next\r\nSet-Cookie: id=secret"),
                       Reply(302, "Location: " + other.Url())});
  TScHttpWebRequest request(own.Url("/dir/page"));
  // The token, the extra field, the host name and the cookie all contain the same word, so one
  // search of the other server's requests covers them all.
  request.SetCredentials({watBearerToken, "", "", "", "secret"});
  request.Headers().Add("authorization", "secret");
  request.SetHost("secret");
  EXPECT_EQ(Fetch(request), "ok");

  // The new address has the same origin, so the token and the cookie just received go along.
  EXPECT_THAT(own.Request(1), AllOf(StartsWith("GET /dir/next "), HasSubstr("Bearer secret"),
                                    HasSubstr("Cookie: id=secret")));
  // Both servers run on the same host, so the port alone makes them different origins.
  EXPECT_THAT(other.Request(0) + other.Request(1), Not(HasSubstr("secret")));
  // The token is only withheld, not erased, and the cookie set by the other server is not added to
  // the caller's.
  EXPECT_EQ(request.Credentials().Token, "secret");
  EXPECT_THAT(request.Cookies(), testing::ElementsAre("id=secret"));

  request.Disconnect();
  // Nothing is expected to listen on this port; the call is there to make the request take up the
  // login from the address.
  request.SetRequestUri("http://u:p@127.0.0.1:1/");
  EXPECT_THROW(request.GetResponse(), SocketException);
  request.SetRequestUri(other.Url());
  // A login that came with one address must not stay for the next.
  EXPECT_EQ(request.Credentials().Password, "");
}

TEST(HttpLogin, NeverGoesToAnotherServer) {
  const std::string challenge = R"(WWW-Authenticate: Digest realm="r", nonce="n", qop="auth")";
  TScriptedServer other({kOk, Reply(401, "WWW-Authenticate: Basic"), kOk});
  TScriptedServer own({Reply(401, challenge), kOk, Reply(302, "Location: " + other.Url())});
  // The login stands in the address and answers the digest challenge, which uses up the first two
  // replies.
  TScHttpWebRequest request(ReplaceAll(own.Url(), "//", "//u:p@"));
  EXPECT_EQ(Fetch(request), "ok");
  request.Disconnect();
  // This time the caller changes the address, not a redirect, and the login learned before must
  // stay behind all the same.
  request.SetRequestUri(other.Url());
  EXPECT_EQ(Fetch(request), "ok");
  EXPECT_THAT(other.Request(0), Not(HasSubstr("Authorization")));

  TScHttpWebRequest redirected(own.Url());
  // This handler would log in to whichever server asks. Sending the login to the other server
  // would earn its last reply, a success, so the 401 shows that it was not sent.
  redirected.OnAuthenticationNeeded = [](auto& sender) {
    sender.Credentials() = {watBasic, "", "u", "p", ""};
  };
  EXPECT_RAISES(redirected.GetResponse(), HttpException, "Reason");
  EXPECT_EQ(redirected.StatusCode(), scUnauthorized);
}

TEST(HttpRedirect, ResendsTheWholeBodyOrFailsOrDropsIt) {
  TScriptedServer server(
      {Reply(307, "Location: /b"), Reply(303, "Location: /c"), kOk, Reply(307, "Location: /b")});
  TMemoryStream source(ToBytes("--abcde"));
  // The body is what follows the position, abcde. To send it again the client has to go back to 2,
  // not to 0, or the dashes would appear in the second request.
  source.SetPosition(2);
  TScHttpWebRequest request(server.Url());
  request.SetMethod(rmPOST);
  request.SetSendChunked(true);
  // Blocks of 3 split the five bytes into chunks of 3 and 2.
  request.SetSendBlockSize(3);
  request.SetRequestStream(&source);
  EXPECT_EQ(Fetch(request), "ok");
  EXPECT_THAT(server.Request(1),
              AllOf(StartsWith("POST /b"), testing::EndsWith("3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")));
  // A 303 turns the POST into a GET, so both the body and the header that announces it have to go.
  EXPECT_THAT(server.Request(2), AllOf(StartsWith("GET /c"), Not(HasSubstr("chunked"))));

  request.Disconnect();
  request.SetRequestStream(nullptr);
  std::string_view chunk = "once";
  // Gives its text once and then an empty chunk, which ends the body. A handler cannot be rewound,
  // so the 307 that asks for the same body again must fail instead of sending an empty one.
  request.OnGetNextChunkData = [&](auto&) { return AsBytes(std::exchange(chunk, {})); };
  EXPECT_RAISES(request.GetResponse(), HttpException, "cannot be sent again");
}

TEST(HttpRetry, StopsAtItsLimits) {
  const std::string moved = Reply(301, "Location: /a");
  // With both limits at 1, the second 301 and the 504 after a repeated 502 reach the caller. A 305
  // is not followed. A wait of 1 second is accepted before the repeat, one of 16 is not. The good
  // reply that ends four of the rows would show a client that goes one step too far.
  for (const auto& [replies, status] : std::vector<std::pair<std::deque<std::string>, int>>{
           {{moved, moved, kOk}, 301},
           {{Reply(305, "Location: /a"), kOk}, 305},
           {{Reply(502, "A: b"), Reply(504, "A: b"), kOk}, 504},
           {{Reply(503, "Retry-After: 1"), Reply(410, "A: b")}, 410},
           {{Reply(503, "Retry-After: 16"), kOk}, 503}}) {
    const TScriptedServer server(replies);
    TScHttpWebRequest request(server.Url());
    request.SetMaximumAutomaticRedirections(1);
    request.SetMaximumAutomaticReconnections(1);
    EXPECT_THAT([&] { request.GetResponse(); },
                testing::Throws<HttpException>(testing::Field(&HttpException::StatusCode, status)));
  }
}

TEST(HttpPooling, KeepsOnlyConnectionsThatCanServeAgainAndReplacesADeadOne) {
  const std::string closing = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  // The body never comes, so a client that tried to read it all in order to keep the connection
  // would be stuck.
  const std::string endless = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n";
  const TScriptedServer server({closing, endless, kChunked + "x\r\n", kOk, kOk + "|", kOk});
  TScHttpWebRequest request(server.Url());
  request.SetConnectionGroupName("g");
  // The closing reply, the endless one and the broken chunk each cost their connection, which
  // makes 4 by the fourth request. The fifth uses that one again, and as the server then hangs up,
  // the sixth needs a new one.
  for (const int connections : {1, 2, 3, 4, 4, 5}) {
    // The response is dropped unread, so it has to settle by itself whether the connection can go
    // back to the pool.
    request.GetResponse();
    EXPECT_EQ(server.Server().Connections(), connections);
  }
}

TEST(HttpPooling, RepeatsAPostOnlyOnAConnectionThatDiedIdle) {
  // In turn: a hang-up on a new connection, one on an idle connection, and silence.
  const TScriptedServer server({"|", kOk + "|", kOk, "", kOk});
  TScHttpWebRequest request(server.Url());
  request.SetConnectionGroupName("g");
  request.SetMethod(rmPOST);
  request.SetContentLength(0);
  request.SetReadWriteTimeout(2);
  // The connection was new, so the server may have acted on the request, and the POST is not
  // repeated.
  EXPECT_THROW(Fetch(request), SocketException);
  EXPECT_EQ(Fetch(request), "ok");
  // The pooled connection died after its last reply, so the POST goes out on a third one without
  // the caller noticing.
  EXPECT_EQ(Fetch(request), "ok");
  // The third connection was reused but is silent, not dead. A repeat would get the last reply and
  // succeed, so the error shows that there was none.
  EXPECT_THROW(Fetch(request), SocketException);
  EXPECT_EQ(server.Server().Connections(), 3);
}

TEST(HttpPooling, NeverSendsOnAConnectionThatThePeerWroteToWhileIdle) {
  TEvent returned;
  std::atomic<bool> injected = false;
  const TLoopbackServer server([&](TScriptPeer& peer) {
    // On the first connection, after its first answer.
    for (bool inject = !injected;; inject = false) {
      peer.ReceiveUntil("\r\n\r\n");
      peer.Send(kOk);
      if (!inject) continue;
      // Waits until the first fetch is over and its connection is back in the pool, so that the
      // bytes arrive while it is idle.
      returned.WaitFor();
      peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\ninjected");
      // Once the client's system has acknowledged them, the bytes wait on the idle connection.
      const int socket = peer.Vio().GetSocket()->Handle();
      Eventually([&] {
        int unacknowledged = 0;
        // This call reports the bytes in the send queue that the other end has not acknowledged
        // yet; 0 means that the client's system has them all.
        return ioctl(socket, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
      });
      injected = true;
    }
  });
  TScHttpWebRequest request(UrlOf(server));
  request.SetConnectionGroupName("g");
  EXPECT_EQ(Fetch(request), "ok");
  returned.SetEvent();
  ASSERT_TRUE(Eventually([&] { return injected.load(); }));
  // On the old connection the first of these would read the waiting reply and return its body. All
  // three share one new connection, hence the total of 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch(request), "ok");
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpPooling, SendsNoConnectIntoAnOpenTunnel) {
  const TScriptedServer proxy({"HTTP/1.1 200\r\n\r\n", kOk, kOk});
  TScHttpWebRequest request("http://origin/");
  request.SetProxy({"127.0.0.1", {watBasic, "", "x", "y", ""}, proxy.Server().Port()});
  request.SetConnectionGroupName("g");
  EXPECT_EQ(Fetch(request), "ok");
  // The pool holds a connection that is already a tunnel to the origin. A CONNECT sent there would
  // reach the origin and not the proxy, so it needs a connection of its own.
  request.SetMethod(rmCONNECT);
  request.GetResponse();
  EXPECT_EQ(proxy.Server().Connections(), 2);
}

}  // namespace
}  // namespace xelvantis::test
