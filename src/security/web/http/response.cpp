#include "security/web/http/response.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>

#include "foundation/base/errors.h"
#include "foundation/base/text/encoding.h"
#include "foundation/base/text/internet_date.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "security/tls/socket/messages.h"
#include "security/tls/socket/socket.h"
#include "security/web/http/messages.h"
#include "security/web/http/parser.h"

namespace xelvantis {
namespace {

constexpr std::string_view kProtocolPrefix = "HTTP/";
constexpr size_t kMaxHeaderBytes = 4 << 20;
constexpr size_t kReadBlockSize = 32768;
// Beyond this, a new connection costs less than skipping; and some bodies never end.
constexpr int64_t kMaxSkippedBytes = 1 << 20;
constexpr int kFirstStatus = 100;
constexpr int kFirstFinalStatus = 200;

// Digits only: no sign, prefix or blank.
template <class Integer>
std::optional<Integer> ParseCount(std::string_view text, int base = 10) {
  Integer value = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value, base);
  if (error != std::errc() || end != text.end() || text.starts_with('-')) return std::nullopt;
  return value;
}

bool HasListItem(const TScWebHeaderCollection& headers, std::string_view name,
                 std::string_view item) {
  return std::ranges::any_of(headers, [&](const auto& field) {
    return SameText(field.Key, name) && TScHttpParser::IsInList(item, field.Value);
  });
}

// In the order applied, over every field; an empty item is no coding.
std::vector<std::string> TransferCodings(const TScWebHeaderCollection& headers) {
  std::vector<std::string> codings;
  for (const auto& field : headers) {
    if (!SameText(field.Key, "Transfer-Encoding")) continue;
    for (std::string& coding : TScHttpParser::SplitList(field.Value, ',')) {
      if (!coding.empty()) codings.push_back(std::move(coding));
    }
  }
  return codings;
}

// -1 when there is none.
int64_t DeclaredLength(const TScWebHeaderCollection& headers) {
  int64_t length = -1;
  for (const auto& field : headers) {
    if (!SameText(field.Key, "Content-Length")) continue;
    const auto value = ParseCount<int64_t>(field.Value);
    if (!value || (length >= 0 && length != *value)) throw HttpException(kHttpLengthInvalid);
    length = *value;
  }
  return length;
}

}  // namespace

TScHttpWebResponse::TScHttpWebResponse(std::shared_ptr<TScConnectionLease> lease,
                                       TScRequestMethod method)
    : lease_(std::move(lease)), connection_(lease_->Connection()), method_(method) {}

TScHttpWebResponse::~TScHttpWebResponse() {
  if (!connection_ || !connection_->IsLent()) return;
  if (PrepareForReuse()) {
    lease_->ReleaseToPool();
  } else {
    lease_->Close();
  }
}

bool TScHttpWebResponse::PrepareForReuse() noexcept {
  if (!keeps_connection_ || failure_) return false;
  try {
    std::array<uint8_t, 4096> skipped;
    const int64_t start = body_count_;
    while (!finished_) {
      if (content_length_ - start > kMaxSkippedBytes) return false;
      ReadBody(skipped);
    }
    return connection_->UnreadCount() == 0;
  } catch (const std::exception&) {
    return false;
  }
}

void TScHttpWebResponse::ReadStatusAndHeaders(const TScCancellationToken* token,
                                              const TScReplyExpectation& expectation) {
  Require(connection_ && status_ == 0);
  connection_->ResetReadBuffer();
  // The read timeout bounds the wait for the final reply, however many interim ones come first.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(expectation.Timeout);
  int status = 0;
  for (;;) {
    headers_.Clear();
    status = ReadStatusLine(token);
    ReadHeaderLines(token);
    if (status >= kFirstFinalStatus) break;
    if (StatusCodeFromNumber(status) == scSwitchingProtocols) {
      // Taken unasked, it would pass for a success with an empty body.
      if (!expectation.AskedUpgrade) throw HttpException(kUnaskedSwitch);
      break;
    }
    if (expectation.Timeout > 0 && connection_->UnreadCount() == 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int milliseconds = static_cast<int>(std::max<int64_t>(left.count(), 0));
      if ((milliseconds == 0 || !connection_->WaitForData(milliseconds)) &&
          connection_->IsConnected()) {
        throw SocketFailure(kErrorOnReading, ETIMEDOUT);
      }
    }
  }
  ChooseFraming(status);
  status_ = status;
}

std::string TScHttpWebResponse::ReadLine(const TScCancellationToken* token) {
  std::string line = connection_->ReadLine(token);
  // A closed connection reads as an empty line, which would pass for the end of something.
  if (!connection_->IsConnected()) connection_->RaiseLastError();
  return line;
}

int TScHttpWebResponse::ReadStatusLine(const TScCancellationToken* token) {
  const std::string line = ReadHeaderSectionLine(token);
  if (!StartsText(line, kProtocolPrefix)) throw HttpException(kUnknownHttpProtocol);
  std::string_view rest = std::string_view(line).substr(kProtocolPrefix.size());
  const std::string_view version = rest.substr(0, rest.find(' '));
  protocol_version_ = TScVersion::Parse(Trim(version));

  rest = TrimLeft(rest.substr(version.size()));
  const std::string_view digits = TakeDigits(rest);
  const int status = digits.size() == 3 ? ParseCount<int>(digits).value_or(0) : 0;
  if (status < kFirstStatus || !(rest.empty() || SkipChar(rest, ' '))) {
    throw HttpException(kHttpMessageInvalid);
  }
  status_description_ = rest;
  return status;
}

std::string TScHttpWebResponse::ReadHeaderSectionLine(const TScCancellationToken* token) {
  std::string line = ReadLine(token);
  header_bytes_ += line.size();
  if (header_bytes_ > kMaxHeaderBytes) throw HttpException(kHttpLengthInvalid);
  // A NUL or a CR without its LF may end the line early for one reader and not for another, which
  // is how one reply gets read as two (RFC 9112, sections 2.2 and 5.1).
  if (line.find_first_of(std::string_view("\0\r", 2)) != std::string::npos) {
    throw HttpException(kHttpMessageInvalid);
  }
  return line;
}

void TScHttpWebResponse::ReadHeaderLines(const TScCancellationToken* token) {
  std::optional<std::pair<std::string, std::string>> field;
  for (;;) {
    const std::string line = ReadHeaderSectionLine(token);
    const std::string_view text = Trim(line);
    // A line that starts with a blank continues the field before it, joined by a space.
    if (!text.empty() && (line.front() == ' ' || line.front() == '\t')) {
      if (!field) throw HttpException(kHttpMessageInvalid);
      field->second.append(" ").append(text);
      continue;
    }
    if (field) headers_.Add(field->first, std::move(field->second));
    if (text.empty()) return;
    const auto [name, value] = TScHttpParser::SplitHeaderLine(text);
    field.emplace(name, value);
  }
}

// RFC 9112, sections 6.3 and 9.3.
void TScHttpWebResponse::ChooseFraming(int status) {
  const TScHttpStatusCode code = StatusCodeFromNumber(status);
  const bool bodiless = method_ == rmHEAD || code == scNoContent || code == scNotModified;
  if (headers_.IndexOf("Transfer-Encoding") < 0) {
    content_length_ = DeclaredLength(headers_);
  } else if (bodiless) {
    if (HasListItem(headers_, "Transfer-Encoding", "chunked")) content_length_ = 0;
  } else {
    // Chunked is the one coding read here, and it comes once. A body in any other would pass its
    // coded bytes off as the content (RFC 9112, sections 6.1 and 7).
    const std::vector<std::string> codings = TransferCodings(headers_);
    if (codings.size() != 1 || !SameText(codings[0], "chunked")) {
      throw HttpException(Format(kTransferCodingUnsupported, Join(codings, ", ")));
    }
    chunked_ = true;
    content_length_ = 0;
  }
  finished_ = bodiless || (content_length_ == 0 && !chunked_);

  const bool persistent = protocol_version_ >= TScVersion{1, 1}
                              ? !HasListItem(headers_, "Connection", "close")
                              : HasListItem(headers_, "Connection", "keep-alive");
  // A length beside a coding is read as the coding says, but either may be an attempt to pass a
  // second reply off in the first one's body: what follows it on the connection is not trusted.
  const bool framed_twice =
      headers_.IndexOf("Transfer-Encoding") >= 0 && headers_.IndexOf("Content-Length") >= 0;
  keeps_connection_ = persistent && (bodiless || content_length_ >= 0) && method_ != rmCONNECT &&
                      code != scSwitchingProtocols && !framed_twice;
}

std::string TScHttpWebResponse::GetResponseHeader(std::string_view name) const {
  if (auto value = headers_.TryGetValue(name)) return std::move(*value);
  throw Exception(Format(kHeaderNotFound, name));
}

TDateTime TScHttpWebResponse::LastModified() const {
  return InternetStrToDateTime(headers_.GetValueByKey("Last-Modified"));
}

int TScHttpWebResponse::RetryAfter() const {
  return ParseCount<int>(headers_.GetValueByKey("Retry-After")).value_or(0);
}

std::vector<std::string> TScHttpWebResponse::Cookies() const {
  return TScHttpParser::SplitList(headers_.GetValueByKey("Set-Cookie"), ';');
}

size_t TScHttpWebResponse::Read(TByteSpan buffer) {
  if (buffer.empty()) return 0;
  const size_t count = ReadBody(buffer);
  bool cancel = false;
  if (count > 0 && OnReadProgress) OnReadProgress(*this, content_length_, body_count_, cancel);
  if (cancel) throw OperationCanceledException(kReadingCanceled);
  return count;
}

// An empty buffer only steps over a chunk's size line.
size_t TScHttpWebResponse::ReadBody(TByteSpan buffer) {
  if (failure_) std::rethrow_exception(failure_);
  try {
    if (!finished_ && chunked_ && body_count_ == content_length_) BeginChunk();
    if (finished_ || buffer.empty()) return 0;
    return content_length_ < 0 ? ReadUntilClose(buffer) : ReadKnownLength(buffer);
  } catch (...) {
    failure_ = std::current_exception();
    chunked_ = false;
    throw;
  }
}

size_t TScHttpWebResponse::ReadKnownLength(TByteSpan buffer) {
  buffer = buffer.first(std::min<uint64_t>(buffer.size(), content_length_ - body_count_));
  for (TByteSpan rest = buffer; !rest.empty();) {
    const size_t count = connection_->ReadSome(rest);
    if (count == 0) throw HttpException(kHttpLengthInvalid);
    rest = rest.subspan(count);
  }
  body_count_ += std::ssize(buffer);
  if (body_count_ == content_length_) {
    if (chunked_ && !ReadLine().empty()) throw HttpException(kHttpMessageInvalid);
    finished_ = !chunked_;
  }
  return buffer.size();
}

size_t TScHttpWebResponse::ReadUntilClose(TByteSpan buffer) {
  size_t total = 0;
  do {
    const size_t count = connection_->ReadSome(buffer.subspan(total));
    finished_ = count == 0;
    total += count;
  } while (!finished_ && total < buffer.size() && connection_->WaitForData(0));
  body_count_ += static_cast<int64_t>(total);
  return total;
}

void TScHttpWebResponse::BeginChunk() {
  const std::string line = ReadLine();
  const auto size = ParseCount<int64_t>(Trim(std::string_view(line).substr(0, line.find(';'))), 16);
  if (!size || *size > INT64_MAX - content_length_) throw HttpException(kHttpLengthInvalid);
  content_length_ += *size;
  if (*size > 0) return;
  ReadHeaderLines();
  chunked_ = false;
  finished_ = true;
}

TBytes TScHttpWebResponse::ReadAsBytes() {
  TMemoryStream body;
  ReadToStream(body);
  return body.TakeBytes();
}

std::string TScHttpWebResponse::ReadAsString() { return Encoding::UTF8().GetString(ReadAsBytes()); }

int64_t TScHttpWebResponse::ReadToStream(TStream& stream) {
  const int64_t start = body_count_;
  std::array<uint8_t, kReadBlockSize> block;
  while (const size_t count = Read(block)) stream.WriteBuffer({block.data(), count});
  return body_count_ - start;
}

bool TScHttpWebResponse::WaitForData(int milliseconds) {
  return !finished_ && (content_length_ >= 0 || connection_->WaitForData(milliseconds));
}

bool TScHttpWebResponse::IsBodyFinished(bool wait) {
  if (chunked_ && (wait || connection_->WaitForData(0))) ReadBody({});
  return finished_;
}

void TScHttpWebResponse::Detach() {
  connection_.reset();
  chunked_ = false;
  finished_ = true;
}

std::shared_ptr<TScSecureConnection> TScHttpWebResponseHelper::TakeSecureConnection(
    TScHttpWebResponse& response) {
  response.Detach();
  return response.lease_->Take();
}

}  // namespace xelvantis
