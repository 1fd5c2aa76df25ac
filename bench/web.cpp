// The HTTP client against libcurl, on one lighttpd. Each side keeps its connection from one request
// to the next, ours in a connection group; the "-defaults" row has a request of the defaults, with
// no group, which opens a connection of its own, against libcurl told to do the same.

#include <curl/curl.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>

#include "harness.h"
#include "security/web/http/request.h"
#include "security/web/web_server.h"

using namespace xelvantis;

namespace {

constexpr int kSmallRequests = 2000;
constexpr int64_t kLargeSize = 256 << 20;
constexpr double kGoal = 1.5;

// Each side counts the body's bytes without keeping them.
int64_t FetchOurs(const std::string& url, TByteSpan block, bool pooled) {
  TScHttpWebRequest request(url);
  if (pooled) request.SetConnectionGroupName("bench");
  const auto response = request.GetResponse();
  int64_t size = 0;
  while (const size_t count = response->Read(block)) size += static_cast<int64_t>(count);
  return size;
}

size_t CountBytes(char* /*data*/, size_t /*one*/, size_t count, void* total) {
  *static_cast<int64_t*>(total) += static_cast<int64_t>(count);
  return count;
}

int64_t FetchCurl(CURL* curl, const std::string& url) {
  int64_t size = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &size);
  Require(curl_easy_perform(curl) == CURLE_OK);
  return size;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  const test::TWebServer server;
  test::WriteFile(server.File("large"), "");
  std::filesystem::resize_file(server.File("large"), kLargeSize);

  TBytes block(65536);
  using TCurl = std::unique_ptr<CURL, void (*)(CURL*)>;
  const auto make_curl = [&] {
    TCurl curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, static_cast<long>(block.size()));
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    return curl;
  };
  const TCurl curl = make_curl();
  const TCurl fresh_curl = make_curl();
  curl_easy_setopt(fresh_curl.get(), CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(fresh_curl.get(), CURLOPT_FORBID_REUSE, 1L);

  const auto compare = [&](std::string_view name, const std::string& file, int requests,
                           bool pooled = true) {
    const std::string url = server.Url('/' + file);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(server.File(file)));
    const auto round = [&](const auto& fetch) {
      return bench::Seconds([&] {
        for (int i = 0; i < requests; ++i) Require(fetch() == size);
      });
    };
    bench::Compare(
        name, kGoal, [&] { return round([&] { return FetchOurs(url, block, pooled); }); },
        [&] { return round([&] { return FetchCurl((pooled ? curl : fresh_curl).get(), url); }); });
  };
  compare("http-small-gets", "hello.txt", kSmallRequests);
  compare("http-small-gets-defaults", "hello.txt", kSmallRequests, /*pooled=*/false);
  const long before = PeakKilobytes();
  compare("http-large-body", "large", 1);
  std::cout << "The large body raised the peak memory by " << PeakKilobytes() - before << " KiB\n";
}
