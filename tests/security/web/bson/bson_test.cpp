/*
 * Checks the BSON reader and writer, and the Decimal128 conversions, against bytes and answers
 * from Python's bson module, against hand-written hex, and against the reader's own second path.
 * Encode turns a tree into bytes and Decode turns bytes into a tree, reading them once in pieces
 * and once from memory, so tests that call Decode compare both paths without saying so. RunBSON
 * hands documents to Python through standard input and gets its output back. Described adds nodes,
 * places and the stopping position to the comparison, for tests that feed both paths damaged or
 * unusual documents.
 */
#include <bit>
#include <charconv>
#include <cstring>
#include <random>

#include "runtime/text/text.h"
#include "security/web/bson/binary_writer.h"
#include "security/web/bson/decimal128.h"
#include "security/web/json/documents.h"
#include "support/hex.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/random_seed.h"
#include "support/trickle_stream.h"

namespace xelvantis::test {
namespace {

TBytes Encode(TCRJSONValue& value) {
  // The stream starts with 1000 bytes of 0xEE, far more than a small document needs. Callers
  // compare the whole result, so old bytes left after the document, or a byte skipped on the
  // assumption that it is zero, make them fail.
  TMemoryStream stream(TBytes(1000, 0xEE));
  TJSONSerializer().ToBinary(value, stream);
  return stream.TakeBytes();
}

// What a tree read from `stream` writes as text, or the error that reading it raised.
std::string Outcome(TStream& stream, bool wide) {
  try {
    const TCRJSONValuePtr tree = TJSONDeserializer().FromBinaryStream(stream, nullptr, wide);
    return tree ? Text(*tree) : "no tree";
  } catch (const Exception& error) {
    return error.what();
  }
}

// A memory stream is read where it lies, any other stream piece by piece: each case is read both
// ways, which must agree.
TCRJSONValuePtr Decode(TBytes bytes, bool wide = false) {
  TTrickleStream pieces(AsText(bytes), 3);
  // The reading in pieces must be over before the next line moves `bytes` away. Its outcome is
  // kept as text, either the tree or the error message, so one string serves for the comparison in
  // both branches below.
  const std::string expected = Outcome(pieces, wide);
  TMemoryStream stream(std::move(bytes));
  try {
    TCRJSONValuePtr tree = TJSONDeserializer().FromBinaryStream(stream, nullptr, wide);
    EXPECT_EQ(tree ? Text(*tree) : "no tree", expected);
    return tree;
  } catch (const Exception& error) {
    EXPECT_EQ(error.what(), expected);
    // Thrown on so that callers can still expect the error themselves: a document refused both
    // ways with the same message passes here and reaches their EXPECT_RAISES.
    throw;
  }
}

// The nodes, places and text of the tree read from `stream`, and where it stopped; or the error
// that reading it raised.
std::string Described(TStream& stream) {
  try {
    const auto tree = TJSONDeserializer().FromBinaryStream(stream);
    // The position is part of the description, so two readings that build equal trees still differ
    // if one of them consumes more of the stream.
    return tree ? DescribeFrom(*tree, stream) + Text(*tree) + Format(" at %d", stream.Position())
                : std::string("none");
  } catch (const Exception& error) {
    // The prefix lets a caller tell a refusal from a tree, as
    // NamesInMemoryGiveWhatTheyGiveInPieces does with starts_with.
    return std::string("refused: ") + error.what();
  }
}

std::string RunBSON(const std::string& script, std::string_view input = {}) {
  TCommand command =
      Python("import sys\nfrom bson import *\nfrom datetime import datetime\n" + script);
  command.Package = "python3-bson";
  return RunCommand(command, input);
}

TEST(BSON, AgreesWithPythonByteForByte) {
  const TBytes theirs = ToBytes(RunBSON(R"py(sys.stdout.buffer.write(BSON.encode({
    'oid': ObjectId('0123456789abcdef01234567'), 'long': Int64(-5),
    'date': datetime(2024, 1, 31, 6, 0, 0, 123000), 'old': datetime(1850, 3, 4, 18, 30, 0, 1000),
    'regex': Regex('a/"b', 'i'), 'stamp': Timestamp(5, 7), 'bin': Binary(b'\xff\xef\0', 128),
    'code': Code('f;'), 'scoped': Code('g;', {'x': [1]}), 'bare': Code('h', {}),
    'min': MinKey(), 'max': MaxKey(), 'dec': Decimal128('1.50'),
    'é😀': ['', 'a\0€', None, True, False, {}, [], 0.1, 1e5, 2**31 - 1, 2**31, -2**63, 1e19]})))py"));
  // `shared` stops just before the member "undefined", so the deprecated kinds are left to the
  // next test, and the literal below can go on with one more member and close the object.
  const std::string_view shared = kExtendedText.substr(0, kExtendedText.find(R"("undefined")"));
  EXPECT_EQ(Encode(*Parse(std::string(shared) +
                          R"("é😀":["","a\u0000€",null,true,false,{},[],0.1,1e5,)"
                          "2147483647,2147483648,-9223372036854775808,10000000000000000000]}")),
            theirs);
  for (const bool wide : {false, true}) {
    const auto tree = Decode(theirs, wide);
    // Only the start is compared as text, since the last member comes back spelled differently:
    // 2147483648 reads as a $numberLong and 10000000000000000000 as 1e+19. The bytes below are
    // compared in full.
    EXPECT_THAT(Text(*tree), testing::StartsWith(std::string(shared)));
    EXPECT_EQ(Encode(*tree), theirs);
  }
}

TEST(BSON, DeprecatedKindsRoundTripAndPythonReadsThem) {
  const TBytes bytes = Encode(*Parse(kExtendedText));
  EXPECT_EQ(Text(*Decode(bytes)), kExtendedText);
  EXPECT_EQ(RunBSON("d = BSON(sys.stdin.buffer.read()).decode()\n"
                    "print(d['undefined'], d['ref'].collection, d['ref'].id)",
                    AsText(bytes)),
            "None c\"d 0123456789abcdef01234567\n");
}

TEST(BSON, ADoubleStaysADoubleThroughText) {
  const TBytes theirs = ToBytes(RunBSON(
      "sys.stdout.buffer.write(BSON.encode({'a': 1.0, 'b': -0.0, 'c': 100.0, 'd': 2.5e15}))"));
  const std::string text = Text(*Decode(theirs));
  // The fraction or exponent in the text is what marks a double. Were 1.0 written as 1, parsing it
  // would give an integer, and Encode would write kind 10 with four bytes instead of kind 01 with
  // eight.
  EXPECT_EQ(text, R"({"a":1.0,"b":-0.0,"c":100.0,"d":2.5e+15})");
  EXPECT_EQ(Encode(*Parse(text)), theirs);
}

TEST(BSON, ANumberIsWidenedButNeverNarrowed) {
  TCRJSONObject object;
  // The kind given is a lower bound. "5" stays a 64-bit integer because that was asked for, while
  // 4294967296 is 2^32, too large for the jtInt32 asked for, and goes as 64 bits. In "1,5" the
  // comma counts as the decimal point.
  object.AddPair("a", std::make_unique<TCRJSONNumber>(nullptr, "5", jtInt64));
  object.AddPair("b", std::make_unique<TCRJSONNumber>(nullptr, "4294967296", jtInt32));
  object.AddPair("c", std::make_unique<TCRJSONNumber>(nullptr, "1,5", jtDouble));
  EXPECT_EQ(Text(*Decode(Encode(object))),
            R"({"a":{"$numberLong":"5"},"b":{"$numberLong":"4294967296"},"c":1.5})");
  // An integer beyond 64 bits goes as a double only when no digit is lost.
  EXPECT_EQ(Text(*Decode(Encode(*Parse(
                R"([-18446744073709551616,1e19,-9223372036854775808,1234567890123456789])")))),
            R"({"0":-18446744073709551616.0,"1":1e+19,"2":{"$numberLong":"-9223372036854775808"},)"
            R"("3":{"$numberLong":"1234567890123456789"}})");
  // These values need 64 significant bits, more than the 53 of a double: 18446744073709551615 is
  // 2^64 - 1 and would round up to 2^64. The -18446744073709551616 above is a power of two in size
  // and loses nothing.
  for (const char* text : {"18446744073709551615", "-9223372036854775809", "+9223372036854775809"})
    EXPECT_RAISES(Encode(*Parse(std::string("[") + text + "]")), EConvertError, text);
  // Text never reads leading zeros, but a program may set them.
  TCRJSONArray zeros;
  zeros.AddElement(std::make_unique<TCRJSONNumber>(&zeros, "+00009223372036854775809", jtInt64));
  EXPECT_RAISES(Encode(zeros), EConvertError, "+00009223372036854775809");
}

// A parsed number holds its digits rather than its text; its type follows from them as it would
// from the text: the kind asked for, widened where the value needs it.
TEST(BSON, ANumberHeldAsDigitsTakesTheTypeOfItsText) {
  // Each document is 4 length bytes, a kind, the name 6100, the value and a closing zero: 4 + 1 +
  // 2 + 4 + 1 = 12 (0C) for a 32-bit integer and 16 (10) with an eight-byte value. So 2147483648,
  // one above the 32-bit range, moves from kind 10 to 12, and 2.5 to kind 01, although jtInt32 was
  // asked for.
  const std::tuple<const char*, TCRJSONTag, const char*> cases[] = {
      {"2147483647", jtInt32, "0C000000 10 6100 FFFFFF7F 00"},
      {"2147483648", jtInt32, "10000000 12 6100 0000008000000000 00"},
      {"-2147483648", jtInt32, "0C000000 10 6100 00000080 00"},
      {"-2147483649", jtInt32, "10000000 12 6100 FFFFFF7FFFFFFFFF 00"},
      {"-0", jtInt32, "0C000000 10 6100 00000000 00"},
      {"007", jtInt64, "10000000 12 6100 0700000000000000 00"},
      {"123456789012345678", jtInt32, "10000000 12 6100 4EF330A64B9BB601 00"},
      {"2.5", jtInt32, "10000000 01 6100 0000000000000440 00"},
      {"-0.5", jtDouble, "10000000 01 6100 000000000000E0BF 00"},
      {"12", jtDouble, "10000000 01 6100 0000000000002840 00"}};
  for (const auto& [text, kind, bytes] : cases) {
    TCRJSONObject object;
    object.AddPair("a", std::make_unique<TCRJSONNumber>(nullptr, text, kind));
    EXPECT_EQ(Encode(object), Hex(bytes)) << text;
  }
  // A double from its digits is the one that its text reads as, to the last bit: values beyond
  // 2^53 exactly halfway between two doubles, just beside halfway, and at random.
  const auto expect_read_as_text = [](const std::string& text) {
    TCRJSONObject object;
    object.AddPair("a", std::make_unique<TCRJSONNumber>(nullptr, text, jtDouble));
    double expected = 0;
    // from_chars gives the nearest double and serves as the reference. It takes no leading plus
    // sign and would leave `expected` at 0, so a text passed here may start with a minus but not
    // with a plus.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    TBytes bytes = Hex("10000000 01 6100 0000000000000000 00");
    // Offset 7 is past the 4 length bytes, the kind and the name 6100. The copy uses the byte
    // order of the host, which matches the document on a little-endian machine.
    std::memcpy(&bytes[7], &expected, sizeof expected);
    ASSERT_EQ(Encode(object), bytes) << text;
  };
  // Halfway values go to the double whose last bit is 0. 9007199254740993 lies between ...992 and
  // ...994 and becomes ...992; 9007199254740995 lies between ...994 and ...996 and becomes ...996.
  // One rounds down and the other up, so neither cutting off nor rounding up would pass both.
  for (const char* text :
       {"9007199254740993", "9007199254740995", "-9007199254740993.0", "9007199254740997.00",
        "4503599627370496.5", "4503599627370497.5", "2251799813685248.25", "2251799813685248.75",
        "-2251799813685248.24", "2251799813685248.26", "288230376151711743", "28823037615171174.3",
        "0.28823037615171174", "-0.00000000000000001", "179.76931348623157", "-89.999999999999986"})
    expect_read_as_text(text);
  const TRandomSeed seed;
  std::mt19937_64 random(seed.Value());
  for (int i = 0; i < 5000; ++i) {
    // The shift of 6 to 55 leaves between 58 and 9 bits to draw from, so short values occur as
    // well as 18-digit ones beyond 2^53, where rounding matters.
    const uint64_t value = random() >> (6 + random() % 50);
    std::string text = std::to_string(value);
    const size_t point = random() % (text.size() + 1);
    // The point goes strictly between two digits. At either end it would make a form without
    // digits on one side, which Encode refuses, as the loop after this one shows with "5." and
    // "-.5".
    if (point < text.size() && point > 0) text.insert(point, ".");
    if (random() % 2 != 0) text.insert(0, "-");
    expect_read_as_text(text);
  }
  for (const char* text : {"5.", "-.5"}) {
    TCRJSONObject object;
    object.AddPair("a", std::make_unique<TCRJSONNumber>(nullptr, text, jtInt32));
    EXPECT_RAISES(Encode(object), EConvertError, text);
  }
}

TEST(BSON, RefusesWhatItCannotHold) {
  // Names and both texts of a regex are stored up to a zero byte, without a length. A zero inside
  // one would end it early and turn the rest into other data, so the writer has to refuse it.
  EXPECT_RAISES(Encode(*Parse(R"({"a\u0000b":1})")), JSONException, "zero byte");
  EXPECT_RAISES(Encode(*Parse(R"({"a":{"$regex":"\u0000","$options":""}})")), JSONException,
                "zero byte");
  // The constructor takes "1..2" as it stands; the text is checked when it is written. The same
  // goes for the date below, whose 1e300 is beyond any 64-bit count.
  TCRJSONDecimal128 decimal(nullptr, "1..2");
  EXPECT_RAISES(Encode(decimal), JSONException, "Invalid Decimal128");
  TCRJSONDateTime date(nullptr, 1e300);
  EXPECT_RAISES(Encode(date), JSONException, "Invalid DateTime");
  TCRJSONBytes bytes;
  // The message names CalcSize: a document is measured before it is written, and a node without a
  // BSON form is refused at that point. WriteTag is called directly below to reach its own
  // refusal, which must leave the stream empty.
  EXPECT_RAISES(Encode(bytes), Exception, "TJSONBinaryWriter.CalcSize.\r\nInvalid Value.Tag: 23");
  TMemoryStream stream;
  TJSONBinaryWriter writer;
  writer.SetStream(&stream);
  EXPECT_RAISES(writer.WriteTag(bytes), Exception,
                "Internal error in TJSONBinaryWriter.WriteTag.\r\nInvalid Value.Tag: 23");
  EXPECT_EQ(stream.Bytes().size(), 0U);
}

TEST(BSON, AnEmptyNameReadsAndWritesBack) {
  // The inner document is 0D = 13 bytes: 4 for its length, kind 02, a lone zero for the empty
  // name, 4 for the string length, 6200 and the closing zero. Around it come 4 length bytes, kind
  // 03, the name 7800 and a zero, which makes 21, or 15 in hex.
  const TBytes empty_name = Hex("150000000378000D00000002000200000062000000");
  EXPECT_EQ(ToBytes(RunBSON("sys.stdout.buffer.write(BSON.encode({'x': {'': 'b'}}))")), empty_name);
  for (const bool wide : {false, true}) {
    const auto tree = Decode(empty_name, wide);
    EXPECT_EQ(Text(*tree), R"({"x":{"":"b"}})");
    EXPECT_EQ(Encode(*tree), empty_name);
  }
}

// Valid documents that come back byte for byte, with the text that they read as.
TEST(BSON, KeepsEveryBitOfTimestampsAndDecimals) {
  // The bytes hold `i` before `t`, the text the other way round: in the first case 2A000000 is i =
  // 42, and 15CD5B07, low byte first, is 075BCD15 = 123456789 for t. Keep the order of the first
  // two NaN entries, which are used by index after the loop.
  const std::pair<const char*, const char*> cases[] = {
      // Both halves of a timestamp are unsigned.
      {"10000000 11 6100 2A000000 15CD5B07 00", R"({"a":{"$timestamp":{"t":123456789,"i":42}}})"},
      {"10000000 11 6100 FFFFFFFF FFFFFFFF 00",
       R"({"a":{"$timestamp":{"t":4294967295,"i":4294967295}}})"},
      {"10000000 11 6100 00286BEE 00286BEE 00",
       R"({"a":{"$timestamp":{"t":4000000000,"i":4000000000}}})"},
      // A NaN's sign, its signalling bit and its payload are kept, though the text cannot say them.
      {"18000000 13 6400 0000000000000000 000000000000007C 00",
       R"({"d":{"$numberDecimal":"NaN"}})"},
      {"18000000 13 6400 0000000000000000 00000000000000FC 00",
       R"({"d":{"$numberDecimal":"NaN"}})"},
      {"18000000 13 6400 0000000000000000 000000000000007E 00",
       R"({"d":{"$numberDecimal":"NaN"}})"},
      {"18000000 13 6400 0000000000000000 00000000000000FE 00",
       R"({"d":{"$numberDecimal":"NaN"}})"},
      {"18000000 13 6400 1200000000000000 000000000000007E 00",
       R"({"d":{"$numberDecimal":"NaN"}})"},
      // A significand beyond 34 digits, and the form for 2^113 and above, are zeros of their
      // exponent that keep their bytes.
      {"18000000 13 6400 FFFFFFFFFFFFFFFF FFFFFFFFFFFF4130 00", R"({"d":{"$numberDecimal":"0"}})"},
      {"18000000 13 6400 0000000000000000 000000000000106C 00", R"({"d":{"$numberDecimal":"0"}})"},
      {"18000000 13 6400 0100000000000000 000000000000106C 00", R"({"d":{"$numberDecimal":"0"}})"},
      // The old binary subtype holds the length of what follows it.
      {"13000000 05 7800 06000000 02 02000000 FFFF 00",
       R"({"x":{"$binary":"AgAAAP//","$type":"2"}})"}};
  std::string inputs;
  for (const auto& [hex, text] : cases) {
    for (const bool wide : {false, true}) {
      const auto tree = Decode(Hex(hex), wide);
      EXPECT_EQ(Text(*tree), text) << hex;
      EXPECT_EQ(Encode(*tree), Hex(hex)) << hex;
      // The text cannot tell these NaNs apart, so it takes the bytes to show that Clone copies the
      // kept bits too.
      EXPECT_EQ(Encode(*tree->Clone()), Hex(hex)) << hex;
    }
    inputs += ReplaceAll(hex, " ", "") + '\n';
  }
  // Python keeps them whole as well.
  EXPECT_EQ(RunBSON("for h in sys.stdin:\n"
                    "  b = bytes.fromhex(h.strip())\n"
                    "  print(encode(decode(b)) == b)",
                    inputs),
            ReplaceAll(std::string(std::size(cases), 'T'), "T", "True\n"));

  // Text that is set is written as its own value.
  const auto tree = Decode(Hex(cases[4].first));
  auto& decimal = tree->As<TCRJSONObject>().Pairs[0].Value()->As<TCRJSONDecimal128>();
  // The tree comes from the fifth case, a NaN whose top byte is FC. Setting its text, even to what
  // it already reads as, drops the kept bits, and the plain NaN of the fourth case, with 7C, is
  // written.
  decimal.SetValue("NaN");
  EXPECT_EQ(Encode(*tree), Hex(cases[3].first));
}

TEST(BSON, ExtendedTextOfTimestampsIsUnsignedAndOfDecimalsAndCodeAString) {
  const std::pair<const char*, const char*> read[] = {
      {R"({"a":{"$timestamp":{"t":4294967295,"i":4294967295}}})",
       R"({"a":{"$timestamp":{"t":4294967295,"i":4294967295}}})"},
      // Earlier versions wrote the halves as signed numbers.
      {R"({"a":{"$timestamp":{"t":-1,"i":-2147483648}}})",
       R"({"a":{"$timestamp":{"t":4294967295,"i":2147483648}}})"},
      {R"({"a":{"$numberDecimal":"-1.5E-3"},"c":{"$code":"f;"}})",
       R"({"a":{"$numberDecimal":"-1.5E-3"},"c":{"$code":"f;"}})"}};
  // A negative half is taken modulo 2^32: -1 becomes 4294967295, and -2147483648 becomes
  // 2147483648.
  for (const auto& [text, written] : read) EXPECT_EQ(Text(*Parse(text)), written);
  EXPECT_EQ(Encode(*Parse(read[0].first)), Hex("10000000 11 6100 FFFFFFFF FFFFFFFF 00"));

  // A half may run from -2147483648 to 4294967295, and the first two entries lie one outside at
  // either end. Nothing is converted to fit: a fraction, the string "1" in place of a number and
  // the number 42 in place of a string are all refused.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"$timestamp":{"t":4294967296,"i":0}})", "Invalid TimeStamp"},
      {R"({"$timestamp":{"t":0,"i":-2147483649}})", "Invalid TimeStamp"},
      {R"({"$timestamp":{"t":1.5,"i":0}})", "Invalid TimeStamp"},
      {R"({"$timestamp":{"t":"1","i":0}})", "Invalid TimeStamp"},
      // The halves come in this order only.
      {R"({"$timestamp":{"i":0,"t":1}})", "Invalid TimeStamp"},
      {R"({"$numberDecimal":42})", "Invalid Decimal128"},
      {R"({"$numberDecimal":-1})", "Invalid Decimal128"},
      {R"({"$code":42})", "Invalid JavaScript"},
      {R"({"$code":42,"$scope":{}})", "Invalid JavaScript"}};
  for (const auto& entry : refused)
    EXPECT_RAISES(Parse(entry.first), JSONException, entry.second) << entry.first;
}

TEST(BSON, WritesRegexOptionsInAlphabeticalOrder) {
  const TBytes sorted = Hex("10000000 0B 6100 616263 00 696D78 00 00");
  EXPECT_EQ(Encode(*Decode(Hex("10000000 0B 6100 616263 00 786D69 00 00"))), sorted);
  EXPECT_EQ(Encode(*Parse(R"({"a":{"$regex":"abc","$options":"xmi"}})")), sorted);
  // Characters beyond ASCII are sorted whole, so the options stay UTF-8 and read back.
  const TBytes wide = Hex("18000000 0B 6100 616263 00 69 78 C3A9 E282AC F09F9880 00 00");
  // The options arrive as U+1F600, x, U+20AC, i, U+00E9 and leave in the order of their code
  // points: i, x, U+00E9, U+20AC, U+1F600.
  const auto tree = Decode(Hex("18000000 0B 6100 616263 00 F09F9880 78 E282AC 69 C3A9 00 00"));
  EXPECT_EQ(Encode(*tree), wide);
  EXPECT_EQ(Encode(*Decode(Encode(*tree))), wide);
}

TEST(BSON, ARegexIsTwoTerminatedTextsInTheStreamGiven) {
  TMemoryStream first, second;
  TJSONBinaryWriter writer;
  EXPECT_THROW(writer.WriteRegex("a", ""), Exception);  // No stream yet.
  writer.SetStream(&first);
  writer.WriteRegex("a/\"b", "i");
  writer.SetStream(&second);
  writer.WriteRegex("", "ms");
  // The explicit length 3 keeps the zero in the view; made from the bare literal it would end at
  // x. The refusal must come before a byte is written, since `second` is expected to hold just the
  // regex before it.
  EXPECT_RAISES(writer.WriteRegex(std::string_view("x\0y", 3), ""), JSONException, "zero byte");
  EXPECT_EQ(AsText(first.Bytes()), std::string_view("a/\"b\0i\0", 7));
  EXPECT_EQ(AsText(second.Bytes()), std::string_view("\0ms\0", 4));
}

TEST(BSON, AssignAndCloneCopyEveryKindThatItHolds) {
  const std::string base = std::string(kExtendedText.substr(0, kExtendedText.size() - 1)) +
                           R"(,"flag":false,"pi":0.25,"none":null,"n":1})";
  std::string changed = base;
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"0123456789ABCDEF", "FEDCBA9876543210"},
                                                        {"-5", "-6"},
                                                        {"2024-01-31", "2025-02-28"},
                                                        {"/+8A", "AAAA"},
                                                        {"1.50", "2.5"},
                                                        {"false", "true"},
                                                        {"0.25", "0.5"},
                                                        {"\"n\":1", "\"n\":2"}}) {
    changed = ReplaceAll(changed, from, to);
  }
  // Both trees go through bytes first, so Assign and Clone work on nodes made by the BSON reader
  // rather than by the text parser.
  const auto target = Decode(Encode(*Parse(base)));
  const auto source = Decode(Encode(*Parse(changed)));
  // Guards the test itself: had the replacements found nothing, both trees would be equal, and an
  // Assign that did nothing would still pass.
  ASSERT_NE(Text(*target), Text(*source));
  target->Assign(*source);
  EXPECT_EQ(Text(*target), Text(*source));
  EXPECT_EQ(Text(*source->Clone()), Text(*source));
}

TEST(BSON, RefusesWrongLengthsAndTerminators) {
  // A document takes at least 5 bytes, so 04 is too short; in the third entry the first zero ends
  // the document after 5 of its 6 bytes. The length of a string counts its zero, so 0 is refused,
  // and with length 1 the one byte must be that zero, not 41. The code with scope claims 0F = 15
  // bytes, but its parts take 4 + 5 + 5 = 14. Kind 0E is refused although its lengths add up.
  const std::pair<const char*, const char*> cases[] = {
      {"04000000 00", "Invalid Object"},
      {"05000000 01", "Invalid Object"},
      {"06000000 00 00", "Invalid Object"},
      {"FFFFFF7F 00", "Invalid Object"},
      {"0D000000 04 6100 06000000 00 00", "Invalid Array"},
      {"0D000000 02 6100 FFFFFF7F 00 00", "Invalid value"},
      {"0D000000 02 6100 00000000 00 00", "Invalid value"},
      {"0D000000 02 6100 01000000 41 00", "Invalid value"},
      {"0D000000 05 6100 FFFFFFFF 00 00", "Invalid Binary"},
      {"0B000000 10 6100 010000 00", "Invalid Integer"},
      {"17000000 0F 6100 0F000000 0100000000 0500000000 00 00", "Invalid JavaScript"},
      {"0D000000 0E 6100 01000000 00 00", "Invalid Object"},
      {"09000000 08 6100 02 00", "Invalid Boolean"},
      {"09000000 08 6100 FF 00", "Invalid Boolean"}};
  for (const auto& entry : cases)
    EXPECT_RAISES(Decode(Hex(entry.first)), JSONException, entry.second) << entry.first;
  EXPECT_RAISES(Decode(Hex("08000000 20 6100 00")), Exception,
                "Internal error in TJSONBinaryReader.ReadTag.\r\nInvalid Tag: 32");
  // Well-formed neighbours of the refused documents must pass. The array element here is named x
  // instead of 0; that is accepted, and the name does not come back in the text.
  EXPECT_EQ(Text(*Decode(Hex("11000000 04 6100 09000000 08 7800 00 00 00"))), R"({"a":[false]})");
  EXPECT_EQ(Text(*Decode(Hex("09000000 08 6100 01 00"))), R"({"a":true})");
  // Python refuses the same boolean.
  EXPECT_THAT(RunBSON("try:\n  decode(sys.stdin.buffer.read())\nexcept Exception as e:\n  print(e)",
                      AsText(Hex("09000000 08 6100 02 00"))),
              testing::HasSubstr("boolean"));
}

// A string, a name, code and the collection of a DB pointer are UTF-8; a name ends at its zero.
TEST(BSON, RefusesTextThatIsNotUtf8AndAnOldBinaryOfAWrongLength) {
  constexpr char kNotUtf8[] = "A BSON string or name is not valid UTF-8";
  // The last four entries are binaries of subtype 02, which repeat their length inside. An outer
  // length of 6 leaves 6 - 4 = 2 bytes of data, so inner lengths of 3, 1 and -1 are refused, and
  // an outer length of 2 has no room for the inner four bytes at all.
  const std::pair<const char*, const char*> cases[] = {
      {"0E000000 02 6100 02000000 E9 00 00", kNotUtf8},                      // a lone lead byte
      {"0E000000 02 6100 02000000 80 00 00", kNotUtf8},                      // a lone continuation
      {"0F000000 02 6100 03000000 C0AF 00 00", kNotUtf8},                    // an overlong form
      {"10000000 02 6100 04000000 EDA080 00 00", kNotUtf8},                  // a surrogate
      {"11000000 02 6100 05000000 F4908080 00 00", kNotUtf8},                // beyond U+10FFFF
      {"0F000000 02 6100 03000000 E282 00 00", kNotUtf8},                    // cut short
      {"0E000000 0D 6100 02000000 E9 00 00", kNotUtf8},                      // code
      {"17000000 0F 6100 0F000000 02000000 E900 05000000 00 00", kNotUtf8},  // code with scope
      {"1A000000 0C 6100 02000000 E900 0123456789ABCDEF01234567 00", kNotUtf8},  // DB pointer
      {"08000000 0A E9 00 00", kNotUtf8},                                        // a name
      {"0B000000 0B 6100 E9 00 00 00", kNotUtf8},                                // a pattern
      {"0B000000 0B 6100 00 E9 00 00", kNotUtf8},                                // options
      {"13000000 05 7800 06000000 02 03000000 FFFF 00", "Invalid Binary"},  // inner length long
      {"13000000 05 7800 06000000 02 01000000 FFFF 00", "Invalid Binary"},  // short
      {"13000000 05 7800 06000000 02 FFFFFFFF FFFF 00", "Invalid Binary"},  // negative
      {"0F000000 05 7800 02000000 02 FFFF 00", "Invalid Binary"}};          // none
  std::string inputs;
  for (const auto& entry : cases) {
    for (const bool wide : {false, true})
      EXPECT_RAISES(Decode(Hex(entry.first), wide), JSONException, entry.second) << entry.first;
    // Python gets one document per line and prints something just for a document that it accepts,
    // hence the empty output expected below.
    inputs += ReplaceAll(entry.first, " ", "") + '\n';
  }
  // Python refuses each of them too.
  EXPECT_EQ(RunBSON("for h in sys.stdin:\n"
                    "  try:\n"
                    "    decode(bytes.fromhex(h.strip()))\n"
                    "    print('taken', h.strip())\n"
                    "  except Exception:\n"
                    "    pass",
                    inputs),
            "");
}

TEST(BSON, RefusesEveryPrefixEvenWithAMatchingLength) {
  const TBytes whole = Encode(*Parse(kExtendedText));
  // Starts at 1 because an empty stream is no error: it gives no tree, as the end of
  // ReadsOneDocumentAfterAnother shows.
  for (size_t size = 1; size < whole.size(); ++size) {
    TBytes prefix = ToBytes(TByteView(whole).first(size));
    EXPECT_THROW(Decode(prefix), JSONException) << size;
    // Below four bytes there is no whole length field to overwrite.
    if (size < sizeof(int32_t)) continue;
    // The length now agrees with the bytes present, so the refusal has to come from the contents.
    // At size 5, for example, the byte after the length is the kind of the first member, not the
    // zero that would end an empty document.
    StoreLE<int32_t>(prefix.data(), static_cast<int32_t>(size));
    EXPECT_THROW(Decode(prefix), JSONException) << size;
  }
}

TEST(BSON, NestingIsLimited) {
  const TBytes deepest = Encode(*Parse(NestedArrays(kMaxJSONDepth)));
  EXPECT_TRUE(Decode(deepest));
  // Adds one level by hand: a length still at 0, kind 03 and the name "a", then the document just
  // accepted and a closing zero.
  TBytes deeper = Hex("00000000 03 6100");
  Append(deeper, deepest);
  deeper.push_back(0);
  // The length goes in last because it counts itself and everything after it, the closing zero
  // included.
  StoreLE<int32_t>(deeper.data(), static_cast<int32_t>(deeper.size()));
  EXPECT_RAISES(Decode(deeper), JSONException, "1000 levels");
}

// A memory stream is read straight into the tree, any other through the reader: the same nodes,
// sizes, owners and places, whichever kinds the document holds.
TEST(BSON, BytesInMemoryGiveTheTreeOfTheSameBytesInPieces) {
  const std::string plain =
      R"({"a":[1,-2147483649,2.5,"",{},[],true,false,null,"caf\u00e9 \ud83d\ude00"],)"
      R"("":{"x\"y":{"z":[[9223372036854775807]]}},"b":-0.0,"c":"text"})";
  // An empty binary, whose bytes have no address.
  constexpr std::string_view kEmptyBinary = R"({"e":{"$binary":"","$type":"0"}})";
  for (const std::string_view text : {std::string_view(plain), kExtendedText, kEmptyBinary}) {
    const TBytes bytes = Encode(*Parse(text));
    TMemoryStream memory(bytes);
    TTrickleStream pieces(AsText(bytes), 3);
    // Both readings get the same address, so a difference between the descriptions cannot come
    // from the owner passed in.
    int owner = 0;
    const auto from_memory = TJSONDeserializer().FromBinaryStream(memory, &owner);
    const auto from_pieces = TJSONDeserializer().FromBinaryStream(pieces, &owner);
    ASSERT_TRUE(from_memory && from_pieces) << text;
    EXPECT_EQ(Text(*from_memory), Text(*from_pieces)) << text;
    // Equal text would not reveal a wrong place or size, so the nodes are compared too, each tree
    // being described with the stream that it was read from.
    EXPECT_EQ(DescribeFrom(*from_memory, memory), DescribeFrom(*from_pieces, pieces)) << text;
    EXPECT_EQ(memory.Position(), static_cast<int64_t>(bytes.size()));
  }
}

// Names of every length about the eight bytes that a name in memory is first looked for in, ASCII
// or not, well formed or not, of members and of elements (which need not be indexes), before a
// value and at the end of their document: read in memory as they are in pieces.
TEST(BSON, NamesInMemoryGiveWhatTheyGiveInPieces) {
  constexpr char kNotUtf8[] = "A BSON string or name is not valid UTF-8";
  // Eight bytes hold a seven-byte name and its zero; an eight-byte name has its zero just outside
  // them, and longer names run over. In abcdefg followed by C3A9 the character itself is split, C3
  // being the eighth byte and A9 the ninth.
  const std::string well_formed[] = {"",
                                     "0",
                                     "1234567",
                                     "12345678",
                                     "123456789",
                                     "0123456789abcdef",
                                     "\xC3\xA9",
                                     "abcde\xC3\xA9",
                                     "abcdef\xC3\xA9",
                                     "abcdefg\xC3\xA9",
                                     "\x7F"};
  const std::string ill_formed[] = {"\xE9", "abcdef\xE9", "abcdefg\xE9", "abcdefgh\xE9", "ab\xC3"};
  std::vector<std::pair<std::string, const char*>> names;
  for (const std::string& name : well_formed) names.emplace_back(name, nullptr);
  for (const std::string& name : ill_formed) names.emplace_back(name, kNotUtf8);
  for (const auto& [name, error] : names) {
    for (const uint8_t kind : {btObject, btArray}) {
      for (const bool at_end : {false, true}) {
        // {"x": {name: 1.5}} or {"x": [1.5]} under that name, or null in its place, which has no
        // bytes, so that the name ends just before its document does.
        TBytes inner(4, 0);
        inner.push_back(at_end ? btNull : btDouble);
        Append(inner, AsBytes(name));
        inner.push_back(0);
        // The bits of 1.5 are passed as an integer, so AppendLE fixes their byte order whatever
        // the host uses.
        if (!at_end) AppendLE<int64_t>(inner, std::bit_cast<int64_t>(1.5));
        inner.push_back(0);
        // The length is known once the contents are in place. With the name "0" it is 4 + 1 + 2 +
        // 8 + 1 = 16 before a double and 4 + 1 + 2 + 1 = 8 with null.
        StoreLE<int32_t>(inner.data(), static_cast<int32_t>(inner.size()));
        TBytes bytes = Hex("00000000");
        bytes.insert(bytes.end(), {kind, 'x', 0});
        Append(bytes, inner);
        bytes.push_back(0);
        StoreLE<int32_t>(bytes.data(), static_cast<int32_t>(bytes.size()));

        TMemoryStream memory(bytes);
        TTrickleStream pieces(AsText(bytes), 3);
        const std::string read = Described(memory);
        EXPECT_EQ(read, Described(pieces)) << testing::PrintToString(bytes);
        // Agreement alone would also hold if both paths accepted an ill-formed name or both
        // refused a good one, so the outcome is checked against the table as well.
        EXPECT_EQ(read.starts_with("refused: "), error != nullptr) << read;
        if (error) {
          EXPECT_THAT(read, testing::HasSubstr(error));
        }
      }
    }
  }
}

// A document with a few bytes changed, put in or taken out, read both ways: the same tree, places
// and sizes, or the same refusal.
TEST(BSON, ChangedBytesInMemoryGiveWhatTheyGiveInPieces) {
  const TBytes seeds[] = {
      Encode(*Parse(R"({"a":[1,-2147483649,2.5,{"b":"x\u00e9"},[],{}],"c":true,"d":null})")),
      Encode(*Parse(R"([[["deep"]],"",0.5,{"":{"":false}}])"))};
  // Bytes that mean something to the reader, so that changes reach deeper than random ones would:
  // 00 ends names and documents, 01 to 05, 08, 0A, 10 and 12 are kinds of value, 7F and FF can
  // make a length huge or negative, and 80, C3 and E9 are pieces of UTF-8 characters.
  constexpr uint8_t kBytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x0A,
                                0x10, 0x12, 0x7F, 0x80, 0xC3, 0xE9, 0xFF, 'a'};
  const TRandomSeed seed;
  std::mt19937 random(seed.Value());
  for (int i = 0; i < 20'000; ++i) {
    TBytes bytes = seeds[random() % std::size(seeds)];
    for (int change = 1 + static_cast<int>(random() % 3); change > 0; --change) {
      // `at` may equal the size. An insertion then appends, while the other two changes do
      // nothing, so a document can also stay intact, and both paths must then build the same tree.
      const size_t at = random() % (bytes.size() + 1);
      const uint8_t byte = kBytes[random() % std::size(kBytes)];
      const uint32_t kind = random() % 3;
      if (kind == 0) {
        bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), byte);
      } else if (at < bytes.size() && kind == 1) {
        bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
      } else if (at < bytes.size()) {
        bytes[at] = byte;
      }
    }
    TMemoryStream memory(bytes);
    TTrickleStream pieces(AsText(bytes), 5);
    ASSERT_EQ(Described(memory), Described(pieces)) << testing::PrintToString(bytes);
  }
}

// Bytes after a document are not refused: they are the next document of the stream.
TEST(BSON, ReadsOneDocumentAfterAnother) {
  const TBytes bytes = Hex("05000000 00 08000000 0A 6100 00");
  TMemoryStream memory(bytes);
  TTrickleStream pieces(AsText(bytes), 3);
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &pieces}) {
    // One deserializer reads both documents of a stream. The first takes 5 bytes and the second 8,
    // hence the positions 5 and 13.
    TJSONDeserializer deserializer;
    EXPECT_EQ(Text(*deserializer.FromBinaryStream(*stream)), "{}");
    EXPECT_EQ(stream->Position(), 5);
    EXPECT_EQ(Text(*deserializer.FromBinaryStream(*stream)), R"({"a":null})");
    EXPECT_EQ(stream->Position(), 13);
    // At the end of the stream the result is null rather than an error, so a caller can read until
    // no tree comes back.
    EXPECT_FALSE(deserializer.FromBinaryStream(*stream));
  }
}

TEST(Decimal128, EncodesAsPythonDoes) {
  const std::string zeros(50, '0');
  const std::string nines(34, '9');
  // The right-hand forms follow from 34 digits and exponents from -6176 to 6111. 1E6112 is above
  // that, so a zero moves into the digits: 10 at exponent 6111, shown as 1.0E6112. 10E-6177 drops
  // a zero instead and becomes 1E-6176. For a zero value the exponent is simply clamped. 1 with 50
  // zeros keeps 34 digits and the exponent 17, since 33 + 17 = 50.
  const std::pair<std::string, std::string> cases[] = {
      {"15E2", "1.5E3"},
      {"+0123", "123"},
      {".001", "0.001"},
      {"1e-7", "1E-7"},
      {"-0.5", "-0.5"},
      {"-0", "-0"},
      {"0.000001", "0.000001"},
      {"0E99999", "0E6111"},
      {"0E-99999", "0E-6176"},
      {"1E6112", "1.0E6112"},
      {"10E-6177", "1E-6176"},
      {nines, nines},
      {"-inf", "-Infinity"},
      {"nan", "NaN"},
      {"0." + zeros + "12", "1.2E-51"},
      {"1" + zeros, "1." + zeros.substr(17) + "E50"}};
  std::string texts;
  std::string encodings;
  for (const auto& [text, canonical] : cases) {
    const TBinaryDecimal128 value = StringToDecimal128(text).value();
    EXPECT_EQ(Decimal128ToString(value), canonical);
    texts += text + '\n';
    encodings += IntToHex(value.High, 16) + IntToHex(value.Low, 16) + '\n';
  }
  // Python's `bid` starts with the low byte; [::-1] turns it round, so that its hex lines up with
  // High followed by Low, 16 digits each.
  EXPECT_EQ(
      RunBSON("for t in sys.stdin: print(Decimal128(t.strip()).bid[::-1].hex().upper())", texts),
      encodings);

  // The numbers at the end are refused because fitting them would change the value: 1 can take on
  // 33 zeros, which reaches 1E6144 but not 1E6145; 1E-6177 has no trailing zero to drop; and 35
  // nines would have to be rounded.
  for (const std::string& text : std::vector<std::string>{"", ".", "1..2", "1x", "1e", "infx",
                                                          "1E6145", "1E-6177", nines + "9"}) {
    EXPECT_FALSE(StringToDecimal128(text)) << text;
  }
  // High selects the form for significands of 2^113 and above, which exceed 34 digits, so the
  // value is zero although Low is 1. The exponent sits two bits lower in this form: (High >> 47) &
  // 0x3FFF is 0x1820 = 6176, and less the bias of 6176 that is 0, hence a plain "0".
  EXPECT_EQ(Decimal128ToString({.Low = 1, .High = 0x6C10'0000'0000'0000}), "0");
}

}  // namespace
}  // namespace xelvantis::test
