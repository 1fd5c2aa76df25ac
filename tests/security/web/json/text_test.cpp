#include <cmath>
#include <random>

#include "runtime/text/text.h"
#include "security/web/bson/binary_reader.h"
#include "security/web/json/documents.h"
#include "security/web/json/text_reader.h"
#include "security/web/json/text_source.h"
#include "security/web/json/text_utils.h"
#include "security/web/json/text_writer.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/random_seed.h"
#include "support/trickle_stream.h"

namespace xelvantis::test {
namespace {

// Several lexer blocks of awkward values, the same on every run.
constexpr char kRandomDocument[] = R"py(
import json, random, struct, sys
random.seed(7)
def text():
    return ''.join(chr(random.choice([random.randrange(0x80), 0x22, 0x5C, 0xE9, 0x20AC, 0x1F600]))
                   for _ in range(random.randrange(12)))
def value(depth):
    kind = random.randrange(7 if depth < 5 else 5)
    if kind == 0: return text()
    if kind == 1: return random.choice([True, False, None])
    if kind == 2: return random.randrange(-10 ** random.randrange(1, 30), 10 ** 9)
    if kind <= 4: return random.uniform(-1, 1) * 10.0 ** random.randrange(-300, 300)
    if kind == 5: return [value(depth + 1) for _ in range(random.randrange(5))]
    return {('k' + text() if random.randrange(8) else ''): value(depth + 1)
            for _ in range(random.randrange(5))}
document = [value(0) for _ in range(3000)]
)py";

TEST(JSONText, AgreesWithPythonBothWays) {
  const std::string script = kRandomDocument;
  for (const std::string options : {"", ", ensure_ascii=False, indent=1"}) {
    const std::string theirs = RunCommand(
        Python(script + "sys.stdout.buffer.write(json.dumps(document" + options + ").encode())"));
    for (const bool wide : {false, true}) {
      RunCommand(Python(script + "assert json.loads(sys.stdin.buffer.read()) == document"),
                 Text(*TJSONDeserializer().FromText(theirs, nullptr, wide)));
    }
  }
}

TEST(JSONText, DoublesReadBackExactly) {
  const test::TRandomSeed seed;
  std::mt19937_64 random(seed.Value());
  TCRJSONArray array;
  std::string bits;
  for (double value = -0.0; array.Elements.Count() < 2000;
       value = std::bit_cast<double>(random())) {
    if (!std::isfinite(value)) continue;
    array.AddElement(std::make_unique<TCRJSONDouble>(nullptr, value));
    bits += IntToHex(std::bit_cast<uint64_t>(value), 16);
  }
  EXPECT_EQ(
      RunCommand(
          Python(
              "import json, struct, sys\n"
              "for x in json.load(sys.stdin): print(struct.pack('>d', x).hex().upper(), end='')"),
          Text(array)),
      bits);
  EXPECT_EQ(Text(TCRJSONDouble(nullptr, 0.1)), "0.1");
  EXPECT_EQ(Text(TCRJSONDouble(nullptr, 1.0)), "1.0");
  EXPECT_RAISES(Text(TCRJSONDouble(nullptr, NAN)), JSONException, "Invalid Double");
  EXPECT_RAISES(Text(TCRJSONDouble(nullptr, -INFINITY)), JSONException, "Invalid Double");
}

// What the reader takes beyond RFC 8259, and why each is kept.
TEST(JSONText, LenientInputIsWrittenStrictly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {kExtendedText, kExtendedText},
      // Unquoted words, literals in any case, missing and repeated commas, and text after the
      // root: the reader's own grammar, which its document describes.
      {" { a : word , \"b\":TRUE \"c\":Null,, } rest", R"({"a":"word","b":true,"c":null})"},
      {"[,1 2,]", "[1,2]"},
      // A plus sign: the reader's numbers have an optional sign of either kind.
      {"[+5,-0,0.5,1e5,1.5E-3 ,0]", "[5,-0,0.5,1e5,1.5E-3,0]"},
      {R"("\\")", R"("\\")"},
      // An unknown escape, and a short \u, stay as they are written, as the reader's escapes say.
      {R"("\q\u12/\x\a\U0041\u")", R"("\\q\\u12\/\\x\\a\\U0041\\u")"},
      // A lone surrogate, which the grammar allows, stands for U+FFFD.
      {R"("\u001e\u0000\t\ud83d\ude00\ud83dx\ude00")", R"("\u001E\u0000\t😀�x�")"},
      // DEL is no control character to JSON, and UTF-8 reads as it stands.
      {"[\"\x7F\xC3\xA9\xF4\x8F\xBF\xBF\",\xC3\xA9]",
       "[\"\x7F\xC3\xA9\xF4\x8F\xBF\xBF\",\"\xC3\xA9\"]"},
      {R"({"a\":1,\"b":{ "$OID" : "0123456789abcdef01234567" }})",
       R"({"a\":1,\"b":{"$oid":"0123456789ABCDEF01234567"}})"},
      {R"({"$type":"0","$binary":""})", R"({"$type":"0","$binary":""})"},
      {R"({"$date":"0001-01-01 00:00:00.000"})", R"({"$date":"0001-01-01 00:00:00.000"})"},
      {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"}};
  for (const auto& [input, output] : cases) EXPECT_EQ(Text(*Parse(input)), output);
  // The empty name is a name, in either form of string.
  constexpr std::string_view kEmptyNames = R"({"":0,"a":{"":[{"":""}]}})";
  for (const bool wide : {false, true}) {
    EXPECT_EQ(Text(*TJSONDeserializer().FromText(kEmptyNames, nullptr, wide)), kEmptyNames);
  }
  EXPECT_FALSE(Parse(" \n"));
  EXPECT_FALSE(Parse("\xEF\xBB\xBF"));
}

TEST(JSONText, MalformedInputNamesWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"'a'", "Invalid value"},
      {"/* */1", "Invalid value"},
      {"}", "Invalid value"},
      {R"("a\")", "Invalid value"},
      {R"({"a":})", "Invalid value"},
      {R"({"a" 1})", "Invalid Object"},
      {R"({["a":1})", "Invalid Object"},
      {"[1}", "Invalid Array"},
      {"[:]", "Invalid Array"},
      {"[and]", "Invalid Array"},
      {"-", "Invalid Number"},
      {"1abc", "Invalid Number"},
      {"1.", "Invalid Number"},
      {"1e+", "Invalid Number"},
      {"- 1", "Invalid Number"},
      {R"({"$oid":"0123"})", "Invalid ObjectId"},
      {R"({"$numberLong":12})", "Invalid Int64"},
      {R"({"$date":"2024-13-01"})", "Invalid DateTime"},
      {R"({"$minkey":2})", "Invalid Key"},
      {R"({"$timestamp":{"i":1,"t":2}})", "Invalid TimeStamp"},
      {R"({"$ref":"c"})", "Invalid DBPointer"},
      {R"({"$regex":"a"})", "Invalid Regex"},
      {R"({"$binary":"","$type":0})", "Invalid Binary"},
      {R"({"$binary":"","$type":"256"})", "Invalid Binary"},
      {R"({"$binary":"","$type":"-1"})", "Invalid Binary"},
      {R"({"$code":"f","$scope":1})", "Invalid JavaScript"},
      {R"({"$undefined":1})", "Invalid Undefined"},
      {R"({"$numberDecimal":"1x"})", "Invalid Decimal128"}};
  for (const auto& entry : cases)
    EXPECT_RAISES(Parse(entry.first), JSONException, entry.second) << entry.first;
  for (size_t size = 1; size < kExtendedText.size(); ++size) {
    EXPECT_THROW(Parse(kExtendedText.substr(0, size)), JSONException) << size;
  }
}

// Text that RFC 8259 refuses and the reader's grammar does not take: a row for each kind of fault,
// with the offset that the message names.
TEST(JSONText, RefusesTextThatIsNotJSONAndNamesThePlace) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Ill-formed UTF-8 (section 8.1), in a string, a name, an unquoted word and a bare byte.
      {"[\"ab\x80\"]", "Invalid UTF-8 at offset 4"},            // a lone continuation byte
      {"[\"\xC3\"]", "Invalid UTF-8 at offset 2"},              // a lead byte cut short
      {"[\"\xE2\x82\"]", "Invalid UTF-8 at offset 2"},          // a three-byte form cut short
      {"[\"\xC0\xAF\"]", "Invalid UTF-8 at offset 2"},          // an overlong form
      {"[\"\xE0\x80\xAF\"]", "Invalid UTF-8 at offset 2"},      // an overlong three-byte form
      {"[\"\xED\xA0\x80\"]", "Invalid UTF-8 at offset 2"},      // an encoded surrogate
      {"[\"\xF4\x90\x80\x80\"]", "Invalid UTF-8 at offset 2"},  // beyond U+10FFFF
      {"[\"\xFE\xFF\"]", "Invalid UTF-8 at offset 2"},          // bytes that UTF-8 never holds
      {"[\"\\\xE9\"]", "Invalid UTF-8 at offset 3"},            // after a backslash
      {"{\"a\xE9\":1}", "Invalid UTF-8 at offset 3"},           // in a name
      {"[word\xE9]", "Invalid UTF-8 at offset 5"},              // in an unquoted word
      {"[1,\xFF]", "Invalid UTF-8 at offset 3"},                // on its own
      {"\xEF\xBB{}", "Invalid UTF-8 at offset 0"},              // a byte order mark cut short
      // A control character in a string (section 7), which must be escaped.
      {"[\"a\tb\"]", "control character $09 unescaped at offset 3"},
      {"[\"\n\"]", "control character $0A unescaped at offset 2"},
      {"[\"abcdefghij\x1F\"]", "control character $1F unescaped at offset 12"},
      {"[\"\0\"]"sv, "control character $00 unescaped at offset 2"},
      {"[\"\\\r\"]", "control character $0D unescaped at offset 3"},     // after a backslash
      {"{\"a\x01\":1}", "control character $01 unescaped at offset 3"},  // in a name
      // A leading zero (section 6), which could be taken for octal.
      {"[012]", "Invalid Number: a leading zero at offset 1"},
      {"[-01]", "Invalid Number: a leading zero at offset 2"},
      {"[+00.5]", "Invalid Number: a leading zero at offset 2"},
      {"[1, 00]", "Invalid Number: a leading zero at offset 4"}};
  for (const auto& entry : cases) {
    EXPECT_RAISES(Parse(entry.first), JSONException, std::string(entry.second)) << entry.first;
  }
  // The place counts from where the stream stood.
  TMemoryStream stream(ToBytes("...[\"\x80\"]"));
  stream.SetPosition(3);
  EXPECT_RAISES(TJSONDeserializer().FromStream(stream), JSONException, "UTF-8 at offset 5");
  // And a stream read in pieces finds it where the whole text does.
  const std::string long_text = "[\"" + std::string(200'000, 'a') + "\x01\"]";
  TTrickleStream pieces(long_text);
  EXPECT_RAISES(TJSONDeserializer().FromStream(pieces), JSONException, "offset 200002");
}

TEST(JSONText, NestingIsLimited) {
  TCRJSONValuePtr deepest = Parse(NestedArrays(kMaxJSONDepth));
  EXPECT_EQ(Text(*deepest), NestedArrays(kMaxJSONDepth));
  EXPECT_RAISES(Parse(NestedArrays(kMaxJSONDepth + 1)), JSONException, "1000 levels");

  TCRJSONObject outer;
  outer.AddPair("a", std::move(deepest));
  TMemoryStream stream;
  EXPECT_RAISES(Text(outer), JSONException, "1000 levels");
  EXPECT_RAISES(TJSONSerializer().ToBinary(outer, stream), JSONException, "1000 levels");
  // Text that was written before the failure is in the stream.
  EXPECT_RAISES(TJSONSerializer().ToStream(&outer, stream), JSONException, "1000 levels");
  EXPECT_EQ(AsText(stream.Bytes()), R"({"a":)" + std::string(kMaxJSONDepth - 1, '['));
}

TEST(JSONText, NodesRecordTheirPlaceAndOwner) {
  TMemoryStream stream(ToBytes(R"(....{"a":[1],"b":2})"));
  stream.SetPosition(4);
  const auto root = TJSONDeserializer().FromStream(stream, &stream);
  const auto& array = root->As<TCRJSONObject>().FindValue("a")->As<TCRJSONArray>();
  EXPECT_EQ(array.SourceStream(), &stream);
  EXPECT_EQ(array.Owner(), &stream);
  EXPECT_EQ(AsText(stream.Bytes())
                .substr(array.StartPosition(), array.EndPosition() - array.StartPosition()),
            "[1]");
}

// A node keeps any stream and places it is given, also those that its arena's block does not hold.
TEST(JSONText, APlaceIsKeptWhateverItIs) {
  TMemoryStream stream(ToBytes(R"({"a":[1]})"));
  TMemoryStream other;
  const auto root = TJSONDeserializer().FromStream(stream);
  auto& parsed = root->As<TCRJSONObject>().FindValue("a")->As<TCRJSONArray>();
  // Names too long for an arena put their pairs on the heap, which records the stream as well.
  for (const size_t length : {64, 65, 70'000}) {
    TMemoryStream long_name(ToBytes(R"({")" + std::string(length, 'n') + R"(":1})"));
    const auto object = TJSONDeserializer().FromStream(long_name);
    EXPECT_EQ(object->As<TCRJSONObject>().Pairs[0].SourceStream(), &long_name) << length;
    EXPECT_EQ(object->As<TCRJSONObject>().Pairs[0].StartPosition(), 1) << length;
  }
  TCRJSONArray built;
  EXPECT_EQ(built.SourceStream(), nullptr);
  EXPECT_EQ(built.StartPosition(), 0);
  EXPECT_EQ(built.EndPosition(), 0);
  const struct {
    TStream* Stream;
    int64_t Start;
    int64_t End;
  } ranges[] = {{&stream, 5, 8}, {&stream, -1, int64_t{1} << 40}, {&other, 1, 2}, {nullptr, 3, 4}};
  for (TCRJSONArray* node : {&parsed, &built}) {
    for (const auto& range : ranges) {
      node->SetSourceStream(range.Stream);
      node->SetStartPosition(range.Start);
      node->SetEndPosition(range.End);
      EXPECT_EQ(node->SourceStream(), range.Stream);
      EXPECT_EQ(node->StartPosition(), range.Start);
      EXPECT_EQ(node->EndPosition(), range.End);
    }
  }
}

// The places that the nodes of a tree record, depth first.
void CollectPlaces(const TCRJSONValue& value, std::vector<int64_t>& places) {
  const auto* range = dynamic_cast<const TJSONSourceRange*>(&value);
  if (range) places.insert(places.end(), {range->StartPosition(), range->EndPosition()});
  if (const auto* object = dynamic_cast<const TCRJSONObject*>(&value)) {
    for (const auto& pair : object->Pairs) CollectPlaces(*pair, places);
  } else if (const auto* pair = dynamic_cast<const TCRJSONPair*>(&value)) {
    CollectPlaces(*pair->Value(), places);
  } else if (const auto* array = dynamic_cast<const TCRJSONArray*>(&value)) {
    for (const auto& element : array->Elements) CollectPlaces(*element, places);
  }
}

TEST(JSONText, AStreamReadInPiecesGivesTheTreeOfTheWholeText) {
  // Runs of backslashes before quotes, blanks and line breaks fall on every side of the lexer's
  // block boundaries.
  std::string text = "\xEF\xBB\xBF[";
  for (int i = 0; text.size() < 300'000; ++i) {
    text += Format(R"({"k%d" : "%s\"%s" ,)", i, std::string(i % 5, 'x'),
                   std::string(2 * (i % 4), '\\'));
    text += Format("\r\n\t\"v\":[ -%d.5e+3, TRUE,null , word%d ]}%s", i, i, i % 3 ? "," : "");
  }
  text += "]";
  const auto whole = Parse(text);
  TTrickleStream stream(text);
  const auto pieces = TJSONDeserializer().FromStream(stream);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(Text(*pieces), Text(*whole));
  std::vector<int64_t> whole_places;
  std::vector<int64_t> piece_places;
  CollectPlaces(*whole, whole_places);
  CollectPlaces(*pieces, piece_places);
  EXPECT_EQ(piece_places, whole_places);
  EXPECT_EQ(whole_places[1], static_cast<int64_t>(text.size()));
}

TEST(JSONText, TextInMemoryGivesTheTreeOfTheSameTextInPieces) {
  // Strict JSON, which text in memory reads in one pass, with blanks everywhere that they may be.
  const std::string text =
      "\xEF\xBB\xBF { \"a\" : [ 1 , -0.5e+3 ,2147483648, 12345678901234567890123 ,{}, [ ] ,\"\","
      "2147483647,-2147483648,-2147483649,999999999999999999,9223372036854775807,"
      "9223372036854775808] ,"
      "\"\" :{\"x\\\"y\":\"caf\xC3\xA9 \\u00e9\\ud83d\\ude00\\n\\q\"},\"b\":true ,\"c\":null\r\n,"
      "\"d\":false,\"e\":-0 ,\"f\":1E5\t}  trailing";
  // And the forms that it leaves to the reader, each somewhere inside.
  const std::string lenient[] = {
      R"({"a":[1,],"b":2})", R"({"a":[1 2]})",   R"({"a":{"$oid":"0123456789abcdef01234567"}})",
      R"({"a":TRUE})",       R"({"a":word})",    R"({"a":[+1]})",
      R"({"a":1,})",         R"({"a":1 "b":2})", R"({"a":[,1]})",
      R"({"a":"\x"})",       R"(["a" ,, "b"])",  R"({"a":truex})",
      R"({"a":{"b":"$c"}})", R"({"a":"x"}ab)",   R"({1:2})"};
  std::vector<std::string> texts = {text};
  texts.insert(texts.end(), std::begin(lenient), std::end(lenient));
  for (const std::string& input : texts) {
    TMemoryStream memory(ToBytes(input));
    TTrickleStream pieces(input);
    int owner = 0;
    const auto from_memory = TJSONDeserializer().FromStream(memory, &owner);
    const auto from_pieces = TJSONDeserializer().FromStream(pieces, &owner);
    ASSERT_TRUE(from_memory && from_pieces) << input;
    EXPECT_EQ(Text(*from_memory), Text(*from_pieces)) << input;
    EXPECT_EQ(DescribeFrom(*from_memory, memory), DescribeFrom(*from_pieces, pieces)) << input;
  }
  EXPECT_EQ(Text(*Parse(text)),
            R"({"a":[1,-0.5e+3,2147483648,12345678901234567890123,{},[],"",2147483647,-2147483648,)"
            R"(-2147483649,999999999999999999,9223372036854775807,9223372036854775808],)"
            R"("":{"x\"y":"café é😀\n\\q"},"b":true,"c":null,"d":false,"e":-0,"f":1E5})");
}

// Strict JSON with a few bytes changed, put in, or taken out, read both ways: the same tree, places
// and sizes, or the same refusal.
TEST(JSONText, ChangedTextInMemoryGivesWhatItGivesInPieces) {
  const test::TRandomSeed seed;
  std::mt19937 random(static_cast<uint32_t>(seed.Value()));
  const std::string_view seeds[] = {
      R"({"a":[1,-2.5e3,{"b":"x\"y\\u00e9"},[],{}],"c":true,"d":null, "e" : false , "f":"é"})",
      "[1 , 2 ,3\n,\t4 ]", R"({"":{"":[0,-0,0.0,1E+2,123456789012,"\ud83d\ude00"]}})",
      "\xEF\xBB\xBF[\"a\",\"b\"]"};
  constexpr std::string_view kBytes =
      "{}[]:,\"\\ \n\t0123456789-+.eEtrufalsn$xu\x01\x80\xC3\xA9'/*";
  const auto outcome = [](TStream& stream) {
    try {
      const auto tree = TJSONDeserializer().FromStream(stream);
      std::string description;
      if (tree) Describe(*tree, description);
      return tree ? description + Text(*tree) : std::string("none");
    } catch (const Exception& error) {
      return std::string("refused: ") + error.what();
    }
  };
  for (int i = 0; i < 20'000; ++i) {
    std::string text(seeds[random() % std::size(seeds)]);
    for (int change = 1 + static_cast<int>(random() % 3); change > 0; --change) {
      const size_t at = random() % (text.size() + 1);
      const char byte = kBytes[random() % kBytes.size()];
      const uint32_t kind = random() % 3;
      if (kind == 0) {
        text.insert(text.begin() + static_cast<ptrdiff_t>(at), byte);
      } else if (at < text.size() && kind == 1) {
        text.erase(at, 1);
      } else if (at < text.size()) {
        text[at] = byte;
      }
    }
    TMemoryStream memory(ToBytes(text));
    TTrickleStream pieces(text, 5);
    const std::string whole = outcome(memory);
    ASSERT_EQ(ReplaceAll(whole, Format("%p", &memory), "S"),
              ReplaceAll(outcome(pieces), Format("%p", &pieces), "S"))
        << text;
  }
}

TEST(JSONText, SkipsExactlyOneValueAndLendsTheReader) {
  TJSONDeserializer deserializer;
  for (const std::string value :
       {"-1.5e+3", "\"}\"", "null", "true", "{}", R"([{"a":[]},"]"])", R"({"$minkey":1})"}) {
    TJSONTextReader reader;
    reader.SetText(value + " [7]");
    reader.BeginRead();
    reader.ReadTag();
    reader.SkipValue();
    EXPECT_EQ(Text(*deserializer.FromReader(reader)), "[7]") << value;
  }
  EXPECT_EQ(Text(*deserializer.FromText("8")), "8");
  EXPECT_THROW(TJSONTextReader().BeginRead(), ArgumentException);
}

// Every token that the reader gives for `text`, with the reader's position after it, up to the end
// or to the error that stops it; the same whether the text lies in memory or comes in pieces.
std::string ReaderTrace(std::string_view text, bool in_pieces) {
  TTextSource source(text, in_pieces);
  TJSONTextReader& reader = source.Reader;
  std::string trace;
  try {
    reader.BeginRead();
    for (;;) {
      const TCRJSONTag tag = reader.ReadTag();
      if (tag == jtNone && reader.AtEnd()) break;
      trace += Format("%d", static_cast<int>(tag));
      if (tag == jtNumber) {
        const TJSONNumberText number = reader.ReadNumber();
        trace += Format(" %s:%d", number.Text.c_str(), static_cast<int>(number.Kind));
      } else if (tag == jtString) {
        trace += " " + reader.ReadString();
      }
      trace += Format("@%d ", reader.CurrentPosition());
    }
  } catch (const Exception& error) {
    trace += "! " + error.Message();
  }
  return trace;
}

// Numbers in every form the grammar takes or refuses, with blanks, signs, exponents and other
// characters where a lexer may split them: each row is the trace of tags (with the number's text
// and kind, or the string), positions and the error that ends it.
TEST(JSONText, ReaderGivesEachNumberFormItsTokensAndErrors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0", "7 0:13@1 "},
      {"-0", "7 -0:13@2 "},
      {"+1", "7 +1:13@2 "},
      {"12 ", "7 12:13@3 "},
      {" 3.25", "7 3.25:22@5 "},
      {"-1.5e-3", "7 -1.5e-3:22@7 "},
      {"1E+5", "7 1E+5:22@4 "},
      {"2e10", "7 2e10:22@4 "},
      {"1.5e+300", "7 1.5e+300:22@8 "},
      {"1e99999", "7 1e99999:22@7 "},
      {"-2147483648", "7 -2147483648:13@11 "},
      {"-2147483649", "7 -2147483649:14@11 "},
      {"2147483648", "7 2147483648:14@10 "},
      {"9223372036854775807", "7 9223372036854775807:14@19 "},
      {"9223372036854775808", "7 9223372036854775808:22@19 "},
      {"-", "7! Invalid Number"},
      {"+", "7! Invalid Number"},
      {"- 1", "7! Invalid Number"},
      {"1.", "7! Invalid Number"},
      {".5", "0@1 7 5:13@2 "},
      {"1.e5", "7! Invalid Number"},
      {"1e", "7! Invalid Number"},
      {"1e+", "7! Invalid Number"},
      {"1E-", "7! Invalid Number"},
      {"1e5e5", "7! Invalid Number"},
      {"1..2", "7! Invalid Number"},
      {"1-2", "7! Invalid Number"},
      {"1+2", "7! Invalid Number"},
      {"1abc", "7! Invalid Number"},
      {"1.5x", "7! Invalid Number"},
      {"1$", "7! Invalid Number"},
      {"0x10", "7! Invalid Number"},
      {"00", "7! Invalid Number: a leading zero at offset 0"},
      {"-01", "7! Invalid Number: a leading zero at offset 1"},
      {"+00.5", "7! Invalid Number: a leading zero at offset 1"},
      {"0.0", "7 0.0:22@3 "},
      {"-a", "7! Invalid Number"},
      {"[1,-2.5e3 ,+7]", "4@1 7 1:13@2 10@3 7 -2.5e3:22@10 10@11 7 +7:13@13 5@14 "},
      {"[1e]", "4@1 7! Invalid Number"},
      {"[-]", "4@1 7! Invalid Number"},
      {"[1 2]", "4@1 7 1:13@3 7 2:13@4 5@5 "},
      {"[3,]", "4@1 7 3:13@2 10@3 5@4 "},
      {"{\"a\":-1e5,\"b\":2}", "1@1 6 a@4 11@5 7 -1e5:22@9 10@10 6 b@13 11@14 7 2:13@15 2@16 "},
      {"{\"a\":1e}", "1@1 6 a@4 11@5 7! Invalid Number"},
      {"[1/2]", "4@1 7! Invalid Number"},
      {"[1 ,\"x\"]", "4@1 7 1:13@3 10@4 6 x@7 5@8 "},
      {"[-\t5]", "4@1 7! Invalid Number"},
      {"[1E400, -0.0e-0]", "4@1 7 1E400:22@6 10@7 7 -0.0e-0:22@15 5@16 "},
      {"1\n,2", "7 1:13@2 10@3 7 2:13@4 "},
      {"[1\"x\"]", "4@1 7! Invalid Number"},
      {"[1//c\n]", "4@1 7! Invalid Number"},
      {"[1e\xE9"
       "]",
       "4@1 7! Invalid UTF-8 at offset 3"},
      {"[1\x01"
       "]",
       "4@1 7! Parser: The unknown symbol $01  '\x01"
       "'"},
      {"[2e\x01"
       "]",
       "4@1 7! Parser: The unknown symbol $01  '\x01"
       "'"},
      {"[-1.5E+3}", "4@1 7 -1.5E+3:22@8 2@9 "},
  };
  for (const auto& [text, trace] : cases) {
    EXPECT_EQ(ReaderTrace(text, /*in_pieces=*/false), trace) << text;
    EXPECT_EQ(ReaderTrace(text, /*in_pieces=*/true), trace) << text;
  }
  // A run of a number's characters longer than what is loaded at once, that is no number after all.
  const std::string long_run = "[-2" + std::string(100'000, '5') + "x]";
  EXPECT_EQ(ReaderTrace(long_run, /*in_pieces=*/true), "4@1 7! Invalid Number");
}

// Strings where backslashes decide which quote ends them, with other scripts, and never closed.
TEST(JSONText, ReaderEndsEachStringAtItsQuote) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[\"a\\\\\"]", "4@1 6 a\\@6 5@7 "},
      {"[\"\\\"\"]", "4@1 6 \"@5 5@6 "},
      {"[\"\\\\\\\"x\"]", "4@1 6 \\\"x@8 5@9 "},
      {"[\"\\\\\\\\\",1]", "4@1 6 \\\\@7 10@8 7 1:13@9 5@10 "},
      {"[\"caf\xC3"
       "\xA9"
       "\\\"\",\"\\u00e9\"]",
       "4@1 6 caf\xC3"
       "\xA9"
       "\"@10 10@11 6 \xC3"
       "\xA9"
       "@19 5@20 "},
      {"[\"ab", "4@1 0@4 "},
      {"[\"a\\", "4@1 0@4 "},
      {"[\"a\\\"", "4@1 0@5 "},
      {"{\"k\\\"\":\"v\"}", "1@1 6 k\"@6 11@7 6 v@10 2@11 "},
      {"[\"\xF0"
       "\x9F"
       "\x98"
       "\x80"
       "\\/0123456789abcdef\"]",
       "4@1 6 \xF0"
       "\x9F"
       "\x98"
       "\x80"
       "/0123456789abcdef@25 5@26 "},
  };
  for (const auto& [text, trace] : cases) {
    EXPECT_EQ(ReaderTrace(text, /*in_pieces=*/false), trace) << text;
    EXPECT_EQ(ReaderTrace(text, /*in_pieces=*/true), trace) << text;
  }
}

TEST(JSONText, EachReaderRefusesWhatItsFormNeverHolds) {
  TJSONTextReader text;
  text.SetText("1");
  EXPECT_RAISES(text.ReadInt32(), Exception, "The TJSONTextReader.ReadInt32 function must be");
  EXPECT_RAISES(text.ReadDouble(), Exception, "The TJSONTextReader.ReadDouble function must be");
  text.BeginRead();
  EXPECT_RAISES(text.ReadBoolean(), JSONException, "Invalid Boolean");
  TJSONBinaryReader binary;
  EXPECT_RAISES(binary.ReadNumber(), Exception,
                "The TJSONBinaryReader.ReadNumber function must be");
}

// The writer takes plain text sixteen or eight bytes at a time: each character that it must escape
// or replace is found at every place of such a block and of the tail after it, and what surrounds
// it goes out as it is.
TEST(JSONText, WriterEscapesACharacterWhereverItStands) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"/", R"(\/)"},
      {"\n", R"(\n)"},
      {"\x01", R"(\u0001)"},
      {"\x1F", R"(\u001F)"},
      {"\x7F", "\x7F"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE9", "\uFFFD"},
      {"\xE2\x82", "\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"}};
  // Texts of every length up to past two blocks, so that short ones and the tails are looked at
  // in each way.
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const auto& [special, escaped] : cases) {
    for (size_t length = 0; length <= filler.size(); ++length) {
      for (size_t at = 0; at <= length; ++at) {
        const std::string before = filler.substr(0, at);
        const std::string after = filler.substr(at, length - at);
        TJSONTextWriter writer;
        writer.WriteQuoted(before + std::string(special) + after, /*escape=*/true);
        EXPECT_EQ(writer.GetText(), '"' + before + std::string(escaped) + after + '"')
            << testing::PrintToString(std::string(special)) << " at " << at << " of " << length;
      }
    }
  }
}

// The writer takes a number's text when the reader's grammar forms a number of all of it: with an
// optional sign of either kind, leading zeros and an exponent.
TEST(JSONText, WriterTakesTheNumbersThatTheReaderForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0", "0"},
      {"-0", "-0"},
      {"+5", "5"},
      {"007", "7"},
      {"-00.50", "-0.50"},
      {"1e5", "1e5"},
      {"1.5E-3", "1.5E-3"},
      {"2e+08", "2e+08"},
      {"12345678901234567890123", "12345678901234567890123"},
      {"", ""},
      {"-", ""},
      {"+", ""},
      {".5", ""},
      {"5.", ""},
      {"1e", ""},
      {"1e+", ""},
      {"1.e5", ""},
      {"--1", ""},
      {"1.2.3", ""},
      {"1e5.0", ""},
      {"0x10", ""},
      {" 1", ""},
      {"1 ", ""},
      {"Infinity", ""},
      {"1,2", ""}};
  for (const auto& item : cases) {
    const std::string_view text = item.first;
    const std::string_view written = item.second;
    EXPECT_EQ(IsNumberText(text), NumberKindOf(text).has_value()) << text;
    TJSONTextWriter writer;
    if (written.empty()) {
      EXPECT_RAISES(writer.WriteNumber(text, jtInt32), JSONException, "Invalid Number");
    } else {
      writer.WriteNumber(text, jtInt32);
      EXPECT_EQ(writer.GetText(), written) << text;
    }
  }
}

TEST(JSONText, WriterDropsNeedlessCommas) {
  TJSONTextWriter writer;
  writer.WriteNull();
  writer.WriteComma();
  writer.Reset();
  writer.WriteBeginObject(0);
  writer.WriteMemberName("a");
  writer.WriteRegex("x", "");
  writer.WriteComma();
  writer.WriteMemberName("b");
  writer.WriteDecimal128("\"");
  writer.WriteComma();
  writer.WriteEndObject();
  EXPECT_EQ(writer.GetText(), R"({"a":{"$regex":"x","$options":""},"b":{"$numberDecimal":"\""}})");
  EXPECT_RAISES(writer.WriteNumber("1,\"x\":2", jtInt32), JSONException, "Invalid Number");

  writer.Reset();
  writer.WriteRawWide(u"\"é\U0001F600\"");
  EXPECT_EQ(AsText(writer.GetBytes()), "\"é\U0001F600\"");
}

// A writer of a derived class whose WriteRaw writes to the stream itself: its tokens go out one by
// one, so that the text keeps its order however it is asked for.
TEST(JSONText, ADerivedWriterWritesInOrder) {
  class TMarkingWriter : public TJSONTextWriter {
   public:
    void WriteRaw(std::string_view text, bool /*escape*/) override {
      Stream().WriteBuffer(AsBytes("<" + std::string(text) + ">"));
    }
  };
  TMarkingWriter writer;
  const auto write = [&] {
    writer.WriteBeginArray(0);
    writer.WriteBoolean(true);
    writer.WriteEndArray();
  };
  writer.Gathered(write);
  EXPECT_EQ(writer.GetText(), "[<true>]");
  EXPECT_EQ(writer.WrittenText(write, 0), "[<true>]");
  EXPECT_EQ(writer.GetText(), "[<true>]");
}

// AsString writes into the string that it returns, and ToText and ToStream through a stream in
// blocks: each gives the same text of every kind of node and number, of names and texts that need
// escapes, and of texts longer than a block.
TEST(JSONText, EachWayOfWritingATreeGivesTheSameText) {
  const std::string long_text(kJSONGatheredSize + 5, 'x');
  const std::string documents[] = {
      std::string(kExtendedText),
      "[]",
      "{}",
      R"([[],{},[{}],{"a":[]},""])",
      NestedArrays(kMaxJSONDepth),
      std::string("[0,-0,2147483647,-2147483648,2147483648,9223372036854775807,") +
          "-9223372036854775808,9223372036854775808,-9223372036854775809," +
          "123456789012345678901234567890,-0.0,1e308,-1.5E-300,1E+400,0.000001," +
          "262143.99999999999999]",
      R"({"a\"b":1,"\u0001\/\\":2,"\u00e9\ud83d\ude00":[true,false,null],"":{"":""}})",
      "[\"" + long_text + "\",\"\\n" + long_text + "\\\"\"," + std::string(kJSONGatheredSize, '1') +
          "]",
      RunCommand(Python(std::string(kRandomDocument) +
                        "sys.stdout.buffer.write(json.dumps(document).encode())"))};
  // Doubles from the smallest to the largest, and -0.0; numbers whose text JSON does not allow.
  TCRJSONArray built;
  for (const double value : {-0.0, 5e-324, 2.2250738585072014e-308, 1e-7, 0.1, 1.0, 1e21, 1e22,
                             -1.7976931348623157e308}) {
    built.AddElement(std::make_unique<TCRJSONDouble>(nullptr, value));
  }
  for (const char* text : {"+5", "-007", "00.5", "0"}) {
    built.AddElement(std::make_unique<TCRJSONNumber>(nullptr, text));
  }
  const auto same_text = [](const TCRJSONValue& tree) {
    TMemoryStream stream;
    TJSONSerializer().ToStream(&tree, stream);
    const std::string text = tree.AsString();
    EXPECT_EQ(text, Text(tree));
    EXPECT_EQ(text, AsText(stream.Bytes()));
    return text;
  };
  EXPECT_EQ(same_text(built),
            "[-0.0,5e-324,2.2250738585072014e-308,1e-07,0.1,1.0,1e+21,1e+22,"
            "-1.7976931348623157e+308,5,-7,0.5,0]");
  for (const std::string& document : documents) {
    for (const bool wide : {false, true}) {
      same_text(*TJSONDeserializer().FromText(document, nullptr, wide));
    }
  }
  built.AddElement(std::make_unique<TCRJSONDouble>(nullptr, NAN));
  EXPECT_RAISES(built.AsString(), JSONException, "Invalid Double");
}

// AsString reserves room for as much text as a tree was read from, and gives back what it does
// not need when the tree holds much less since, or was given another place.
TEST(JSONText, AsStringKeepsNoRoomBeyondItsText) {
  const TCRJSONValuePtr tree = Parse("[" + std::string(1 << 20, '1') + ",2]");
  auto& array = tree->As<TCRJSONArray>();
  array.Elements.Extract(0);
  EXPECT_EQ(array.AsString(), "[2]");
  EXPECT_LT(array.AsString().capacity(), size_t{1} << 16);
  for (const int64_t end : {int64_t{-1}, int64_t{1} << 40}) {
    array.SetEndPosition(end);
    EXPECT_EQ(array.AsString(), "[2]");
    EXPECT_LT(array.AsString().capacity(), size_t{1} << 16);
  }
}

TEST(JSONText, SerializerKeepsTheCallersStreamApart) {
  TJSONSerializer serializer;
  TMemoryStream stream(ToBytes("what was here before"));
  serializer.ToStream(Parse("[1]").get(), stream);
  EXPECT_EQ(serializer.ToText(Parse("[2,3]").get()), "[2,3]");
  EXPECT_EQ(serializer.ToText(Parse("4").get()), "4");
  EXPECT_EQ(AsText(stream.Bytes()), "[1]");
  EXPECT_EQ(Text(TCRJSONBytes()), "");
}

}  // namespace
}  // namespace xelvantis::test
