// A 10 MB document into a tree and back into text, against nlohmann/json.

#include <malloc.h>

#include <nlohmann/json.hpp>
#include <random>

#include "harness.h"
#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"

namespace xelvantis::bench {
namespace {

constexpr size_t kDocumentSize = 10'000'000;
constexpr double kGoal = 2;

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

void Run() {
  const std::string text = Document();
  const auto parse_ours = [&] { return TJSONDeserializer().FromText(text); };
  const auto parse_peer = [&] { return nlohmann::json::parse(text); };
  Compare("json-parse", kGoal, Timed(parse_ours), Timed(parse_peer));

  const TCRJSONValuePtr ours = parse_ours();
  const nlohmann::json peer = parse_peer();
  Require(nlohmann::json::parse(ours->AsString()) == peer, "The two trees differ");
  Compare("json-write", kGoal, Timed([&] { return ours->AsString(); }),
          Timed([&] { return peer.dump(); }));
}

}  // namespace
}  // namespace xelvantis::bench

int main() { xelvantis::bench::Run(); }
