#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/streams/stream.h"
#include "runtime/time/date_time.h"
#include "security/web/connection/connection_lease.h"
#include "security/web/http/headers.h"
#include "security/web/http/status.h"

namespace xelvantis {

// The status and the headers of an HTTP reply. Its body stays on the connection until it is read,
// and is never decompressed. One thread uses a response; any may call Abort.
// What the request that was sent allows of the replies before the final one.
struct TScReplyExpectation {
  int Timeout = 0;  // Seconds for the whole wait, through every interim reply; 0 waits for ever.
  bool AskedUpgrade = false;  // Only then is a 101 the final reply.
};

class TScHttpWebResponse final : public TStream {
 public:
  // `method` is that of the request which has just been sent on the connection.
  TScHttpWebResponse(std::shared_ptr<TScConnectionLease> lease, TScRequestMethod method);
  TScHttpWebResponse(const TScHttpWebResponse&) = delete;
  TScHttpWebResponse& operator=(const TScHttpWebResponse&) = delete;
  // Gives a pooled connection back once the rest of a short body is skipped, or else closes it.
  ~TScHttpWebResponse() override;

  // For the request. Passes over interim replies other than an asked-for 101.
  void ReadStatusAndHeaders(const TScCancellationToken* token = nullptr,
                            const TScReplyExpectation& expectation = {});

  TScRequestMethod Method() const { return method_; }
  const TScVersion& ProtocolVersion() const { return protocol_version_; }
  int StatusNumber() const { return status_; }
  TScHttpStatusCode StatusCode() const { return StatusCodeFromNumber(status_); }
  const std::string& StatusDescription() const { return status_description_; }
  // The address that answered, after any redirects.
  const std::string& ResponseUri() const { return response_uri_; }
  bool GetIsSecure() const { return connection_ && connection_->GetIsSecure(); }

  // The trailers join them when a chunked body has been read.
  const TScWebResponseHeaderCollection& Headers() const { return headers_; }
  // Throws when there is no such header. The accessors after it give an empty text, or 0.
  std::string GetResponseHeader(std::string_view name) const;
  std::string ContentType() const { return headers_.GetValueByKey("Content-Type"); }
  std::string ContentEncoding() const { return headers_.GetValueByKey("Content-Encoding"); }
  std::string Server() const { return headers_.GetValueByKey("Server"); }
  std::string Location() const { return headers_.GetValueByKey("Location"); }
  std::string WWWAuthenticate() const { return headers_.GetValueByKey("WWW-Authenticate"); }
  TDateTime LastModified() const;
  int RetryAfter() const;  // Seconds.
  // The fields of the first "Set-Cookie", its attributes among them.
  std::vector<std::string> Cookies() const;

  // -1 when unknown; for a chunked body, the size of the chunks met so far.
  int64_t ContentLength() const { return content_length_; }
  // False again after the last chunk.
  bool Chunked() const { return chunked_; }

  // The next bytes of the body, from one chunk at most; 0 at its end. A body that is cut, malformed
  // or stalled, or whose connection was closed, throws, and so does every later read.
  size_t Read(TByteSpan buffer) override;
  size_t Write(TByteView /*bytes*/) override { return 0; }
  // These three take the rest of the body.
  TBytes ReadAsBytes();
  std::string ReadAsString();
  int64_t ReadToStream(TStream& stream);
  // Whether a read may deliver something. Only a body of unknown length is waited for.
  bool WaitForData(int milliseconds);
  // Whether the whole body has been read. Between two chunks the next size line decides; unless
  // told to `wait` for it, one that has not arrived means no.
  bool IsBodyFinished(bool wait);

  void Abort() { lease_->Abort(); }

  // Called after each read, with ContentLength and the bytes read so far.
  std::function<void(TScHttpWebResponse& sender, int64_t total, int64_t read, bool& cancel)>
      OnReadProgress;

 private:
  friend class THttpRequestEngine;
  friend struct TScHttpWebResponseHelper;

  std::string ReadLine(const TScCancellationToken* token = nullptr);
  std::string ReadHeaderSectionLine(const TScCancellationToken* token);
  int ReadStatusLine(const TScCancellationToken* token);
  void ReadHeaderLines(const TScCancellationToken* token = nullptr);
  void ChooseFraming(int status);
  size_t ReadBody(TByteSpan buffer);
  size_t ReadKnownLength(TByteSpan buffer);
  size_t ReadUntilClose(TByteSpan buffer);
  void BeginChunk();
  bool PrepareForReuse() noexcept;
  // Leaves the connection to whatever is spoken on it next.
  void Detach();

  const std::shared_ptr<TScConnectionLease> lease_;
  std::shared_ptr<TScSecureConnection> connection_;
  const TScRequestMethod method_;
  TScVersion protocol_version_;
  int status_ = 0;
  std::string status_description_;
  std::string response_uri_;
  TScWebResponseHeaderCollection headers_;
  size_t header_bytes_ = 0;

  int64_t content_length_ = -1;
  int64_t body_count_ = 0;
  bool chunked_ = false;
  bool finished_ = false;
  bool keeps_connection_ = false;  // The reply is delimited, and the server will take another.
  std::exception_ptr failure_;
};

struct TScHttpWebResponseHelper {
  // Takes the connection, with the bytes it has buffered, away from the response and its request.
  static std::shared_ptr<TScSecureConnection> TakeSecureConnection(TScHttpWebResponse& response);
};

}  // namespace xelvantis
