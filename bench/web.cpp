// The HTTP client against libcurl, on one lighttpd, plain and over TLS; and the WebSocket client
// against a least client on plain sockets, and over libssl for wss:, both on one echo server of
// the bench's own.
//
// Each HTTP side keeps its connection from one request to the next, ours in a connection group;
// a "-defaults" row has a request of the defaults, with no group, which opens a connection of its
// own, against libcurl told to do the same (over TLS, with no session to resume: ours keeps none).
// The chunked row reads a body that lighttpd sends in chunks, as it does for any CGI's output.

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "harness.h"
#include "runtime/text/text.h"
#include "security/tls/openssl_peer.h"
#include "security/web/http/request.h"
#include "security/web/web_server.h"
#include "security/web/websocket/client.h"
#include "security/web/websocket/handshake.h"

using namespace xelvantis;

namespace {

constexpr int kSmallRequests = 2000;
constexpr int kHandshakeRequests = 200;  // Each a TLS handshake of its own.
constexpr int64_t kLargeSize = 256 << 20;
constexpr double kGoal = 1.5;

// Each side counts the body's bytes without keeping them.
int64_t FetchOurs(const std::string& url, TByteSpan block, bool pooled,
                  const TScSSLClientOptions& trust) {
  TScHttpWebRequest request(url);
  if (pooled) request.SetConnectionGroupName("bench");
  request.SetSSLOptions(trust);
  const auto response = request.GetResponse();
  int64_t size = 0;
  while (const size_t count = response->Read(block)) size += static_cast<int64_t>(count);
  return size;
}

size_t CountBytes(char* /*data*/, size_t /*one*/, size_t count, void* total) {
  *static_cast<int64_t*>(total) += static_cast<int64_t>(count);
  return count;
}

int64_t FetchCurl(CURL* curl, const std::string& url) {
  int64_t size = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &size);
  Require(curl_easy_perform(curl) == CURLE_OK);
  return size;
}

size_t AppendText(char* data, size_t /*one*/, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, count);
  return count;
}

// What lighttpd tells a CGI of the TLS connection, which shows that both sides agreed on the same.
void PrintTls(const test::TWebServer& server, const TScSSLClientOptions& trust, CURL* curl) {
  const std::string url = server.Url("/tls.cgi", /*secure=*/true);
  TScHttpWebRequest request(url);
  request.SetSSLOptions(trust);
  std::cout << "TLS of ours: " << request.GetResponse()->ReadAsString() << '\n';
  std::string text;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendText);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
  Require(curl_easy_perform(curl) == CURLE_OK);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBytes);
  std::cout << "TLS of libcurl: " << text << '\n';
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// --- WebSocket: frames on plain sockets or over libssl, for the echo server and the least client

void WriteAll(int socket, const iovec* parts, int count) {
  std::vector<iovec> rest(parts, parts + count);
  for (size_t first = 0; first < rest.size();) {
    ssize_t written = writev(socket, rest.data() + first, static_cast<int>(rest.size() - first));
    Require(written > 0, "writev failed");
    for (; first < rest.size() && static_cast<size_t>(written) >= rest[first].iov_len; ++first)
      written -= static_cast<ssize_t>(rest[first].iov_len);
    if (first < rest.size()) {
      rest[first].iov_base = static_cast<uint8_t*>(rest[first].iov_base) + written;
      rest[first].iov_len -= static_cast<size_t>(written);
    }
  }
}

// The parts in one write; over TLS in one record, joined in `joined` when there are several.
void WriteAll(int socket, SSL* ssl, const iovec* parts, int count, std::vector<uint8_t>& joined) {
  if (ssl == nullptr) return WriteAll(socket, parts, count);
  iovec whole = parts[0];
  if (count > 1) {
    joined.clear();
    for (int i = 0; i < count; ++i) {
      const auto* bytes = static_cast<const uint8_t*>(parts[i].iov_base);
      joined.insert(joined.end(), bytes, bytes + parts[i].iov_len);
    }
    whole = {joined.data(), joined.size()};
  }
  const int size = static_cast<int>(whole.iov_len);
  Require(SSL_write(ssl, whole.iov_base, size) == size, "SSL_write failed");
}

// Reads through a buffer of its own, and straight into the target when that is larger.
class TSocketReader {
 public:
  explicit TSocketReader(int socket, SSL* ssl = nullptr)
      : socket_(socket), ssl_(ssl), buffer_(65536) {}

  // False when the stream ends first.
  bool Read(uint8_t* target, size_t size) {
    while (size > 0) {
      if (begin_ == end_) {
        if (size >= buffer_.size()) {
          const ssize_t count = Receive(target, size);
          if (count <= 0) return false;
          target += count;
          size -= static_cast<size_t>(count);
          continue;
        }
        const ssize_t count = Receive(buffer_.data(), buffer_.size());
        if (count <= 0) return false;
        begin_ = 0;
        end_ = static_cast<size_t>(count);
      }
      const size_t count = std::min(size, end_ - begin_);
      std::memcpy(target, buffer_.data() + begin_, count);
      begin_ += count;
      target += count;
      size -= count;
    }
    return true;
  }

  // Up to and including the empty line.
  std::string ReadHead() {
    std::string head;
    uint8_t byte = 0;
    while (!head.ends_with("\r\n\r\n") && Read(&byte, 1)) head += static_cast<char>(byte);
    return head;
  }

 private:
  ssize_t Receive(uint8_t* target, size_t size) {
    if (ssl_ == nullptr) return recv(socket_, target, size, 0);
    return SSL_read(ssl_, target, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  }

  const int socket_;
  SSL* const ssl_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

using TSsl = std::unique_ptr<SSL, decltype(&SSL_free)>;

// Over TLS when `context` is given, after the handshake on `socket`.
TSsl StartTls(SSL_CTX* context, int socket, bool server) {
  TSsl ssl(context != nullptr ? SSL_new(context) : nullptr, SSL_free);
  if (!ssl) return ssl;
  SSL_set_fd(ssl.get(), socket);
  Require((server ? SSL_accept(ssl.get()) : SSL_connect(ssl.get())) == 1, "TLS handshake failed");
  return ssl;
}

// Copies `source` to `target` masked with `key`; they may be the same.
void Mask(uint8_t* target, const uint8_t* source, size_t size, const uint8_t (&key)[4]) {
  uint64_t wide = 0;
  for (size_t i = 0; i < sizeof(wide); ++i) wide |= uint64_t{key[i % 4]} << (8 * i);
  size_t i = 0;
  for (; i + sizeof(wide) <= size; i += sizeof(wide)) {
    uint64_t word;
    std::memcpy(&word, source + i, sizeof(word));
    word ^= wide;
    std::memcpy(target + i, &word, sizeof(word));
  }
  for (; i < size; ++i) target[i] = source[i] ^ key[i % 4];
}

// The first byte, the length and the masking key, if any.
size_t FrameHeader(uint8_t (&header)[14], uint8_t first, size_t size, const uint8_t* key) {
  const uint8_t mask_bit = key != nullptr ? 0x80 : 0;
  size_t length = 0;
  header[length++] = first;
  if (size < 126) {
    header[length++] = static_cast<uint8_t>(mask_bit | size);
  } else {
    const int bytes = size <= UINT16_MAX ? 2 : 8;
    header[length++] = static_cast<uint8_t>(mask_bit | (bytes == 2 ? 126 : 127));
    for (int i = bytes - 1; i >= 0; --i) header[length++] = static_cast<uint8_t>(size >> (8 * i));
  }
  if (key != nullptr) {
    std::memcpy(header + length, key, 4);
    length += 4;
  }
  return length;
}

// Unmasks the payload. False when the stream ends.
bool ReadFrame(TSocketReader& reader, uint8_t& first, std::vector<uint8_t>& payload) {
  uint8_t head[2];
  if (!reader.Read(head, 2)) return false;
  uint64_t size = head[1] & 0x7f;
  if (size >= 126) {
    uint8_t length[8];
    const size_t bytes = size == 126 ? 2 : 8;
    if (!reader.Read(length, bytes)) return false;
    size = 0;
    for (size_t i = 0; i < bytes; ++i) size = size << 8 | length[i];
  }
  uint8_t key[4];
  const bool masked = (head[1] & 0x80) != 0;
  if (masked && !reader.Read(key, 4)) return false;
  payload.resize(size);
  if (!reader.Read(payload.data(), size)) return false;
  if (masked) Mask(payload.data(), payload.data(), size, key);
  first = head[0];
  return true;
}

int Listen(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Require(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
  Require(listen(listener, 16) == 0);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

// Answers the opening handshake and sends each frame back as it came, unmasked, until a close;
// over libssl, with the identity's certificate, when it has one.
class TEchoServer {
 public:
  explicit TEchoServer(const test::TServerIdentity* identity = nullptr)
      : context_(identity != nullptr
                     ? test::OpenSslContext(/*server=*/true, identity->Root, &identity->Leaf)
                     : nullptr),
        listener_(Listen(port_)),
        acceptor_([this] { Accept(); }) {}
  ~TEchoServer() {
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    close(listener_);
  }
  std::string Url() const { return Format("%s://127.0.0.1:%d/", context_ ? "wss" : "ws", port_); }
  int Port() const { return port_; }
  // What the last connection negotiated.
  std::string Tls() const {
    const std::lock_guard lock(mutex_);
    return tls_;
  }

 private:
  void Accept() {
    for (int socket; (socket = accept(listener_, nullptr, nullptr)) >= 0;)
      connections_.emplace_back([this, socket] { Serve(socket); });
  }

  void Serve(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const TSsl ssl = StartTls(context_.get(), socket, /*server=*/true);
    if (ssl) {
      const std::lock_guard lock(mutex_);
      tls_ = Format("%s %s", SSL_get_version(ssl.get()), SSL_get_cipher_name(ssl.get()));
    }
    TSocketReader reader(socket, ssl.get());
    const std::string head = reader.ReadHead();
    const std::string_view field = "Sec-WebSocket-Key: ";
    const size_t start = head.find(field) + field.size();
    const std::string key = head.substr(start, head.find("\r\n", start) - start);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        WebSocketAcceptOf(key) + "\r\n\r\n";
    std::vector<uint8_t> joined;
    iovec part{const_cast<char*>(answer.data()), answer.size()};
    WriteAll(socket, ssl.get(), &part, 1, joined);
    std::vector<uint8_t> payload;
    for (uint8_t first = 0; ReadFrame(reader, first, payload);) {
      uint8_t header[14];
      const iovec parts[] = {{header, FrameHeader(header, first, payload.size(), nullptr)},
                             {payload.data(), payload.size()}};
      WriteAll(socket, ssl.get(), parts, 2, joined);
      if ((first & 0x0f) == 8) break;
    }
    close(socket);
  }

  const test::TOpenSslContext context_;
  int port_ = 0;
  const int listener_;
  mutable std::mutex mutex_;
  std::string tls_;
  std::vector<std::jthread> connections_;
  std::thread acceptor_;
};

constexpr uint8_t kBinaryFrame = 0x82;
constexpr uint8_t kCloseFrame = 0x88;

// The least client: one write and the reads of one frame for each message, masking keys drawn
// from the kernel's generator a page at a time; over libssl when given a context.
class TPlainWebSocket {
 public:
  explicit TPlainWebSocket(int port, SSL_CTX* context = nullptr)
      : socket_(socket(AF_INET, SOCK_STREAM, 0)), ssl_(nullptr, SSL_free) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    Require(connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    const int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    ssl_ = StartTls(context, socket_, /*server=*/false);
    reader_.emplace(socket_, ssl_.get());
    const std::string request = Format(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n",
        port, GenerateWebSocketKey());
    iovec part{const_cast<char*>(request.data()), request.size()};
    WriteAll(socket_, ssl_.get(), &part, 1, frame_);
    Require(reader_->ReadHead().starts_with("HTTP/1.1 101 "));
  }
  ~TPlainWebSocket() {
    ssl_.reset();
    close(socket_);
  }

  void Send(uint8_t first, TByteView payload) {
    uint8_t key[4];
    if (keys_used_ == sizeof(keys_)) {
      Require(getrandom(keys_, sizeof(keys_), 0) == sizeof(keys_));
      keys_used_ = 0;
    }
    std::memcpy(key, keys_ + keys_used_, sizeof(key));
    keys_used_ += sizeof(key);
    uint8_t header[14];
    const size_t length = FrameHeader(header, first, payload.size(), key);
    frame_.resize(length + payload.size());
    std::memcpy(frame_.data(), header, length);
    Mask(frame_.data() + length, payload.data(), payload.size(), key);
    iovec part{frame_.data(), frame_.size()};
    WriteAll(socket_, ssl_.get(), &part, 1, frame_);
  }
  size_t Receive() {
    uint8_t first = 0;
    Require(ReadFrame(*reader_, first, received_));
    return received_.size();
  }
  void Close() {
    const uint8_t status[] = {0x03, 0xe8};  // 1000, a normal closure
    Send(kCloseFrame, status);
    Require(Receive() == sizeof(status));
  }

 private:
  const int socket_;
  TSsl ssl_;
  std::optional<TSocketReader> reader_;
  uint8_t keys_[4096];
  size_t keys_used_ = sizeof(keys_);
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> received_;
};

}  // namespace

// An argument times only the rows whose names hold it, as in `bench-web websocket`.
int main(int argc, char** argv) {
  if (argc > 1) bench::TimeOnlyRowsHolding(argv[1]);
  const test::TWebServer server;
  test::WriteFile(server.File("large"), "");
  std::filesystem::resize_file(server.File("large"), kLargeSize);
  test::WriteFile(server.File("chunked.cgi"),
                  Format("printf '\\r\\n'; exec cat '%s'", server.File("large")));
  test::WriteFile(server.File("tls.cgi"), R"(printf '\r\n%s %s' "$SSL_PROTOCOL" "$SSL_CIPHER")");
  const TScSSLClientOptions trust = server.Trust();
  // lighttpd sends a CGI's output in chunks, as it cannot know its length.
  Require(TScHttpWebRequest(server.Url("/chunked.cgi")).GetResponse()->Chunked());

  TBytes block(65536);
  using TCurl = std::unique_ptr<CURL, void (*)(CURL*)>;
  const auto make_curl = [&] {
    TCurl curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, static_cast<long>(block.size()));
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, server.RootCertificateFile().c_str());
    // The suite that ours settles on with its defaults; libssl would choose AES-256.
    curl_easy_setopt(curl.get(), CURLOPT_TLS13_CIPHERS, "TLS_AES_128_GCM_SHA256");
    return curl;
  };
  const TCurl curl = make_curl();
  const TCurl fresh_curl = make_curl();
  curl_easy_setopt(fresh_curl.get(), CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(fresh_curl.get(), CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(fresh_curl.get(), CURLOPT_SSL_SESSIONID_CACHE, 0L);
  PrintTls(server, trust, fresh_curl.get());

  // WebSocket echoes: each round connects, sends each message and waits for its echo, and closes.
  // Over TLS, our client trusts the echo server's root alone and keeps its other defaults; libssl's
  // client offers the same suites in the same order.
  const TEchoServer plain_echo;
  const test::TServerIdentity identity;
  const TEchoServer secure_echo(&identity);
  const TScSSLClientOptions echo_trust = identity.Trust();
  const test::TOpenSslContext peer_tls =
      test::OpenSslContext(/*server=*/false, identity.Root, nullptr);
  for (const bool ours : {true, false}) {
    if (ours) {
      TScWebSocketClient client(secure_echo.Url());
      client.SetSSLOptions(echo_trust);
      client.Connect();
      client.Close();
    } else {
      TPlainWebSocket(secure_echo.Port(), peer_tls.get()).Close();
    }
    std::cout << "WebSocket over TLS of " << (ours ? "ours: " : "libssl: ") << secure_echo.Tls()
              << '\n';
  }

  bench::RunInPasses([&] {
    const auto compare = [&](std::string_view name, std::string_view path, int64_t size,
                             int requests, bool pooled = true, bool secure = false) {
      const std::string url = server.Url(path, secure);
      const auto round = [&](const auto& fetch) {
        return bench::Seconds([&] {
          for (int i = 0; i < requests; ++i) Require(fetch() == size);
        });
      };
      bench::Compare(
          name, kGoal, [&] { return round([&] { return FetchOurs(url, block, pooled, trust); }); },
          [&] {
            return round([&] { return FetchCurl((pooled ? curl : fresh_curl).get(), url); });
          });
    };
    constexpr int64_t kHelloSize = 5;
    compare("http-small-gets", "/hello.txt", kHelloSize, kSmallRequests);
    compare("http-small-gets-defaults", "/hello.txt", kHelloSize, kSmallRequests, /*pooled=*/false);
    compare("https-small-gets", "/hello.txt", kHelloSize, kSmallRequests, true, /*secure=*/true);
    compare("https-small-gets-defaults", "/hello.txt", kHelloSize, kHandshakeRequests, false, true);
    const long before = PeakKilobytes();
    compare("http-large-body", "/large", kLargeSize, 1);
    if (bench::FirstPass()) {
      std::cout << "The large body raised the peak memory by " << PeakKilobytes() - before
                << " KiB\n";
    }
    compare("https-large-body", "/large", kLargeSize, 1, true, true);
    compare("http-chunked-body", "/chunked.cgi", kLargeSize, 1);

    const auto compare_echo = [&](std::string_view name, size_t size, int messages,
                                  bool secure = false) {
      const TEchoServer& echo = secure ? secure_echo : plain_echo;
      SSL_CTX* const context = secure ? peer_tls.get() : nullptr;
      const TBytes message(size, 'x');
      bench::Compare(
          name, kGoal,
          [&] {
            return bench::Seconds([&] {
              TScWebSocketClient client(echo.Url());
              if (secure) client.SetSSLOptions(echo_trust);
              client.Connect();
              for (int i = 0; i < messages; ++i) {
                client.Send(message, mtBinary);
                Require(client.ReceiveMessage().Data.size() == size);
              }
              client.Close();
            });
          },
          [&] {
            return bench::Seconds([&] {
              TPlainWebSocket client(echo.Port(), context);
              for (int i = 0; i < messages; ++i) {
                client.Send(kBinaryFrame, message);
                Require(client.Receive() == size);
              }
              client.Close();
            });
          });
    };
    compare_echo("websocket-echo-16b", 16, 10000);
    compare_echo("websocket-echo-16kib", 16 << 10, 2000);
    compare_echo("websocket-echo-1mib", 1 << 20, 64);
    compare_echo("websocket-tls-echo-16b", 16, 10000, /*secure=*/true);
    compare_echo("websocket-tls-echo-16kib", 16 << 10, 2000, /*secure=*/true);
    compare_echo("websocket-tls-echo-1mib", 1 << 20, 64, /*secure=*/true);
  });
}
