#include "security/web/http/headers.h"

#include <array>

#include "runtime/text/text.h"
#include "security/web/http/messages.h"
#include "security/web/http/request.h"

namespace xelvantis {
namespace {

constexpr std::array<std::string_view, rmPATCH + 1> kMethodNames = {
    "GET", "HEAD", "OPTIONS", "POST", "PUT", "DELETE", "TRACE", "CONNECT", "PATCH"};

constexpr std::string_view kProtectedNames =
    "Accept,Cache-Control,Connection,Content-Length,Content-Type,Cookie,Date,Expect,From,Host,"
    "If-Modified-Since,Port,Pragma,Proxy-Connection,Range,Referer,Transfer-Encoding,Upgrade,"
    "User-Agent";

}  // namespace

std::string_view RequestMethodName(TScRequestMethod method) { return kMethodNames.at(method); }

void TScWebHeaderCollection::SetTextWithEquals(std::string_view text) {
  Clear();
  for (const std::string_view line : SplitLines(text)) {
    const size_t equals = line.find('=');
    Add(line.substr(0, equals), equals == line.npos ? "" : std::string(line.substr(equals + 1)));
  }
}

std::string TScWebHeaderCollection::JoinFields(std::string_view separator) const {
  std::string text;
  for (const TItem& field : *this) {
    text.append(field.Key).append(separator).append(field.Value).append("\r\n");
  }
  return text;
}

std::string TScWebRequestHeaderCollection::GetText() const {
  return request_.HeaderBlock({TScHttpParser::ParseURL(request_.RequestUri()), request_.Method()});
}

void TScWebRequestHeaderCollection::ValidateItem(std::string_view name,
                                                 const std::string& /*value*/) {
  if (OnValidateItem) return OnValidateItem(name);
  if (TScHttpParser::IsInList(Trim(name), kProtectedNames)) {
    throw Exception(Format(kProtectedHeader, name));
  }
}

}  // namespace xelvantis
