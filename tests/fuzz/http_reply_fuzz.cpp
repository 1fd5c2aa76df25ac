// An HTTP reply, and what a request does with its headers.

#include <sys/socket.h>

#include "security/tls/socket/vio_tcp.h"
#include "security/web/http/digest.h"
#include "security/web/http/parser.h"
#include "security/web/http/response.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  // Whatever fits in the socket's buffer, and then the end of the stream.
  send(TSocket(ends[0]).Handle(), data, size, MSG_DONTWAIT);
  const auto connection = std::make_shared<TScSecureConnection>();
  connection->InitWithVio({}, TCRVioTcp().CreateAcceptedVio({TSocket(ends[1]), {}}));

  try {
    TScHttpWebResponse response(std::make_shared<TScConnectionLease>(connection), rmGET);
    response.ReadStatusAndHeaders();
    response.Cookies();
    response.LastModified();
    AnswerDigestChallenge(response.WWWAuthenticate(), {}, "GET", "/");
    const TScUrl page = TScHttpParser::ParseURL(response.Location());
    TScHttpParser::ParseURL(TScHttpParser::ResolveURL(page, response.Location())).SameOrigin(page);
    response.ReadAsString();
  } catch (const Exception&) {
    // Most inputs are no reply.
  }
  return 0;
}
