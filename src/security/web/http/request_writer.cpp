// How a TScHttpWebRequest goes onto the wire.

#include <algorithm>

#include "crypto/base64.h"
#include "foundation/base/errors.h"
#include "foundation/base/text/internet_date.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/text/text.h"
#include "security/web/http/messages.h"
#include "security/web/http/request.h"

namespace xelvantis {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kLineEnd = "\r\n";
constexpr int64_t kDefaultChunkSize = 16384;

// Every header passes through here, so that no text can start a line of its own.
void AddHeader(std::string& block, std::string_view name, std::string_view value) {
  if (name.find_first_of("\r\n\0:"sv) != name.npos ||
      value.find_first_of("\r\n\0"sv) != name.npos) {
    throw HttpException(Format(kHeaderNotSendable, name));
  }
  block.append(name).append(": ").append(value).append(kLineEnd);
}

void AddIfSet(std::string& block, std::string_view name, std::string_view value) {
  if (!value.empty()) AddHeader(block, name, value);
}

std::string DateText(TDateTime date) { return date == 0 ? "" : DateTimeToInternetStr(date); }

std::string BasicAuthorization(const TScNetworkCredential& login) {
  if (login.UserName.empty() || login.Password.empty()) return {};
  return "Basic " + TBase64::Encode(AsBytes(login.UserName + ':' + login.Password));
}

std::string Authorization(const TScNetworkCredential& login) {
  if (login.AuthenticationType == watBasic) return BasicAuthorization(login);
  const bool bearer = login.AuthenticationType == watBearerToken && !login.Token.empty();
  return bearer ? "Bearer " + login.Token : "";
}

std::string CookieText(std::vector<std::string> cookies) {
  for (std::string& cookie : cookies) {
    if (std::ranges::any_of(cookie, [](uint8_t c) { return c <= ' ' || c == '"' || c == ';'; })) {
      cookie = QuotedStr(cookie, '"');
    }
  }
  return Join(cookies, ";");
}

bool TakesBody(TScRequestMethod method) {
  return method != rmGET && method != rmHEAD && method != rmCONNECT;
}

}  // namespace

std::string TScHttpWebRequest::HeaderBlock(const TTarget& target) const {
  std::string block;
  AddHeader(block, "Host", host_.empty() ? target.url.Host + target.url.Port : host_);
  if (proxy_.IsHttpProxy()) {
    if (keep_alive_) AddHeader(block, "Proxy-Connection", "keep-alive");
    AddHeader(block, "Port", std::to_string(target.url.PortNumber()));
    // Anything but CONNECT travels inside the tunnel, and is read by the origin.
    if (target.method == rmCONNECT) {
      AddIfSet(block, "Proxy-Authorization", BasicAuthorization(proxy_.Credentials));
    }
  }
  if (!target.opens_tunnel) AddOriginHeaders(block, target.method);
  AddIfSet(block, "User-Agent", user_agent_);
  return block;
}

void TScHttpWebRequest::AddOriginHeaders(std::string& block, TScRequestMethod method) const {
  if (cache_policy_.Level != clDefault) {
    AddHeader(block, "Cache-Control",
              cache_policy_.Level == clReload ? "no-cache" : "no-store,no-cache");
    AddHeader(block, "Pragma", "no-cache");
  }
  AddIfSet(block, "Authorization", Authorization(credentials_));
  AddIfSet(block, "Upgrade", upgrade_);
  AddHeader(block, "Connection", UpdatedConnectionHeader());
  AddIfSet(block, "Date", DateText(date_));
  // A redirect that changed the method has left the body behind.
  const bool body_dropped = method != method_;
  if (!body_dropped) {
    AddIfSet(block, "Transfer-Encoding",
             send_chunked_ && transfer_encoding_.empty() ? "chunked" : transfer_encoding_);
  }
  AddIfSet(block, "Accept", accept_);
  if (!body_dropped) AddIfSet(block, "Expect", expect_);
  AddIfSet(block, "From", from_);
  AddIfSet(block, "If-Modified-Since", DateText(if_modified_since_));
  AddIfSet(block, "Range", range_);
  AddIfSet(block, "Referer", referer_);
  AddIfSet(block, "Cookie", CookieText(cookies_));
  if (TakesBody(method)) {
    AddIfSet(block, "Content-Type", content_type_);
    if (content_length_ >= 0 && !send_chunked_) {
      AddHeader(block, "Content-Length", std::to_string(content_length_));
    }
  }
  for (const auto& field : headers_) AddHeader(block, field.Key, field.Value);
}

void TScHttpWebRequest::SendRequest(TScSecureConnection& connection, const TTarget& target,
                                    const TScCancellationToken* token) {
  const TScUrl& url = target.url;
  std::string head(RequestMethodName(target.method));
  head += ' ';
  head += target.method == rmCONNECT ? Format("%s:%d", url.Host, url.PortNumber()) : url.Target();
  head.append(" HTTP/").append(protocol_version_.AsString()).append(kLineEnd);
  connection.Write(AsBytes(head.append(HeaderBlock(target)).append(kLineEnd)));

  if (!TakesBody(target.method)) return;
  if (send_chunked_) {
    SendChunkedBody(connection, token);
  } else if (content_length_ > 0) {
    SendBufferedBody(connection, token);
  }
}

void TScHttpWebRequest::AnnounceBlock(int64_t sent, const TScCancellationToken* token) {
  if (token) token->ThrowIfCancellationRequested();
  bool cancel = false;
  if (BeforeSendData) BeforeSendData(*this, sent, content_length_, cancel);
  if (cancel) throw OperationCanceledException(kSendingCanceled);
}

void TScHttpWebRequest::SendBufferedBody(TScSecureConnection& connection,
                                         const TScCancellationToken* token) {
  const int64_t block_size = send_block_size_ > 0 ? send_block_size_ : content_length_;
  for (int64_t sent = 0; sent < content_length_; sent += block_size) {
    AnnounceBlock(sent, token);
    // The event handlers can reach the buffer.
    if (content_length_ > std::ssize(body_)) throw HttpException(kBodyTooShort);
    connection.Write(TByteView(body_).subspan(sent, std::min(block_size, content_length_ - sent)));
  }
}

void TScHttpWebRequest::SendChunkedBody(TScSecureConnection& connection,
                                        const TScCancellationToken* token) {
  if (!request_stream_ && !OnGetNextChunkData) throw HttpException(kRequestStreamNeeded);
  const int64_t limit = content_length_ < 0 ? INT64_MAX : content_length_;
  const int64_t default_size = content_length_ < 1 ? kDefaultChunkSize : content_length_;
  TBytes buffer(!request_stream_ ? 0 : send_block_size_ > 0 ? send_block_size_ : default_size);

  chunks_consumed_ = true;
  for (int64_t sent = 0; sent < limit;) {
    const TByteSpan room = TByteSpan(buffer).first(std::min(std::ssize(buffer), limit - sent));
    const TByteView chunk =
        request_stream_ ? room.first(request_stream_->Read(room)) : OnGetNextChunkData(*this);
    if (chunk.empty()) break;
    AnnounceBlock(sent, token);
    connection.BeginWriteBuffering();
    connection.WriteLine(IntToHex(chunk.size(), 1));
    connection.Write(chunk);
    connection.Write(AsBytes(kLineEnd));
    connection.EndWriteBuffering();
    sent += std::ssize(chunk);
  }
  connection.Write(AsBytes("0\r\n\r\n"));
}

}  // namespace xelvantis
