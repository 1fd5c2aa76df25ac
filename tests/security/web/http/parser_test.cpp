/*
 * Checks the text handling beneath the HTTP client without any server. Literal input goes through
 * the URL, header list, version and digest functions, and the result is compared whole or by a
 * telling part. Only the request test keeps state: it edits the headers of one request, then loads
 * them into a second one through the stored property.
 */
#include "security/web/http/parser.h"

#include "foundation/base/text/encoding.h"
#include "security/web/http/digest.h"
#include "security/web/http/request.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using P = TScHttpParser;

TEST(Url, SplitsIntoTenParts) {
  // The last @ ends the login and the first colon within it ends the user name, which leaves p@:w
  // as the password. Delimiters stay with their part, as in :81, ;x and #f?, so joining the parts
  // restores the rest of the text.
  EXPECT_EQ(P::ParseURL("https://u:p@:w@h:81/a.b/c;x?q=/#f?"),
            (TScUrl{"https:", "u", "p@:w", "h", ":81", "/a.b/", "c", ";x", "?q=/", "#f?"}));
  // Without a scheme and slashes, h is still the host and not a scheme. The last segment b stays
  // in the path here, and the file name is empty.
  EXPECT_EQ(P::ParseURL("h:81/a/b"), (TScUrl{"", "", "", "h", ":81", "/a/b", "", "", "", ""}));
  // The @ comes after the question mark, so it belongs to the query and marks no login. The host
  // loses its brackets, the scheme gives the port whatever its case, and the target gains the
  // missing slash.
  const TScUrl six = P::ParseURL("WSS://[::1]?a@b");
  EXPECT_EQ(six.HostName(), "::1");
  EXPECT_EQ(six.PortNumber(), 443);
  EXPECT_EQ(six.Target(), "/?a@b");
  EXPECT_EQ(P::ParseURL("http://[::1]:8/").PortNumber(), 8);
}

TEST(Url, ResolvesTheReferencesOfRfc3986) {
  // The base directory is /b/c/. Surplus parent steps stop at the root, so ../../../g gives /g,
  // while dots inside a query, as in g?y/../x, are left alone. A reference with its own scheme is
  // also cleared of dot segments.
  const TScUrl base = P::ParseURL("http://a/b/c/d;p?q");
  for (const auto& [reference, url] :
       std::vector<std::pair<std::string, std::string>>{{"g:h", "g:h"},
                                                        {"g", "http://a/b/c/g"},
                                                        {"./g/", "http://a/b/c/g/"},
                                                        {"/g", "http://a/g"},
                                                        {"//g", "http://g"},
                                                        {"?y", "http://a/b/c/d;p?y"},
                                                        {"#s", "http://a/b/c/d;p?q#s"},
                                                        {";x", "http://a/b/c/;x"},
                                                        {"", "http://a/b/c/d;p?q"},
                                                        {".", "http://a/b/c/"},
                                                        {"..", "http://a/b/"},
                                                        {"../../../g", "http://a/g"},
                                                        {"/../g", "http://a/g"},
                                                        {"g..", "http://a/b/c/g.."},
                                                        {"g;x=1/../y", "http://a/b/c/y"},
                                                        {"g?y/../x", "http://a/b/c/g?y/../x"},
                                                        {"https://x/1/../2", "https://x/2"}}) {
    EXPECT_EQ(P::ResolveURL(base, reference), url) << reference;
  }
}

TEST(Url, EncodesWholeCodePoints) {
  EXPECT_EQ(P::UrlEncode("a b&*-._?\U0001F600"), "a+b%26*-._%3F%F0%9F%98%80");
  // Code page 1252 has é as the byte E9 but lacks the emoji, which becomes a numeric reference:
  // 1F600 in hexadecimal is 128512. The & of that reference is not escaped, unlike one in the
  // input.
  EXPECT_EQ(P::UrlEncode("é\U0001F600", &Encoding::GetEncoding(1252)), "%E9&#128512;");
}

TEST(HeaderText, EditsAndSplitsLists) {
  // Items are matched without regard to case.
  EXPECT_EQ(P::ReplaceListItem("Upgrade,Close", "close", "keep-alive"), "Upgrade, keep-alive");
  EXPECT_EQ(P::ReplaceListItem("Upgrade, close", "close", std::nullopt), "Upgrade");
  // Removing the first item takes its comma but leaves the space that followed.
  EXPECT_EQ(P::ReplaceListItem("close, keep-alive", "close", std::nullopt), " keep-alive");
  // Items are trimmed and an empty one in the middle is kept, but nothing is added for the
  // separator at the end.
  EXPECT_THAT(P::SplitList(" a ;; b;", ';'), ElementsAre("a", "", "b"));
  // Fields are counted from 1, and one past the end is empty, so the sum is just the second field.
  EXPECT_EQ(P::GetField("a,b", ',', 2) + P::GetField("a,b", ',', 3), "b");

  // Commas and equals signs inside quotes do not split. Outside them the last equals sign ends the
  // name, so a=b=c has the name a=b; a colon separates too, and the entry without a name is
  // dropped, which leaves three.
  const auto parameters = P::ParseParameters(R"( { realm="a, b=c", a=b=c, "k": v, =x } )");
  EXPECT_EQ(parameters.Count(), 3);
  EXPECT_EQ(parameters.GetValueByKey("REALM"), "a, b=c");
  EXPECT_EQ(parameters.GetValueByKey("a=b"), "c");
  EXPECT_EQ(parameters.GetValueByKey("k"), "v");
}

TEST(HeaderText, ParsesVersionsAndStatuses) {
  for (const char* text : {"1.1", "1.2.3", "1.2.3.4"}) {
    EXPECT_EQ(TScVersion::Parse(text).AsString(), text);
  }
  // The last text fails on size: 134217728 is 2 to the power of 27, one more than a 32-bit signed
  // maximum divided by 16.
  for (const char* text : {"", "1", "1.2.3.4.5", "1.a", "134217728.0"}) {
    EXPECT_RAISES(TScVersion::Parse(text), EConvertError, "Invalid version format");
  }
  EXPECT_EQ(TScVersion::Parse("1.1"), (TScVersion{1, 1, -1, -1}));
  // An empty part after the dot counts as 0, although a lone 1 without a dot is refused.
  EXPECT_EQ(TScVersion::Parse("1."), (TScVersion{1, 0, -1, -1}));
  // A part of -1 is unset and is left out wherever it stands.
  EXPECT_EQ((TScVersion{1, 1, -1, 5}).AsString(), "1.1.5");
  EXPECT_EQ(StatusCodeFromNumber(302), scFound);
  EXPECT_EQ(StatusCodeFromNumber(418), scUnknown);
  EXPECT_EQ(HttpException::CreateWithStatusCode(scSeeOther, "").StatusCode, 303);
}

TEST(HeaderText, RequestProtectsItsOwnHeadersAndStoresTheRest) {
  TScHttpWebRequest request("h");
  EXPECT_RAISES(request.Headers().Add("content-type", "x"), Exception, "'content-type' header");
  // The first equals sign ends the name, so the value of A is b=c, and a line without one becomes
  // a field with an empty value.
  request.Headers().SetTextWithEquals("A=b=c\r\nD\r\n");
  EXPECT_EQ(request.Headers().GetTextWithEquals(), "A=b=c\r\nD=\r\n");
  request.SetKeepAlive(false);
  EXPECT_EQ(request.Headers().GetText(), "Host: h\r\nConnection: close\r\nA: b=c\r\nD: \r\n");

  TScHttpWebRequest loaded("h");
  // The entries refer back to the request they came from: reading through stored[0] fills loaded.
  // It has no extra headers yet, so there is nothing to write.
  const auto stored = loaded.DefineProperties();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].Name, "HeadersText");
  EXPECT_FALSE(stored[0].Write);
  stored[0].Read(request.DefineProperties()[0].Write());
  EXPECT_EQ(loaded.Headers().GetTextWithEquals(), "A=b=c\r\nD=\r\n");
}

TEST(Digest, MatchesTheExamplesOfRfc7616) {
  // The client nonce is passed in, since a random one would change the response each time. A
  // challenge that cannot be answered shows up as "none".
  const auto answer = [](const std::string& rest) {
    return AnswerDigestChallenge(R"(Digest realm="http-auth@example.org", )"
                                 R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", )" +
                                     rest,
                                 {watDigest, "", "Mufasa", "Circle of Life", ""}, "GET",
                                 "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ")
        .value_or("none");
  };
  // With no algorithm named, MD5 is used, and auth is picked from the quoted list.
  EXPECT_THAT(answer(R"(qop="auth, auth-int")"), HasSubstr("8ca523f5e9506fed4657c9700eebdbec"));
  // A hidden user name changes the name that is sent, and not the response.
  EXPECT_THAT(answer("qop=auth, algorithm=SHA-256, userhash=true"),
              AllOf(HasSubstr("753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"),
                    HasSubstr("algorithm=SHA-256"), Not(HasSubstr("Mufasa"))));
  // The same example, worked out with Python's hashlib.
  EXPECT_THAT(answer("qop=auth, algorithm=SHA-512-256"),
              HasSubstr("430d05014cecc49cab6fbe03176d41a1da86cbfe24a16580e22aaad928d960d0"));
  // Integrity protection is the only choice offered here, so there is no answer at all rather than
  // a weaker one.
  EXPECT_EQ(answer("qop=auth-int"), "none");

  // What the server sent comes back as one quoted string each, whatever it holds.
  EXPECT_THAT(
      AnswerDigestChallenge(R"(Digest realm="a\", nonce=n"o", opaque=x"y"z, qop=auth)",
                            {watDigest, "", R"(ann")", "", ""}, "GET", "/"),
      testing::Optional(AllOf(HasSubstr(R"(username="ann\"", realm="a\\", uri="/")"),
                              HasSubstr(R"(nonce="n\"o")"), HasSubstr(R"(opaque="x\"y\"z")"))));
  EXPECT_EQ(answer("qop=auth, algorithm=MD5-sess"), "none");
}

}  // namespace
}  // namespace xelvantis
