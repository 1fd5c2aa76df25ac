// A 10 MB document into a tree and back into text, against nlohmann/json; three documents of about
// 5 MB, one like a feed of posts, one of coordinates and one of strings, parsed against RapidJSON
// with its full precision; and the peak memory of parsing a large document against its size.
// simdjson stands beside them for information, without a goal: its figures are the time to parse
// the text into its DOM with a new parser (whose buffers are part of the time, as a tree's nodes
// are of ours), and the time of to_string, which writes that DOM back as compact text.
//
// The hub protocol's row reads one 16 MB record that arrives through a pipe 1 KiB at a time, as a
// transport hands it on, against the same record in one piece.

#include <malloc.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "harness.h"
#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"
#include "security/web/signalr/hub_protocol.h"

namespace xelvantis::bench {
namespace {

constexpr size_t kDocumentSize = 10'000'000;
constexpr size_t kPeerDocumentSize = 5'000'000;
constexpr size_t kLargeDocumentSize = 100'000'000;
constexpr double kGoal = 1;
constexpr double kRapidJSONGoal = 1.5;
constexpr double kMemoryGoal = 4;
constexpr double kNoGoal = std::numeric_limits<double>::infinity();

std::string Document() {
  std::mt19937 random(1);
  std::string text = "[";
  while (text.size() < kDocumentSize) {
    text += Format(
        R"({"id":%d,"name":"Customer %d","active":true,"balance":%d.%d,"tags":["new","north"],)"
        R"("address":{"street":"%d Rue de l'Église","zip":null},"note":"Asked for \"express\"\n"},)",
        random(), random(), random() % 10000, random() % 100, random() % 500);
  }
  text.back() = ']';
  return text;
}

// Words of several scripts, in UTF-8, for the texts of the documents.
constexpr const char* kWords[] = {"the",
                                  "quick",
                                  "brown",
                                  "fox",
                                  "jumps",
                                  "over",
                                  "lazy",
                                  "dog",
                                  "caf\u00e9",
                                  "na\u00efve",
                                  "r\u00e9sum\u00e9",
                                  "\u00fcber",
                                  "stra\u00dfe",
                                  "\u65e5\u672c\u8a9e",
                                  "\u6771\u4eac",
                                  "\u3053\u3093\u306b\u3061\u306f",
                                  "\u043f\u0440\u0438\u0432\u0435\u0442",
                                  "\u05e9\u05dc\u05d5\u05dd",
                                  "\U0001F600",
                                  "#json",
                                  "@user",
                                  "http://t.co/x"};

std::string Words(std::mt19937& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random() % std::size(kWords)];
  }
  return text;
}

// Posts as a social network's feed gives them: nested objects, many members, long ids, texts in
// several scripts with a few escapes, and URLs.
std::string Posts(size_t size) {
  std::mt19937 random(2);
  std::string text = R"({"statuses":[)";
  while (text.size() < size) {
    const uint64_t id = 240000000000000000 + random();
    text += Format(
        R"({"created_at":"Wed Aug 29 17:12:%d +0000 2012","id":%d,"id_str":"%d",)"
        R"("text":"%s \"%s\"\n%s","source":"<a href=\"http:\/\/twitter.com\/download\/iphone\" )"
        R"(rel=\"nofollow\">Twitter for iPhone<\/a>","truncated":false,"in_reply_to_status_id":null,)"
        R"("user":{"id":%d,"name":"%s","screen_name":"user%d","location":"%s","description":"%s",)"
        R"("url":null,"entities":{"description":{"urls":[]}},"protected":false,)"
        R"("followers_count":%d,"friends_count":%d,"listed_count":%d,"favourites_count":%d,)"
        R"("utc_offset":-18000,"time_zone":"Eastern Time, US & Canada","geo_enabled":true,)"
        R"("verified":false,"lang":"ja","profile_background_color":"C0DEED",)"
        R"("profile_image_url":"http:\/\/a0.twimg.com\/profile_images\/%d\/a_normal.png"},)"
        R"("geo":null,"coordinates":null,"place":null,"contributors":null,"retweet_count":%d,)"
        R"("entities":{"hashtags":[{"text":"%s","indices":[%d,%d]}],"urls":[],)"
        R"("user_mentions":[{"screen_name":"u%d","id":%d,"indices":[0,%d]}]},)"
        R"("favorited":false,"retweeted":false,"possibly_sensitive":false,"lang":"ja"},)",
        random() % 60, id, id, Words(random, 8), Words(random, 2), Words(random, 4), random(),
        Words(random, 2), random(), Words(random, 1), Words(random, 12), random() % 10000,
        random() % 1000, random() % 100, random() % 5000, random(), random() % 100,
        Words(random, 1), random() % 140, random() % 140, random(), random(), random() % 20);
  }
  text.back() = ']';
  return text + "}";
}

std::string Shortest(double value) {
  std::array<char, 32> digits{};
  return {digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr};
}

// Polygons of coordinates with all the digits of a double, as a map's borders are given.
std::string Coordinates(size_t size) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> longitude(-180, 180);
  std::uniform_real_distribution<double> latitude(-90, 90);
  std::string text = R"({"type":"FeatureCollection","features":[)";
  while (text.size() < size) {
    text += R"({"type":"Feature","properties":{"name":"Canada"},"geometry":{"type":"Polygon",)"
            R"("coordinates":[[)";
    for (int point = 0; point < 1000; ++point) {
      text += Format("[%s,%s],", Shortest(longitude(random)), Shortest(latitude(random)));
    }
    text.back() = ']';
    text += "]}},";
  }
  text.back() = ']';
  return text + "}";
}

// Strings of every length up to a few hundred bytes: plain ASCII, other scripts and escapes.
std::string Strings(size_t size) {
  std::mt19937 random(4);
  std::string text = "[";
  while (text.size() < size) {
    const int kind = static_cast<int>(random() % 4);
    std::string item = kind == 0   ? Words(random, 1 + static_cast<int>(random() % 60))
                       : kind == 1 ? std::string(random() % 300, 'a' + random() % 26)
                       : kind == 2 ? Words(random, 3) + R"(\n\t\"quoted\" \\ \u00e9\ud83d\ude00)"
                                   : Words(random, 20);
    text += '"' + item + "\",";
  }
  text.back() = ']';
  return text;
}

// Freeing stays outside the time. The allocator puts much of that work off until later allocations,
// so each round starts from a trimmed heap.
template <class Work>
TRound Timed(Work work) {
  return [work] {
    malloc_trim(0);
    decltype(work()) result;
    return Seconds([&] { result = work(); });
  };
}

constexpr size_t kRecordSize = 16 << 20;
constexpr size_t kPieceSize = 1 << 10;
constexpr double kPiecesGoal = 1.5;

class TUnboundBinder : public IScInvocationBinder {
 public:
  std::optional<TScParameterTypes> GetParameterTypes(const std::string& /*target*/) override {
    return std::nullopt;
  }
  TExtTypeInfo GetReturnType(const std::string& /*id*/) override { return {}; }
  TExtTypeInfo GetStreamItemType(const std::string& /*id*/) override { return {}; }
};

// Feeds the record to the parser `piece` bytes at a time until it yields the message.
double ParseInPieces(std::string_view record, size_t piece) {
  TScPipe pipe({.PauseWriterThreshold = 0});
  TScJsonHubProtocol protocol;
  TUnboundBinder binder;
  TScHubMessagePtr message;
  const double seconds = Seconds([&] {
    for (size_t start = 0; !message; start += piece) {
      Require(start < record.size(), "The record gave no message");
      pipe.Writer().Write(AsBytes(record.substr(start, piece)));
      TScReadOnlySequence buffer = pipe.Reader().Read().Buffer;
      const TScSequencePosition end = buffer.GetEnd();
      message = protocol.TryParseMessage(buffer, binder);
      pipe.Reader().AdvanceTo(buffer.GetStart(), end);
    }
  });
  Require(dynamic_cast<TScInvocationMessage*>(message.get()) != nullptr, "No invocation came");
  return seconds;
}

void RunHub() {
  std::string record = R"({"type":1,"invocationId":"1","target":"Send","arguments":[)";
  std::string tail = "]}";
  tail += static_cast<char>(kRecordSeparator);
  for (int i = 0; record.size() + tail.size() < kRecordSize; ++i) {
    record += Format(R"({"id":%d,"name":"Customer %d","tags":["new","north"],"balance":%d.5},)", i,
                     i, i % 10000);
  }
  record.back() = ' ';
  record += tail;
  Compare(
      "hub-parse-pieces", kPiecesGoal, [&] { return ParseInPieces(record, kPieceSize); },
      [&] { return ParseInPieces(record, record.size()); });
}

// The growth of the peak resident memory, in bytes, while `work` runs, measured in a child process
// so that nothing freed earlier is reused: neither the pages of the parent's heap nor those of an
// earlier measurement.
template <class Work>
double PeakGrowth(Work work) {
  int pipe_ends[2];
  Require(pipe(pipe_ends) == 0, "No pipe");
  const pid_t child = fork();
  Require(child >= 0, "No fork");
  if (child == 0) {
    const auto resident = [](const char* field) {
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return std::stod(line.substr(std::strlen(field))) * 1024;
      }
      return 0.0;
    };
    // The heap gives back the pages that it holds free, which the work could otherwise fill
    // without growing; "5" then starts the peak again from the pages resident now.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = resident("VmRSS:");
    const auto kept = work();
    const double growth = resident("VmHWM:") - before;
    KeepAlive(kept);
    Require(write(pipe_ends[1], &growth, sizeof growth) == sizeof growth, "No write");
    _exit(0);
  }
  double growth = -1;
  Require(read(pipe_ends[0], &growth, sizeof growth) == sizeof growth, "The child died");
  waitpid(child, nullptr, 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  return growth;
}

void Memory(std::string_view name, double goal, double bytes, double text_size) {
  std::printf("%.*s ratio=%.2f goal=%.2f ours=%.1fMB text=%.1fMB\n", static_cast<int>(name.size()),
              name.data(), bytes / text_size, goal, bytes / 1e6, text_size / 1e6);
  std::fflush(stdout);
}

// The figures named on the command line, or all when none is; named ones suit a profiler.
std::vector<std::string_view> wanted;

bool Wanted(std::string_view name) {
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
}

using TRapidDocument = rapidjson::Document;

std::unique_ptr<TRapidDocument> ParseRapidJSON(const std::string& text) {
  auto document = std::make_unique<TRapidDocument>();
  document->Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  Require(!document->HasParseError(), "RapidJSON refused the document");
  return document;
}

void RunRapidJSON() {
  const std::pair<const char*, std::string> documents[] = {
      {"json-parse-rapidjson-posts", Posts(kPeerDocumentSize)},
      {"json-parse-rapidjson-numbers", Coordinates(kPeerDocumentSize)},
      {"json-parse-rapidjson-strings", Strings(kPeerDocumentSize)}};
  for (const auto& [name, text] : documents) {
    if (!Wanted(name)) continue;
    const auto parse_ours = [&] { return TJSONDeserializer().FromText(text); };
    Require(nlohmann::json::parse(parse_ours()->AsString()) == nlohmann::json::parse(text),
            "Our tree differs from the text");
    Compare(name, kRapidJSONGoal, Timed(parse_ours), Timed([&] { return ParseRapidJSON(text); }));
  }

  // Large documents of each kind, each made only while it is measured.
  const std::pair<const char*, std::string (*)(size_t)> large_documents[] = {
      {"json-parse-memory-posts", Posts},
      {"json-parse-memory-numbers", Coordinates},
      {"json-parse-memory-strings", Strings}};
  for (const auto& [name, make] : large_documents) {
    if (!Wanted(name)) continue;
    const std::string large = make(kLargeDocumentSize);
    const auto size = static_cast<double>(large.size());
    Memory(name, kMemoryGoal, PeakGrowth([&] { return TJSONDeserializer().FromText(large); }),
           size);
    Memory(std::string(name) + "-rapidjson", kNoGoal,
           PeakGrowth([&] { return ParseRapidJSON(large); }), size);
  }
}

void Run() {
  RunRapidJSON();
  if (Wanted("hub-parse-pieces")) RunHub();
  if (!wanted.empty()) return;

  const std::string text = Document();
  const auto parse_ours = [&] { return TJSONDeserializer().FromText(text); };
  const auto parse_peer = [&] { return nlohmann::json::parse(text); };
  Compare("json-parse", kGoal, Timed(parse_ours), Timed(parse_peer));

  const TCRJSONValuePtr ours = parse_ours();
  const nlohmann::json peer = parse_peer();
  Require(nlohmann::json::parse(ours->AsString()) == peer, "The two trees differ");
  Compare("json-write", kGoal, Timed([&] { return ours->AsString(); }),
          Timed([&] { return peer.dump(); }));

  // The parser owns the DOM, so each round keeps its parser alive until it is timed no more.
  const simdjson::padded_string padded(text);
  const auto parse_simdjson = [&] {
    auto parser = std::make_unique<simdjson::dom::parser>();
    Require(parser->parse(padded).error() == simdjson::SUCCESS, "simdjson refused the document");
    return parser;
  };
  Compare("json-parse-simdjson", kNoGoal, Timed(parse_ours), Timed(parse_simdjson));

  simdjson::dom::parser parser;
  const simdjson::dom::element dom = parser.parse(padded);
  Require(nlohmann::json::parse(simdjson::to_string(dom)) == peer, "simdjson's DOM differs");
  Compare("json-write-simdjson", kNoGoal, Timed([&] { return ours->AsString(); }),
          Timed([&] { return simdjson::to_string(dom); }));
}

}  // namespace
}  // namespace xelvantis::bench

int main(int argc, char** argv) {
  xelvantis::bench::wanted.assign(argv + 1, argv + argc);
  xelvantis::bench::Run();
}
