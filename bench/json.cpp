// A 10 MB document into a tree and back into text, against nlohmann/json; three documents of about
// 5 MB, one like a feed of posts, one of coordinates and one of strings, parsed against RapidJSON
// with its full precision; and the peak memory of parsing a large document against its size.
// simdjson stands beside them for information, without a goal: its figures are the time to parse
// the text into its DOM with a new parser (whose buffers are part of the time, as a tree's nodes
// are of ours), and the time of to_string, which writes that DOM back as compact text.
//
// Each of the three documents is also written back as text against RapidJSON's Writer, read token
// by token without a tree against RapidJSON's SAX reader with a handler that keeps nothing (numbers
// as text, as our reader gives them, and UTF-8 checked, as our reader does), written as BSON
// against libbson building the same document from RapidJSON's (the same bytes), and read back from
// those bytes, into a tree and token by token, against libbson's iterator visiting every element
// and checking its names and texts as UTF-8, as our reader does.
//
// The hub protocol's row reads one 16 MB record that arrives through a pipe 1 KiB at a time, as a
// transport hands it on, against the same record in one piece.

#include <bson/bson.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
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
#include "security/web/bson/binary_reader.h"
#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"
#include "security/web/json/text_reader.h"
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

// Checks that both sides do the same work. Every pass makes the same documents, so the first
// checks them for all.
void RequireOnce(const std::function<bool()>& check, const char* message) {
  if (FirstPass()) Require(check(), message);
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

std::string WriteRapidJSON(const TRapidDocument& document) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  Require(document.Accept(writer), "RapidJSON wrote no text");
  return {buffer.GetString(), buffer.GetSize()};
}

// Walks one value of our pull reader, as a caller who wants every token but no tree does: every
// name, string and number is read, as text.
void WalkReader(TCustomJSONReader& reader, TCRJSONTag tag) {
  switch (tag) {
    case jtObject:
      reader.ReadObjectSize();
      for (TCRJSONTag next = reader.ReadTag(); next != jtObjectEnd; next = reader.ReadTag()) {
        if (next == jtComma) continue;
        Require(reader.BeginsMember(next), "A member has no name");
        KeepAlive(reader.ReadAnsiString(/*as_name=*/true, /*unescape=*/true));
        Require(reader.ReadColon(), "A member has no colon");
        WalkReader(reader, reader.ReadValueTag(next));
      }
      return;
    case jtArray:
      reader.ReadArraySize();
      for (TCRJSONTag next = reader.ReadTag(); !reader.EndsArray(next); next = reader.ReadTag()) {
        if (next == jtComma) continue;
        reader.ReadElementName();
        WalkReader(reader, next);
      }
      return;
    case jtString: return KeepAlive(reader.ReadString());
    case jtNumber: return KeepAlive(reader.ReadNumber());
    case jtBoolean: return KeepAlive(reader.ReadBoolean());
    case jtNull: return;
    case jtInt32: return KeepAlive(reader.ReadInt32());
    case jtInt64: return KeepAlive(reader.ReadInt64());
    case jtDouble: return KeepAlive(reader.ReadDouble());
    default: Require(/*condition=*/false, "The walk met a kind that the documents do not hold");
  }
}

template <class Reader>
void WalkAll(Reader& reader) {
  reader.BeginRead();
  WalkReader(reader, reader.ReadTag());
  reader.EndRead();
}

// The least SAX handler: it takes every token and keeps nothing.
struct TRapidHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TRapidHandler> {
  bool Default() { return true; }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    KeepAlive(text);
    KeepAlive(length);
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    KeepAlive(text);
    KeepAlive(length);
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) {
    return String(text, length, copy);
  }
};

// Our reader gives each number as its text, which RapidJSON's flag for numbers as strings does too,
// and refuses a name or a text that is not UTF-8, which RapidJSON checks only when asked to.
void ReadRapidJSON(const std::string& text) {
  rapidjson::Reader reader;
  rapidjson::StringStream stream(text.c_str());
  TRapidHandler handler;
  constexpr unsigned kFlags =
      rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
  Require(!reader.Parse<kFlags>(stream, handler).IsError(),
          "RapidJSON's reader refused the document");
}

// The document that RapidJSON parsed, appended to `bson` as libbson's callers build one: each
// number as the narrowest of int32, int64 and double that holds it, as our writer stores it.
void AppendBSON(bson_t* bson, const char* key, int key_length, const rapidjson::Value& value);

void AppendBSONMembers(bson_t* bson, const rapidjson::Value& value) {
  if (value.IsObject()) {
    for (const auto& member : value.GetObject()) {
      AppendBSON(bson, member.name.GetString(), static_cast<int>(member.name.GetStringLength()),
                 member.value);
    }
    return;
  }
  uint32_t index = 0;
  for (const auto& element : value.GetArray()) {
    char digits[16];
    const char* key = nullptr;
    const auto key_length = bson_uint32_to_string(index++, &key, digits, sizeof digits);
    AppendBSON(bson, key, static_cast<int>(key_length), element);
  }
}

void AppendBSON(bson_t* bson, const char* key, int key_length, const rapidjson::Value& value) {
  bool appended = true;
  if (value.IsObject() || value.IsArray()) {
    bson_t child;
    appended = value.IsObject() ? bson_append_document_begin(bson, key, key_length, &child)
                                : bson_append_array_begin(bson, key, key_length, &child);
    AppendBSONMembers(&child, value);
    appended = appended && (value.IsObject() ? bson_append_document_end(bson, &child)
                                             : bson_append_array_end(bson, &child));
  } else if (value.IsString()) {
    appended = bson_append_utf8(bson, key, key_length, value.GetString(),
                                static_cast<int>(value.GetStringLength()));
  } else if (value.IsInt()) {
    appended = bson_append_int32(bson, key, key_length, value.GetInt());
  } else if (value.IsInt64()) {
    appended = bson_append_int64(bson, key, key_length, value.GetInt64());
  } else if (value.IsNumber()) {
    appended = bson_append_double(bson, key, key_length, value.GetDouble());
  } else if (value.IsBool()) {
    appended = bson_append_bool(bson, key, key_length, value.GetBool());
  } else {
    appended = bson_append_null(bson, key, key_length);
  }
  Require(appended, "libbson refused a value");
}

// A document that libbson built, which it frees with the owner.
class TLibBSON {
 public:
  TLibBSON() : bson_(bson_new()) {}
  TLibBSON(TLibBSON&& other) noexcept : bson_(std::exchange(other.bson_, nullptr)) {}
  TLibBSON& operator=(TLibBSON&& other) noexcept {
    std::swap(bson_, other.bson_);
    return *this;
  }
  ~TLibBSON() {
    if (bson_) bson_destroy(bson_);
  }
  bson_t* get() const { return bson_; }

 private:
  bson_t* bson_;
};

TLibBSON WriteLibBSON(const TRapidDocument& document) {
  TLibBSON bson;
  AppendBSONMembers(bson.get(), document);
  return bson;
}

TBytes BytesOf(const bson_t& bson) {
  const uint8_t* data = bson_get_data(&bson);
  return {data, data + bson.len};
}

// Visits every element of a document with libbson's iterator and takes its value where it lies.
// Names and texts are checked to be UTF-8, as our reader checks them.
void WalkLibBSON(bson_iter_t& iter) {
  while (bson_iter_next(&iter)) {
    const char* key = bson_iter_key(&iter);
    Require(bson_utf8_validate(key, bson_iter_key_len(&iter), /*allow_null=*/false),
            "libbson met a name that is not UTF-8");
    switch (bson_iter_type(&iter)) {
      case BSON_TYPE_DOCUMENT:
      case BSON_TYPE_ARRAY: {
        bson_iter_t child;
        Require(bson_iter_recurse(&iter, &child), "libbson cannot enter a document");
        WalkLibBSON(child);
        break;
      }
      case BSON_TYPE_UTF8: {
        uint32_t length = 0;
        const char* text = bson_iter_utf8(&iter, &length);
        Require(bson_utf8_validate(text, length, /*allow_null=*/true),
                "libbson met a text that is not UTF-8");
        break;
      }
      case BSON_TYPE_INT32: KeepAlive(bson_iter_int32(&iter)); break;
      case BSON_TYPE_INT64: KeepAlive(bson_iter_int64(&iter)); break;
      case BSON_TYPE_DOUBLE: KeepAlive(bson_iter_double(&iter)); break;
      case BSON_TYPE_BOOL: KeepAlive(bson_iter_bool(&iter)); break;
      case BSON_TYPE_NULL: break;
      default: Require(/*condition=*/false, "libbson met a kind that the documents do not hold");
    }
  }
  // The iterator stops early, without a value, on a malformed element.
  Require(!iter.err_off, "libbson refused the document");
}

void ReadLibBSON(const TBytes& bytes) {
  bson_t bson;
  Require(bson_init_static(&bson, bytes.data(), bytes.size()), "libbson refused the length");
  bson_iter_t iter;
  Require(bson_iter_init(&iter, &bson), "libbson cannot read the document");
  WalkLibBSON(iter);
}

void RunRapidJSON() {
  const std::pair<const char*, std::string> documents[] = {
      {"posts", Posts(kPeerDocumentSize)},
      {"numbers", Coordinates(kPeerDocumentSize)},
      {"strings", Strings(kPeerDocumentSize)}};
  // Plain names rather than a structured binding, which Clang before 16 cannot capture in a lambda.
  for (const auto& entry : documents) {
    const char* const kind = entry.first;
    const std::string& text = entry.second;
    const auto row = [&](const char* work, const char* peer) {
      const std::string name = Format("%s-%s-%s", work, peer, kind);
      return Wanted(name) ? std::optional(name) : std::nullopt;
    };
    const auto parse_ours = [&] { return TJSONDeserializer().FromText(text); };
    if (const auto name = row("json-parse", "rapidjson")) {
      RequireOnce(
          [&] {
            return nlohmann::json::parse(parse_ours()->AsString()) == nlohmann::json::parse(text);
          },
          "Our tree differs from the text");
      Compare(*name, kRapidJSONGoal, Timed(parse_ours),
              Timed([&] { return ParseRapidJSON(text); }));
    }
    const TCRJSONValuePtr tree = parse_ours();
    const std::unique_ptr<TRapidDocument> document = ParseRapidJSON(text);

    if (const auto name = row("json-write", "rapidjson")) {
      RequireOnce(
          [&] { return nlohmann::json::parse(tree->AsString()) == nlohmann::json::parse(text); },
          "Our text differs from the document");
      RequireOnce(
          [&] {
            return nlohmann::json::parse(WriteRapidJSON(*document)) == nlohmann::json::parse(text);
          },
          "RapidJSON's text differs from the document");
      Compare(*name, kRapidJSONGoal, Timed([&] { return TJSONSerializer().ToText(tree.get()); }),
              Timed([&] { return WriteRapidJSON(*document); }));
    }

    if (const auto name = row("json-read", "rapidjson")) {
      Compare(*name, kRapidJSONGoal, Timed([&] {
        const auto reader = std::make_unique<TJSONTextReader>();
        reader->SetBorrowedText(text);
        WalkAll(*reader);
        return 0;
      }),
              Timed([&] {
                ReadRapidJSON(text);
                return 0;
              }));
    }

    const TBytes peer_bytes = BytesOf(*WriteLibBSON(*document).get());
    const auto write_ours = [&] {
      TMemoryStream stream;
      TJSONSerializer().ToBinary(*tree, stream);
      return stream.TakeBytes();
    };
    if (const auto name = row("bson-write", "libbson")) {
      RequireOnce([&] { return write_ours() == peer_bytes; }, "Our BSON differs from libbson's");
      Compare(*name, kRapidJSONGoal, Timed(write_ours),
              Timed([&] { return WriteLibBSON(*document); }));
    }

    const TRound read_libbson = Timed([&] {
      ReadLibBSON(peer_bytes);
      return 0;
    });
    if (const auto name = row("bson-parse", "libbson")) {
      const auto parse_bson = [&] {
        TByteViewStream stream(peer_bytes);
        return TJSONDeserializer().FromBinaryStream(stream);
      };
      RequireOnce(
          [&] {
            const TCRJSONValuePtr read_back = parse_bson();
            TMemoryStream written;
            TJSONSerializer().ToBinary(*read_back, written);
            return written.Bytes() == peer_bytes;
          },
          "The tree read from BSON writes other bytes");
      Compare(*name, kRapidJSONGoal, Timed(parse_bson), read_libbson);
    }

    if (const auto name = row("bson-read", "libbson")) {
      Compare(*name, kRapidJSONGoal, Timed([&] {
        TByteViewStream stream(peer_bytes);
        const auto reader = std::make_unique<TJSONBinaryReader>();
        reader->SetStream(stream);
        WalkAll(*reader);
        return 0;
      }),
              read_libbson);
    }
  }

  // Large documents of each kind, each made only while it is measured, in one pass: a peak of
  // memory is the same in every pass.
  const std::pair<const char*, std::string (*)(size_t)> large_documents[] = {
      {"json-parse-memory-posts", Posts},
      {"json-parse-memory-numbers", Coordinates},
      {"json-parse-memory-strings", Strings}};
  for (const auto& [name, make] : large_documents) {
    if (!Wanted(name) || !LastPass()) continue;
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
  RequireOnce([&] { return nlohmann::json::parse(ours->AsString()) == peer; },
              "The two trees differ");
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
  RequireOnce([&] { return nlohmann::json::parse(simdjson::to_string(dom)) == peer; },
              "simdjson's DOM differs");
  Compare("json-write-simdjson", kNoGoal, Timed([&] { return ours->AsString(); }),
          Timed([&] { return simdjson::to_string(dom); }));
}

}  // namespace
}  // namespace xelvantis::bench

int main(int argc, char** argv) {
  xelvantis::bench::wanted.assign(argv + 1, argv + argc);
  xelvantis::bench::RunInPasses(xelvantis::bench::Run);
}
