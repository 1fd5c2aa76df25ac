#include "security/web/http/digest.h"

#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"
#include "crypto/random/system_random.h"
#include "foundation/base/memory/buffers.h"
#include "runtime/text/text.h"
#include "security/web/http/parser.h"

namespace xelvantis {
namespace {

constexpr std::string_view kScheme = "Digest ";
constexpr std::string_view kNonceCount = "00000001";
constexpr size_t kClientNonceSize = 16;

std::unique_ptr<THashAlgorithm> CreateHash(std::string_view algorithm) {
  if (SameText(algorithm, "MD5")) return std::make_unique<THash_MD5>();
  if (SameText(algorithm, "SHA-256")) return std::make_unique<THash_SHA2_256>();
  if (SameText(algorithm, "SHA-512-256")) return std::make_unique<THash_SHA2_512_256>();
  return nullptr;
}

std::string Escape(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "\"", "\\\"");
}

}  // namespace

std::optional<std::string> AnswerDigestChallenge(std::string_view challenge,
                                                 const TScNetworkCredential& login,
                                                 std::string_view method, std::string_view target,
                                                 std::string client_nonce) {
  if (!StartsText(challenge, kScheme)) return std::nullopt;
  const auto parameters = TScHttpParser::ParseParameters(challenge.substr(kScheme.size()));
  const std::string qop = TScHttpParser::GetField(parameters.GetValueByKey("qop"), ',', 1);
  std::string algorithm = parameters.GetValueByKey("algorithm");
  if (algorithm.empty()) algorithm = "MD5";
  const auto hash = CreateHash(algorithm);
  if (!hash || !SameText(Trim(qop), "auth")) return std::nullopt;

  const auto digest = [&](std::string_view first, const auto&... rest) {
    hash->Update(AsBytes(first));
    ((hash->Update(AsBytes(":")), hash->Update(AsBytes(rest))), ...);
    return BytesToHex(hash->ComputeHash());
  };
  const std::string realm = parameters.GetValueByKey("realm");
  const std::string nonce = parameters.GetValueByKey("nonce");
  if (client_nonce.empty()) client_nonce = digest(BytesToHex(RandomBytes(kClientNonceSize)));
  const std::string response = digest(digest(login.UserName, realm, login.Password), nonce,
                                      kNonceCount, client_nonce, "auth", digest(method, target));

  const bool hide_user = SameText(parameters.GetValueByKey("userhash"), "true");
  return Format(R"(Digest username="%s", realm="%s", uri="%s", algorithm=%s, nonce="%s", )"
                R"(qop=auth, nc=%s, cnonce="%s", response="%s", opaque="%s"%s)",
                hide_user ? digest(login.UserName, realm) : Escape(login.UserName), Escape(realm),
                Escape(target), algorithm, Escape(nonce), kNonceCount, client_nonce, response,
                Escape(parameters.GetValueByKey("opaque")), hide_user ? ", userhash=true" : "");
}

}  // namespace xelvantis
