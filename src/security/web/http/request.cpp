/*
 * Holds what the caller sets on a request, checks it, and hands the sending to a
 * THttpRequestEngine that lives for one GetResponse. Setters refuse changes while a connection is
 * held. That connection is reached through lease_, which mutex_ guards because Abort may come from
 * another thread: Lease copies the pointer out under the lock, while Interrupt keeps the lock as
 * it breaks the connection. A buffered body collects in body_, and CheckRequest compares it with
 * the other settings before anything is sent.
 */
#include "security/web/http/request.h"

#include <algorithm>

#include "foundation/base/errors.h"
#include "runtime/text/text.h"
#include "security/web/http/messages.h"
#include "security/web/http/request_engine.h"

namespace xelvantis {

TScHttpWebRequest::TScHttpWebRequest(std::string_view url)
    : request_uri_(Trim(url)), synchronous_(true) {}

std::unique_ptr<TScHttpWebResponse> TScHttpWebRequest::GetResponse(TScCancellationToken* token) {
  return THttpRequestEngine(*this, token).Run();
}

void TScHttpWebRequest::Abort() {
  {
    // The block ends before Interrupt, which locks the same non-recursive mutex. aborted_ is set
    // first so that a woken Pause finds it.
    const std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  Interrupt();
}

void TScHttpWebRequest::Interrupt() {
  const std::lock_guard lock(mutex_);
  if (lease_) lease_->Abort();
  interrupted_.notify_all();
}

void TScHttpWebRequest::Disconnect() {
  CloseConnection();
  body_ = {};
}

void TScHttpWebRequest::CloseConnection() {
  if (const auto lease = Lease()) lease->Close();
}

std::shared_ptr<TScConnectionLease> TScHttpWebRequest::Lease() const {
  const std::lock_guard lock(mutex_);
  return lease_;
}

std::shared_ptr<TScSecureConnection> TScHttpWebRequest::HeldConnection() const {
  const auto lease = Lease();
  return lease ? lease->Connection() : nullptr;
}

bool TScHttpWebRequest::GetIsSecure() const {
  const auto connection = HeldConnection();
  return connection && connection->GetIsSecure();
}

void TScHttpWebRequest::CopySessionInfo(const TScHttpWebRequest& other) {
  const auto connection = other.HeldConnection();
  auto session = connection ? connection->GetSessionInfo() : std::nullopt;
  if (!session) throw HttpException(kRequestNotExecuted);
  saved_session_ = std::move(session);
}

std::string TScHttpWebRequest::GetDefaultPort(std::string_view scheme) {
  return std::to_string(TScHttpParser::GetDefaultPort(scheme));
}

void TScHttpWebRequest::CheckNotExecuted() const {
  // A held connection is the sign of being executed, so closing it is what makes the setters work
  // again.
  if (HeldConnection()) throw HttpException(kRequestExecuted);
}

void TScHttpWebRequest::SetRequestUri(std::string_view value) {
  CheckNotExecuted();
  // A login that came from the old URL is not meant for the new one, nor is its Digest answer.
  const TScUrl old = TScHttpParser::ParseURL(request_uri_);
  // The engine's GoTo copies a URL's login into credentials_, so an equal login is taken to come
  // from the old URL. One that was set since then differs and is kept.
  if (old.User == credentials_.UserName && old.Password == credentials_.Password) {
    if (!old.User.empty() && credentials_.AuthenticationType == watDigest) {
      headers_.Remove("Authorization");
    }
    credentials_.UserName.clear();
    credentials_.Password.clear();
  }
  request_uri_ = Trim(value);
}

void TScHttpWebRequest::SetHeaders(const TScWebHeaderCollection& value) {
  CheckNotExecuted();
  value.AssignTo(headers_);
}

void TScHttpWebRequest::SetProxy(const TScWebProxy& value) {
  CheckNotExecuted();
  proxy_.Assign(value);
}

void TScHttpWebRequest::SetKeepAlive(bool value) {
  if (value == keep_alive_) return;
  Change(keep_alive_, value);
  connection_header_ = UpdatedConnectionHeader();
}

std::string TScHttpWebRequest::UpdatedConnectionHeader() const {
  const std::string_view wanted = keep_alive_ ? "keep-alive" : "close";
  const std::string_view unwanted = keep_alive_ ? "close" : "keep-alive";
  // When KeepAlive is turned off, "upgrade, keep-alive" first loses the unwanted word and then
  // becomes "upgrade, close". Replacing the wanted word by itself keeps it from being added a
  // second time.
  return TScHttpParser::ReplaceListItem(
      TScHttpParser::ReplaceListItem(connection_header_, unwanted, std::nullopt), wanted, wanted);
}

void TScHttpWebRequest::SetReadWriteTimeout(int value) {
  if (value != read_write_timeout_) Change(read_write_timeout_, value);
}

void TScHttpWebRequest::SetSendChunked(bool value) {
  Change(send_chunked_, value);
  // Keeps "binary" from standing beside a chunked body. SetTransferEncoding refuses the same pair
  // when the calls come in the other order.
  if (value && SameText(transfer_encoding_, "binary")) transfer_encoding_ = "chunked";
}

void TScHttpWebRequest::SetTransferEncoding(const std::string& value) {
  CheckNotExecuted();
  if (send_chunked_ && SameText(value, "binary")) throw ArgumentException(kBinaryWhenChunked);
  transfer_encoding_ = value;
}

void TScHttpWebRequest::WriteBuffer(TByteView bytes) {
  if (send_chunked_) throw HttpException(kCannotBufferWhenChunked);
  // Leaves content_length_ alone: the caller sets it, and CheckRequest refuses one that is longer
  // than the body.
  Append(body_, bytes);
}

void TScHttpWebRequest::WriteStream(TStream& stream) {
  if (send_chunked_) throw HttpException(kCannotBufferWhenChunked);
  body_ = stream.ReadToEnd();
}

void TScHttpWebRequest::WriteFormData(const std::vector<std::string>& lines,
                                      const Encoding* encoding) {
  std::vector<std::string> fields;
  for (const std::string_view line : lines) {
    const size_t equals = line.find('=');
    // Name and value are encoded apart, so that the "=" between them stays bare while later ones
    // are escaped: "a=b=c" has the name "a" and the value "b=c".
    fields.push_back(TScHttpParser::UrlEncode(line.substr(0, equals), encoding));
    if (equals != std::string_view::npos) {
      fields.back() += '=' + TScHttpParser::UrlEncode(line.substr(equals + 1), encoding);
    }
  }
  WriteBuffer(AsBytes(Join(fields, "&")));
}

TByteView TScHttpWebRequest::BufferedBody() const {
  // With 10 bytes in body_, a length of 4 gives the first 4, and a length of -1 or 20 gives the
  // whole 10.
  const bool cut = content_length_ >= 0 && content_length_ < std::ssize(body_);
  return TByteView(body_).first(cut ? content_length_ : body_.size());
}

size_t TScHttpWebRequest::Read(TByteSpan buffer) const {
  const size_t count = std::min(buffer.size(), BufferedBody().size());
  CopyBytes(BufferedBody().first(count), buffer.data());
  return count;
}

size_t TScHttpWebRequest::Write(TByteView bytes) {
  WriteBuffer(bytes);
  return bytes.size();
}

void TScHttpWebRequest::CheckRequest() const {
  // A ContentLength of 0 counts as a body, so GET and HEAD refuse it, and POST and PUT need at
  // least that to send nothing.
  const bool has_body = content_length_ >= 0 || send_chunked_;
  if ((method_ == rmGET || method_ == rmHEAD) && has_body) {
    throw HttpException(Format(kBodyNotAllowed, RequestMethodName(method_)));
  }
  if ((method_ == rmPOST || method_ == rmPUT) && !has_body) {
    throw HttpException(kContentLengthNeeded);
  }
  if (send_chunked_) {
    if (!request_stream_ && !OnGetNextChunkData) throw HttpException(kRequestStreamNeeded);
    if (!body_.empty()) throw HttpException(kBufferedWhenChunked);
    return;
  }
  if (request_stream_) throw HttpException(kRequestStreamUnused);
  if (content_length_ > std::ssize(body_)) throw HttpException(kBodyTooShort);
  if (transfer_encoding_ == "chunked") throw HttpException(kSendChunkedNeeded);
}

}  // namespace xelvantis
