#include "security/web/http/status.h"

#include <algorithm>
#include <array>

namespace xelvantis {
namespace {

struct TStatusNumber {
  TScHttpStatusCode status;
  int number;
};

constexpr std::array<TStatusNumber, scUnknown> kStatusNumbers = {{
    {scAccepted, 202},
    {scAlreadyReported, 208},
    {scBadGateway, 502},
    {scBadRequest, 400},
    {scConflict, 409},
    {scContinue, 100},
    {scCreated, 201},
    {scEarlyHints, 103},
    {scExpectationFailed, 417},
    {scFailedDependency, 424},
    {scForbidden, 403},
    {scFound, 302},
    {scGatewayTimeout, 504},
    {scGone, 410},
    {scHttpVersionNotSupported, 505},
    {scIMUsed, 226},
    {scInsufficientStorage, 507},
    {scInternalServerError, 500},
    {scLengthRequired, 411},
    {scLocked, 423},
    {scLoopDetected, 508},
    {scMethodNotAllowed, 405},
    {scMisdirectedRequest, 421},
    {scMovedPermanently, 301},
    {scMultipleChoices, 300},
    {scMultiStatus, 207},
    {scNetworkAuthenticationRequired, 511},
    {scNoContent, 204},
    {scNonAuthoritativeInformation, 203},
    {scNotAcceptable, 406},
    {scNotExtended, 510},
    {scNotFound, 404},
    {scNotImplemented, 501},
    {scNotModified, 304},
    {scOK, 200},
    {scPartialContent, 206},
    {scPaymentRequired, 402},
    {scPermanentRedirect, 308},
    {scPreconditionFailed, 412},
    {scPreconditionRequired, 428},
    {scProcessing, 102},
    {scProxyAuthenticationRequired, 407},
    {scRedirect, 302},
    {scRedirectKeepVerb, 307},
    {scRedirectMethod, 303},
    {scRequestedRangeNotSatisfiable, 416},
    {scRequestEntityTooLarge, 413},
    {scRequestHeaderFieldsTooLarge, 431},
    {scRequestTimeout, 408},
    {scRequestUriTooLong, 414},
    {scResetContent, 205},
    {scSeeOther, 303},
    {scServiceUnavailable, 503},
    {scSwitchingProtocols, 101},
    {scTemporaryRedirect, 307},
    {scTooManyRequests, 429},
    {scUnauthorized, 401},
    {scUnavailableForLegalReasons, 451},
    {scUnprocessableEntity, 422},
    {scUnsupportedMediaType, 415},
    {scUnused, 306},
    {scUpgradeRequired, 426},
    {scUseProxy, 305},
    {scVariantAlsoNegotiates, 506},
}};

}  // namespace

TScHttpStatusCode StatusCodeFromNumber(int number) {
  const auto* found = std::ranges::find(kStatusNumbers, number, &TStatusNumber::number);
  return found == kStatusNumbers.end() ? scUnknown : found->status;
}

int StatusCodeToNumber(TScHttpStatusCode status) {
  const auto* found = std::ranges::find(kStatusNumbers, status, &TStatusNumber::status);
  return found == kStatusNumbers.end() ? 0 : found->number;
}

HttpException HttpException::CreateWithResponse(int code, std::string_view message,
                                                std::string server_message) {
  HttpException error(message);
  error.StatusCode = code;
  error.ServerMessage = std::move(server_message);
  return error;
}

}  // namespace xelvantis
