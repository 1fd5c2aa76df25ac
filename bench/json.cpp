// A 10 MB document into a tree and back into text, against nlohmann/json. simdjson stands beside
// it for information, without a goal: its figures are the time to parse the text into its DOM with
// a new parser (whose buffers are part of the time, as a tree's nodes are of ours), and the time
// of to_string, which writes that DOM back as compact text.
//
// The hub protocol's row reads one 16 MB record that arrives through a pipe 1 KiB at a time, as a
// transport hands it on, against the same record in one piece.

#include <malloc.h>

#include <simdjson.h>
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
constexpr double kGoal = 1;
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

void Run() {
  RunHub();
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

int main() { xelvantis::bench::Run(); }
