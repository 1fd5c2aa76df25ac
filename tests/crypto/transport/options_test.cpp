#include "crypto/transport/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "crypto/transport/vio.h"
#include "foundation/base/errors.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(TransportOptions, EqualityIgnoresOnlyWhatDoesNotTellServersApart) {
  const TProxyOptions proxy;
  TProxyOptions other_proxy;
  other_proxy.ResolveDNS = false;
  EXPECT_TRUE(proxy.Equals(&other_proxy));
  other_proxy.CallerHandlesHttpProxy = true;
  EXPECT_FALSE(proxy.Equals(&other_proxy));
  EXPECT_FALSE(proxy.Equals(nullptr));

  const THttpOptions http;
  THttpOptions other_http;
  other_http.Enabled = true;
  EXPECT_TRUE(http.Equals(&other_http));
  other_http.Token = "t";
  EXPECT_FALSE(http.Equals(&other_http));

  const TSSLOptions ssl;
  TSSLOptions other_ssl;
  EXPECT_TRUE(ssl.Equals(&other_ssl));
  other_ssl.Enabled = true;
  EXPECT_FALSE(ssl.Equals(&other_ssl));
}

TEST(TransportOptions, AttachedProxyOptionsAreCopiedButNeverShared) {
  TProxyOptions source_proxy;
  source_proxy.SystemProxyFound = true;
  THttpOptions source;
  source.Url = "http://tunnel";
  EXPECT_TRUE(source.ReadLegacyProperty("HttpOptions.ProxyOptions.Hostname", "dropped"));
  source.SetProxyOptions(&source_proxy);
  EXPECT_TRUE(source.ReadLegacyProperty("HttpOptions.ProxyOptions.Port", "3128"));
  EXPECT_FALSE(source.ReadLegacyProperty("Url", "other"));

  THttpOptions copy = source;
  EXPECT_EQ(copy.Url, "http://tunnel");
  EXPECT_RAISES(copy.ProxyOptions(), ArgumentException, "ProxyOptions");

  TProxyOptions copy_proxy;
  copy.SetProxyOptions(&copy_proxy);
  copy.Assign(source);
  EXPECT_EQ(copy_proxy.Port, 3128);
  EXPECT_EQ(copy_proxy.Hostname, "");
  EXPECT_FALSE(copy_proxy.SystemProxyFound);
}

// The whole message of what GetSystemProxy raises, for the URL in socks_proxy.
std::string ProxyFailure(const std::string& url) {
  setenv("socks_proxy", url.c_str(), 1);
  TProxyOptions proxy;
  proxy.SystemProxyFound = true;
  try {
    proxy.GetSystemProxy();
  } catch (const SocketException& error) {
    return proxy.SystemProxyFound ? "found" : error.Message();
  }
  return "nothing raised";
}

TEST(SystemProxy, YieldsTheBareHostAndPort) {
  const std::pair<const char*, TProxyAddress> cases[] = {
      {"gate:80", {"gate", 80}},
      {"gate", {"gate", 0}},
      {"gate:", {"gate", 0}},
      {"gate:65535", {"gate", 65535}},
      {"http://gate:8080/", {"gate", 8080}},
      {"HTTP://gate/", {"gate", 80}},
      {"http://gate:/", {"gate", 80}},
      {"https://ann:x@gate", {"gate", 443}},
      {"https://ann:x@gate:", {"gate", 443}},
      {"socks5h://gate", {"gate", 1080}},
      {"socks5://gate:", {"gate", 1080}},
      {"other://gate", {"gate", 0}},
      {"socks5://ann:se:cret@gate:1080", {"gate", 1080}},
      {"http://[::1]:3128", {"::1", 3128}},
      {"http://[::1]:", {"::1", 80}},
      {"http://[::1]", {"::1", 80}},
      // The authority ends at the first "/", "?" or "#"; its credentials at the last "@" in it.
      {"http://user:hun@ter2@proxy:3128", {"proxy", 3128}},
      {"socks5://us@er:pass@proxy", {"proxy", 1080}},
      {"http://proxy:3128/path@evil:8080", {"proxy", 3128}},
      {"http://proxy:3128/?u=a@b", {"proxy", 3128}},
      {"http://proxy:3128?u=a@b:1", {"proxy", 3128}},
      {"http://proxy#@evil:8080", {"proxy", 80}},
      {"http://us#er:x@proxy", {"us", 80}},
      {"http://us/er:x@proxy:", {"us", 80}},
      {"http://us?er@proxy#top", {"us", 80}},
  };
  for (const auto& [value, expected] : cases) {
    setenv("socks_proxy", value, 1);
    EXPECT_EQ(TProxyOptions().GetSystemProxy(), expected) << value;
  }
  // A port that cannot be meant is no reason to go elsewhere, nor to show any of the URL, which
  // may hold a password.
  constexpr std::string_view kInvalid = "The port of the proxy's URL is invalid";
  for (const std::string credentials :
       {"ann:secret@", "ann:se#cret@", "ann:se/cret@", "ann:se?cret@", "ann:se@cret@", ""}) {
    for (const std::string port : {"web", "12ab", "0", "65536", "99999", "-1", "+80", " 80"}) {
      EXPECT_EQ(ProxyFailure("socks5://" + credentials + "gate:" + port), kInvalid)
          << credentials << port;
    }
  }
  // A password with an unencoded delimiter ends the authority, and reads as the port.
  EXPECT_EQ(ProxyFailure("http://user:hunter2#x@proxy:3128"), kInvalid);
  EXPECT_EQ(ProxyFailure("http://user:hun/ter2@proxy:3128/"), kInvalid);
  // Nor is a URL without a host a reason to go straight out.
  for (const std::string url : {"http://:3128", "http://user:pw@:3128", "http://user:pw@",
                                "http://[]:3128", "socks5://", ":1080", "http:///proxy:3128"}) {
    EXPECT_EQ(ProxyFailure(url), "The proxy's URL names no host") << url;
  }
}

TEST(SystemProxy, PrefersTheSchemeThenUpperCaseThenAll) {
  clearenv();
  TProxyOptions proxy;
  proxy.OnGetProxyScheme = [] { return pxHttp; };
  setenv("https_proxy", "other", 1);
  EXPECT_FALSE(proxy.GetSystemProxy());
  for (const char* name : {"all_proxy", "HTTP_PROXY", "http_proxy"}) {
    setenv(name, name, 1);
    EXPECT_EQ(proxy.GetSystemProxy()->Host, name);
  }
  EXPECT_TRUE(proxy.SystemProxyFound);
  EXPECT_THAT(TProxyOptions::GetEnvironmentProxies(),
              testing::ElementsAre("all=all_proxy", "http=http_proxy", "https=other"));
}

}  // namespace
}  // namespace xelvantis
