#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "security/web/http/parser.h"
#include "security/web/http/response.h"

namespace xelvantis {

// An HTTP/1.1 request:
//
//   TScHttpWebRequest request("https://example.org/");
//   const std::string page = request.GetResponse()->ReadAsString();
//
// From GetResponse until Disconnect, or until its response gives a pooled connection back, the
// request is "executed", and its setters throw HttpException. The objects that accessors hand out
// by reference stay changeable, for the event handlers. One thread uses it; any may call Abort.
class TScHttpWebRequest {
 public:
  using TNotifyEvent = std::function<void(TScHttpWebRequest& sender)>;

  TScHttpWebRequest() = default;
  explicit TScHttpWebRequest(std::string_view url);
  static TScHttpWebRequest CreateWithUrl(std::string_view url) { return TScHttpWebRequest(url); }

  // Sends the request, following redirects, retrying after 502 to 504 and answering a Digest
  // challenge. Any other status from 300 to 308 or from 400 on throws HttpException, unless it is
  // among the AllowedStatusCodes.
  std::unique_ptr<TScHttpWebResponse> GetResponse(TScCancellationToken* token = nullptr);
  // Fails the running GetResponse or body read, and every later GetResponse.
  void Abort();
  // Closes the connection and empties the buffered body.
  void Disconnect();
  // Of the last GetResponse, if it failed or ended with an allowed status.
  TScHttpStatusCode StatusCode() const { return StatusCodeFromNumber(status_); }
  const std::string& StatusDescription() const { return status_description_; }
  bool GetIsSecure() const;
  // Offers the TLS session of `other`, which is executed, to this request's next connection.
  void CopySessionInfo(const TScHttpWebRequest& other);
  static std::string GetDefaultPort(std::string_view scheme);

  // What is asked for. A login in the URL takes the place of the one in Credentials.
  const std::string& RequestUri() const { return request_uri_; }
  void SetRequestUri(std::string_view value);
  TScRequestMethod Method() const { return method_; }
  void SetMethod(TScRequestMethod value) { Change(method_, value); }
  const TScVersion& ProtocolVersion() const { return protocol_version_; }
  void SetProtocolVersion(const TScVersion& value) { Change(protocol_version_, value); }
  TScNetworkCredential& Credentials() { return credentials_; }
  void SetCredentials(const TScNetworkCredential& value) { Change(credentials_, value); }

  // The headers. An empty text or a date of 0 sends none; dates are in UTC.
  const std::string& Accept() const { return accept_; }
  void SetAccept(const std::string& value) { Change(accept_, value); }
  const TScRequestCachePolicy& CachePolicy() const { return cache_policy_; }
  void SetCachePolicy(const TScRequestCachePolicy& value) { Change(cache_policy_, value); }
  const std::string& Connection() const { return connection_header_; }
  void SetConnection(const std::string& value) { Change(connection_header_, value); }
  const std::string& ContentType() const { return content_type_; }
  void SetContentType(const std::string& value) { Change(content_type_, value); }
  TDateTime Date() const { return date_; }
  void SetDate(TDateTime value) { Change(date_, value); }
  const std::string& Expect() const { return expect_; }
  void SetExpect(const std::string& value) { Change(expect_, value); }
  const std::string& From() const { return from_; }
  void SetFrom(const std::string& value) { Change(from_, value); }
  const std::string& Host() const { return host_; }
  void SetHost(const std::string& value) { Change(host_, value); }
  TDateTime IfModifiedSince() const { return if_modified_since_; }
  void SetIfModifiedSince(TDateTime value) { Change(if_modified_since_, value); }
  const std::string& Range() const { return range_; }
  void SetRange(const std::string& value) { Change(range_, value); }
  const std::string& Referer() const { return referer_; }
  void SetReferer(const std::string& value) { Change(referer_, value); }
  const std::string& Upgrade() const { return upgrade_; }
  void SetUpgrade(const std::string& value) { Change(upgrade_, value); }
  const std::string& UserAgent() const { return user_agent_; }
  void SetUserAgent(const std::string& value) { Change(user_agent_, value); }
  std::vector<std::string>& Cookies() { return cookies_; }
  void SetCookies(const std::vector<std::string>& value) { Change(cookies_, value); }
  TScWebHeaderCollection& Headers() { return headers_; }
  void SetHeaders(const TScWebHeaderCollection& value);
  // Headers saves the fields beside the properties.
  std::vector<TStoredProperty> DefineProperties() { return {headers_.StoredAs("HeadersText")}; }

  // A buffered body, of which the first ContentLength bytes are sent: none when that is -1.
  int64_t ContentLength() const { return content_length_; }
  void SetContentLength(int64_t value) { Change(content_length_, value); }
  void WriteBuffer(TByteView bytes);
  // Replaces the body by the rest of `stream`.
  void WriteStream(TStream& stream);
  // Appends "name=value" lines as a URL-encoded form.
  void WriteFormData(const std::vector<std::string>& lines, const Encoding* encoding = nullptr);
  TBytes ReadBuffer() const { return ToBytes(BufferedBody()); }
  // The body as a sequential stream, each Read of which starts at the beginning.
  size_t Read(TByteSpan buffer) const;
  size_t Write(TByteView bytes);

  // A chunked body, from the borrowed RequestStream or else from OnGetNextChunkData. To be sent
  // again, after a redirect or a challenge, it must come from a stream that can seek.
  bool SendChunked() const { return send_chunked_; }
  void SetSendChunked(bool value);
  const std::string& TransferEncoding() const { return transfer_encoding_; }
  void SetTransferEncoding(const std::string& value);
  TStream* RequestStream() const { return request_stream_; }
  void SetRequestStream(TStream* value) { Change(request_stream_, value); }
  // The most that one write carries, of either kind of body.
  int SendBlockSize() const { return send_block_size_; }
  void SetSendBlockSize(int value) { Change(send_block_size_, value); }

  // The connection. With KeepAlive and a ConnectionGroupName it comes from a pool.
  bool KeepAlive() const { return keep_alive_; }
  void SetKeepAlive(bool value);
  const std::string& ConnectionGroupName() const { return connection_group_name_; }
  void SetConnectionGroupName(const std::string& value) { Change(connection_group_name_, value); }
  TIPVersion IPVersion() const { return ip_version_; }
  void SetIPVersion(TIPVersion value) { Change(ip_version_, value); }
  TScWebProxy& Proxy() { return proxy_; }
  void SetProxy(const TScWebProxy& value);
  TScSSLClientOptions& SSLOptions() { return ssl_options_; }
  void SetSSLOptions(const TScSSLClientOptions& value) { Change(ssl_options_, value); }
  // See TScSSLClient::SetSynchronous. It starts as true in a request made with a URL.
  bool Synchronous() const { return synchronous_; }
  void SetSynchronous(bool value) { Change(synchronous_, value); }
  // Seconds. Also the longest "Retry-After" that is honoured.
  int ReadWriteTimeout() const { return read_write_timeout_; }
  void SetReadWriteTimeout(int value);
  int MaximumAutomaticRedirections() const { return maximum_redirections_; }
  void SetMaximumAutomaticRedirections(int value) { Change(maximum_redirections_, value); }
  int MaximumAutomaticReconnections() const { return maximum_reconnections_; }
  void SetMaximumAutomaticReconnections(int value) { Change(maximum_reconnections_, value); }
  const TScHttpStatusCodes& AllowedStatusCodes() const { return allowed_status_codes_; }
  void SetAllowedStatusCodes(const TScHttpStatusCodes& value) {
    Change(allowed_status_codes_, value);
  }

  // These fire in this order for each attempt; OnConnected also when GetResponse ends.
  TNotifyEvent BeforeSendRequest;
  TNotifyEvent AfterSendRequest;
  TNotifyEvent OnConnected;
  TNotifyEvent AfterRetrieveHeaders;
  // After a 401 from RequestUri's own server, not from one that a redirect led to. The request is
  // sent again if the handler changes Credentials or Headers.
  TNotifyEvent OnAuthenticationNeeded;
  // Before each block of the body, with the bytes sent so far and ContentLength.
  std::function<void(TScHttpWebRequest& sender, int64_t offset, int64_t count, bool& cancel)>
      BeforeSendData;
  // The next chunk, which must last until the next call; an empty one ends the body.
  std::function<TByteView(TScHttpWebRequest& sender)> OnGetNextChunkData;

 private:
  friend class THttpRequestEngine;
  friend class TScWebRequestHeaderCollection;

  // What one message asks for, which redirects and proxies make differ from the properties.
  struct TTarget {
    TScUrl url;
    TScRequestMethod method = rmGET;
    bool opens_tunnel = false;
  };

  template <class T>
  void Change(T& property, const T& value) {
    CheckNotExecuted();
    property = value;
  }

  void CheckNotExecuted() const;
  void CheckRequest() const;
  std::shared_ptr<TScConnectionLease> Lease() const;
  std::shared_ptr<TScSecureConnection> HeldConnection() const;
  // Breaks off whatever the request is waiting for.
  void Interrupt();
  void CloseConnection();
  TByteView BufferedBody() const;
  std::string UpdatedConnectionHeader() const;

  std::string HeaderBlock(const TTarget& target) const;
  void AddOriginHeaders(std::string& block, TScRequestMethod method) const;
  void SendRequest(TScSecureConnection& connection, const TTarget& target,
                   const TScCancellationToken* token);
  void SendBufferedBody(TScSecureConnection& connection, const TScCancellationToken* token);
  void SendChunkedBody(TScSecureConnection& connection, const TScCancellationToken* token);
  void AnnounceBlock(int64_t sent, const TScCancellationToken* token);

  std::string request_uri_;
  TScRequestMethod method_ = rmGET;
  TScVersion protocol_version_{1, 1};
  TScNetworkCredential credentials_;

  std::string accept_;
  TScRequestCachePolicy cache_policy_;
  std::string connection_header_;
  std::string content_type_;
  TDateTime date_ = 0;
  std::string expect_;
  std::string from_;
  std::string host_;
  TDateTime if_modified_since_ = 0;
  std::string range_;
  std::string referer_;
  std::string upgrade_;
  std::string user_agent_;
  std::vector<std::string> cookies_;
  TScWebRequestHeaderCollection headers_{*this};

  TBytes body_;
  int64_t content_length_ = -1;
  bool send_chunked_ = false;
  std::string transfer_encoding_;
  TStream* request_stream_ = nullptr;
  int send_block_size_ = 16384;
  bool chunks_consumed_ = false;  // The source is no longer where this GetResponse found it.

  bool keep_alive_ = true;
  std::string connection_group_name_;
  TIPVersion ip_version_ = ivIPv4;
  TScWebProxy proxy_;
  TScSSLClientOptions ssl_options_;
  std::optional<TScSSLSessionInfo> saved_session_;
  bool synchronous_ = false;
  int read_write_timeout_ = 15;
  int maximum_redirections_ = 50;
  int maximum_reconnections_ = 10;
  TScHttpStatusCodes allowed_status_codes_;

  int status_ = 0;
  std::string status_description_;

  mutable std::mutex mutex_;  // Guards the members below.
  std::condition_variable interrupted_;
  std::shared_ptr<TScConnectionLease> lease_;
  bool aborted_ = false;
};

}  // namespace xelvantis
