/*
 * Writes down everything a caller's walk over a JSON text gets from the text reader as one string,
 * and compares that string with an expected one. The walk calls BeginRead once, then ReadTag in a
 * loop, each time followed by the read calls that fit the tag, until the end or an error. The
 * first table's documents are each walked four ways, in memory and in pieces, with and without
 * stepping back, and all four must give the same trace. The second table replaces some of the
 * reads with SkipValue and checks where the reader stands afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"
#include "security/web/json/text_reader.h"
#include "security/web/json/text_source.h"

namespace xelvantis::test {
namespace {

// How the trace reads the text: each step once; each step, stepped back and taken again; or each
// value after a colon or inside the outermost array skipped.
enum class TWalk { kOnce, kAgain, kSkip };

// Every step of a caller's walk over `text` with the reader's answers: each tag with the place
// where its search began, what the read of that tag gives, and where the reader stands after it,
// up to the end or to the error that stops it. The colon and comma after a string or a value are
// asked for with ReadColon and ReadComma, which leave any other token unread.
std::string WalkTrace(std::string_view text, bool in_pieces, TWalk walk) {
  // The reader works on borrowed text or on the stream held inside `source`, so `source` must live
  // as long as `reader` is used.
  TTextSource source(text, in_pieces);
  TJSONTextReader& reader = source.Reader;
  std::string trace;
  // Runs `step`, which reads one lexeme, again after stepping back over it where the walk asks.
  const auto twice = [&](auto step) {
    auto result = step();
    // Back is also called after a ReadColon or ReadComma that returned false. The equal traces
    // thus demand that stepping back over a refused token changes nothing either. The second
    // result is the one kept, so a wrong second read shows up in the trace.
    if (walk == TWalk::kAgain) {
      reader.Back();
      result = step();
    }
    return result;
  };
  const auto place = [&] { trace += Format("@%d ", reader.CurrentPosition()); };
  const auto colon_and_comma = [&] {
    // Separators taken here appear as a bare ":" or "," without a place. One that comes through
    // ReadTag instead appears as a tag with its own places, so the trace tells the two apart.
    if (twice([&] { return reader.ReadColon(); })) trace += ":";
    if (twice([&] { return reader.ReadComma(); })) trace += ",";
  };
  try {
    reader.BeginRead();
    int depth = 0;
    bool skip_next = false;
    for (;;) {
      const TCRJSONTag tag = reader.ReadTag();
      // jtNone alone does not mean the end: the reader also gives it for text it forms no token
      // of, such as AND or a comment. `["open` gives "0<1>@6" for the unclosed string, and only
      // the next ReadTag ends the loop.
      if (tag == jtNone && reader.AtEnd()) break;
      trace += Format("%d<%d>", static_cast<int>(tag), reader.TagPosition());
      if (walk == TWalk::kSkip && skip_next && tag != jtComma && tag != jtColon &&
          tag != jtArrayEnd && tag != jtObjectEnd) {
        // ReadTag has already taken the start of the value, and SkipValue goes on from there to
        // its end. `depth` counts the containers around the value, not the value itself; it stays
        // right afterwards because the skip consumes the closing bracket too. The "~" is added
        // only after the skip succeeds, so a refused one leaves just the tag and the error.
        reader.SkipValue(static_cast<size_t>(depth));
        trace += "~";
        place();
        skip_next = false;
        // Going on from here bypasses colon_and_comma, so the separator after a skipped value
        // arrives as a tag of its own.
        continue;
      }
      switch (tag) {
        case jtString:
          trace += " " + twice([&] { return reader.ReadString(); });
          place();
          colon_and_comma();
          // The colon or comma after this string is already taken, so no tag will announce the
          // next value. In kElements the word e5 is read, its comma goes with it, and TRUE is then
          // skipped because of this line.
          skip_next = depth == 1;
          continue;
        case jtNumber: {
          // The reader ends up past the blanks that follow a number, but not past those after a
          // string: in kElements "x" ends at 6 with a blank still ahead, while -12.5e+3 ends at 17
          // and gives @18.
          const TJSONNumberText number = reader.ReadNumber();
          trace += Format(" %s:%d", number.Text.c_str(), static_cast<int>(number.Kind));
          break;
        }
        case jtBoolean: trace += twice([&] { return reader.ReadBoolean(); }) ? " T" : " F"; break;
        case jtArray: skip_next = ++depth == 1; break;
        case jtObject: ++depth; break;
        case jtArrayEnd:
        case jtObjectEnd: --depth; break;
        // This holds in an object too, where the next token is a name. In kMembers the value 1 is
        // skipped, its comma comes as a tag, and so the name "b" is skipped as if it were a value,
        // after which its array is read.
        case jtComma: skip_next = depth == 1; break;
        // An extended form comes as one tag that covers its opening brace and name, and its reads
        // take the closing brace, so `depth` stays as it is. `{"$oid":...}` starting at 1 ends at
        // 36, just past its brace.
        case jtObjectId:
          reader.ReadColon();
          trace += " " + ToHex(reader.ReadObjectId());
          break;
        case jtInt64:
          reader.ReadColon();
          trace += Format(" %d", reader.ReadInt64());
          break;
        case jtMinKey:
        case jtMaxKey:
          reader.ReadColon();
          reader.ReadMinMaxKey();
          break;
        case jtDecimal128:
          reader.ReadColon();
          trace += " " + reader.ReadDecimal128().Text;
          break;
        case jtTimestamp: {
          reader.ReadColon();
          // The time needs a statement of its own: the comma must be read between the two numbers,
          // and C++ leaves the order of evaluating a call's arguments open. An increment of
          // 4294967295 shows as -1, since it is read into 32 signed bits.
          const int32_t time = reader.ReadTimestampTime();
          reader.ReadComma();
          trace += Format(" %d/%d", time, reader.ReadTimestampIncrement());
          break;
        }
        case jtBinary: {
          reader.ReadColon();
          const TJSONBinaryData binary = reader.ReadBinary();
          trace += Format(" %d/%d", static_cast<int>(binary.Bytes.size()), binary.Subtype);
          break;
        }
        case jtRegex:
          reader.ReadColon();
          trace += " " + reader.ReadAnsiString(/*as_name=*/true, /*unescape=*/true);
          reader.ReadComma();
          reader.ReadRegexOptionsName();
          trace += "/" + reader.ReadAnsiString(/*as_name=*/true, /*unescape=*/true);
          reader.ReadRegexEnd();
          break;
        case jtJavaCode: {
          // Unlike the other forms, this one has no ReadColon before it: ReadJavaScript goes from
          // the name to past the closing brace by itself.
          const TJSONCodeText code = reader.ReadJavaScript();
          trace += " " + code.Code + (code.HasScope ? "+" : "");
          break;
        }
        // $undefined lands here with only its name read, so its colon, its true and its closing
        // brace follow as ordinary tokens: "17<50>@63 :8<64> T@68 2<68>@69".
        default: break;
      }
      place();
      // After a separator nothing more is asked for, so each surplus comma gets its own tag:
      // `[1,,2,,,]` gives "10<6>@7 10<7>@8". After an opening bracket it is asked for, which is
      // why the comma in `[,1` shows as a bare ",".
      if (tag != jtComma && tag != jtColon) colon_and_comma();
    }
  } catch (const Exception& error) {
    trace += "! " + error.Message();
  }
  return trace;
}

// Two documents that both walks take: an object of each kind of value, and an array of numbers
// and words spaced and joined in each way.
constexpr std::string_view kMembers = R"({"a":1,"b":[true,false,null],"c":{}})";
// The blank decides how digits and letters join: 1e5 is one number, while 1 e5 is the number 1 and
// then the word e5 as a string.
constexpr std::string_view kElements = " [ \"x\" , -12.5e+3 ,1e5, 1 e5 ,TRUE, False ,NULL ] ";

// Documents that take every path of a token: each row is the trace of a walk that reads each step
// once, in memory; the same text in pieces gives it too, and so does a walk that steps back over
// each single lexeme it reads and takes it again.
TEST(JSONReader, GivesEachTokenItsTagTextAndPlaces) {
  // In "7<5> 1:13@6" the tag is 7, its search began at offset 5, the text is 1, its kind is 13,
  // and the reader then stands at 6. The kind is 14 for 123456789012345, and 22 for numbers with a
  // fraction or exponent or too large for 64 bits.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {kMembers,
       "1<0>@1 6<1> a@4 :7<5> 1:13@6 ,6<7> b@10 :4<11>@12 8<12> T@16 ,8<17> F@22 ,9<23>@27 "
       "5<27>@28 ,6<29> c@32 :1<33>@34 2<34>@35 2<35>@36 "},
      {kElements,
       "4<0>@2 6<2> x@6 ,7<8> -12.5e+3:22@18 ,7<19> 1e5:22@22 ,7<23> 1:13@26 6<26> e5@28 ,8<30> "
       "T@34 ,8<35> F@41 ,9<43>@47 5<47>@49 "},
      {R"(["a\"b\\","c\/d\n\u00e9\ud83d\ude00","\q",""])",
       "4<0>@1 6<1> a\"b\\@9 ,6<10> c/d\n\xC3\xA9\xF0\x9F\x98\x80@36 ,6<37> \\q@41 ,6<42> @44 "
       "5<44>@45 "},
      {"[word, w0rd_$x, caf\xC3\xA9, trueish, nul]",
       "4<0>@1 6<1> word@5 ,6<6> w0rd_$x@14 ,6<15> caf\xC3\xA9@21 ,6<22> trueish@30 ,6<31> nul@35 "
       "5<35>@36 "},
      {"[1,,2,,,]", "4<0>@1 7<1> 1:13@2 ,10<3>@4 7<4> 2:13@5 ,10<6>@7 10<7>@8 5<8>@9 "},
      {"[,1 2 3,]", "4<0>@1 ,7<2> 1:13@4 7<4> 2:13@6 7<6> 3:13@7 ,5<8>@9 "},
      {R"({"a":1 "b":2,,"c":3,})",
       "1<0>@1 6<1> a@4 :7<5> 1:13@7 6<7> b@10 :7<11> 2:13@12 ,10<13>@14 6<14> c@17 :7<18> 3:13@19 "
       ",2<20>@21 "},
      {R"({a:1,b:"x"})", "1<0>@1 6<1> a@2 :7<3> 1:13@4 ,6<5> b@6 :6<7> x@10 2<10>@11 "},
      {"[1e, 2]", "4<0>@1 7<1>! Invalid Number"},
      {"[-]", "4<0>@1 7<1>! Invalid Number"},
      {"[01]", "4<0>@1 7<1>! Invalid Number: a leading zero at offset 1"},
      {"[1.5x]", "4<0>@1 7<1>! Invalid Number"},
      {"[\"open", "4<0>@1 0<1>@6 "},
      {"['single']", "4<0>@1 0<1>@9 5<9>@10 "},
      {"[1, // comment\n 2]", "4<0>@1 7<1> 1:13@2 ,0<3>@14 7<14> 2:13@17 5<17>@18 "},
      {"[1 /* block */ ,2]", "4<0>@1 7<1> 1:13@3 0<3>@14 ,7<16> 2:13@17 5<17>@18 "},
      {"[AND]", "4<0>@1 0<1>@4 5<4>@5 "},
      {"[1 \x01]", "4<0>@1 7<1> 1:13@3 ! Parser: The unknown symbol $01  '\x1'"},
      {"[\"\x01\"]", "4<0>@1 ! A string holds the control character $01 unescaped at offset 2"},
      {"[\"\xC3\"]", "4<0>@1 ! Invalid UTF-8 at offset 2"},
      {"[ab\xFF]", "4<0>@1 ! Invalid UTF-8 at offset 3"},
      {"[true$,falsE_,NULL\xC3\xA9,fAlSe,nUlL]",
       "4<0>@1 6<1> true$@6 ,6<7> falsE_@13 ,6<14> NULL\xC3\xA9@20 ,8<21> F@26 ,9<27>@31 "
       "5<31>@32 "},
      {"[true\"x\"]", "4<0>@1 8<1> T@5 6<5> x@8 5<8>@9 "},
      {"{\"k\" : \"v\" , \"n\" : null}",
       "1<0>@1 6<1> k@4 :6<6> v@10 ,6<12> n@16 :9<18>@23 2<23>@24 "},
      {"\xEF\xBB\xBF[1]", "4<3>@4 7<4> 1:13@5 5<5>@6 "},
      {R"([{"$oid":"0123456789abcdef01234567"},{"$numberLong":"-42"}])",
       "4<0>@1 12<1> 0123456789ABCDEF01234567@36 ,14<37> -42@58 5<58>@59 "},
      {R"([{"$minkey":1},{"$MaxKey":1},{"$numberDecimal":"1.5E+3"}])",
       "4<0>@1 24<1>@14 ,25<15>@28 ,27<29> 1.5E+3@56 5<56>@57 "},
      {R"([{"$timestamp":{"t":5,"i":4294967295}},{"$binary":"AQID","$type":"2"}])",
       "4<0>@1 20<1> 5/-1@38 ,21<39> 3/2@69 5<69>@70 "},
      {R"x([{"$regex":"a\\d","$options":"i"},{"$code":"f()"},{"$undefined":true}])x",
       "4<0>@1 19<1> a\\d/i@33 ,16<34> f()@49 ,17<50>@63 :8<64> T@68 2<68>@69 5<69>@70 "},
      {R"([{"$foo":1},{"$oid":12}])",
       "4<0>@1 1<1>@2 6<2> $foo@8 :7<9> 1:13@10 2<10>@11 ,12<12>! Invalid ObjectId"},
      {R"([{"$numberLong":"x"}])", "4<0>@1 14<1>! Invalid Int64"},
      {"{\"a\":[1,{\"b\":[]}],\"c\":\"]\",\"d\":-1.5e3,\"e\":tru}",
       "1<0>@1 6<1> a@4 :4<5>@6 7<6> 1:13@7 ,1<8>@9 6<9> b@12 :4<13>@14 5<14>@15 2<15>@16 5<16>@17 "
       ",6<18> c@21 :6<22> ]@25 ,6<26> d@29 :7<30> -1.5e3:22@36 ,6<37> e@40 :6<41> tru@44 "
       "2<44>@45 "},
      {"[[1,2],{\"a\":[3]},\"s\",4.5,true,null,{\"$oid\":\"0123456789abcdef01234567\"}]",
       "4<0>@1 4<1>@2 7<2> 1:13@3 ,7<4> 2:13@5 5<5>@6 ,1<7>@8 6<8> a@11 :4<12>@13 7<13> 3:13@14 "
       "5<14>@15 2<15>@16 ,6<17> s@20 ,7<21> 4.5:22@24 ,8<25> T@29 ,9<30>@34 ,12<35> "
       "0123456789ABCDEF01234567@70 5<70>@71 "},
      {"[[1,2}]", "4<0>@1 4<1>@2 7<2> 1:13@3 ,7<4> 2:13@5 2<5>@6 5<6>@7 "},
      {"[1, 2", "4<0>@1 7<1> 1:13@2 ,7<3> 2:13@5 "},
      {"[1234567,12345678,-123456789012345678,12345678901234567890,1234567890,-0.1234567890123e+"
       "12345678]",
       "4<0>@1 7<1> 1234567:13@8 ,7<9> 12345678:13@17 ,7<18> -123456789012345678:14@37 ,7<38> "
       "12345678901234567890:22@58 ,7<59> 1234567890:13@69 ,7<70> -0.1234567890123e+12345678:22@96 "
       "5<96>@97 "},
      {"[12345678,1234567*]", "4<0>@1 7<1> 12345678:13@9 ,7<10>! Invalid Number"},
      {"[123456789012345,6]", "4<0>@1 7<1> 123456789012345:14@16 ,7<17> 6:13@18 5<18>@19 "},
      {"[-0000000000001]", "4<0>@1 7<1>! Invalid Number: a leading zero at offset 2"},
      {"[\"0123456789abcd\\\"ef0123456789abcdef\xC3\xA9x\\\\\",\"0123456789abcde\xE6\x97\xA5"
       "0123456789\xF0\x9F\x98\x80\"]",
       "4<0>@1 6<1> 0123456789abcd\"ef0123456789abcdef\xC3\xA9x\\@42 ,6<43> "
       "0123456789abcde\xE6\x97\xA5"
       "0123456789\xF0\x9F\x98\x80@77 5<77>@78 "},
      {"{\"abcdefghijklmn\":1,\"abcdefghijklmno\":2,\"abcdefghijklmnop\":[\"abc\x01"
       "defghijklmnopqrstuvwxyz\"]}",
       "1<0>@1 6<1> abcdefghijklmn@17 :7<18> 1:13@19 ,6<20> abcdefghijklmno@37 :7<38> 2:13@39 "
       ",6<40> "
       "abcdefghijklmnop@58 :4<59>@60 ! A string holds the control character $01 unescaped at "
       "offset "
       "64"},
      {"[\"0123456789abcdef0123456789\xC3(\"]", "4<0>@1 ! Invalid UTF-8 at offset 28"},
      {"[\"0123456789abcdef0123456789\x1F\"]",
       "4<0>@1 ! A string holds the control character $1F unescaped at offset 28"},
      {"[+7,1E+2,0.5e-1,-0,0\t,8\r\n,9]",
       "4<0>@1 7<1> +7:13@3 ,7<4> 1E+2:22@8 ,7<9> 0.5e-1:22@15 ,7<16> -0:13@18 ,7<19> 0:13@21 "
       ",7<22> "
       "8:13@25 ,7<26> 9:13@27 5<27>@28 "},
      {"[5.]", "4<0>@1 7<1>! Invalid Number"},
      {"[1.5.3]", "4<0>@1 7<1>! Invalid Number"},
      {"[2e5e]", "4<0>@1 7<1>! Invalid Number"},
      {"[-+1]", "4<0>@1 7<1>! Invalid Number"},
      {"-3.5e2", "7<0> -3.5e2:22@6 "},
      {"12", "7<0> 12:13@2 "},
      {"{\"a\":-12345678901234.5678901234e-12345678}",
       "1<0>@1 6<1> a@4 :7<5> -12345678901234.5678901234e-12345678:22@41 2<41>@42 "},
  };
  for (const auto& [text, trace] : cases) {
    const std::string once = WalkTrace(text, /*in_pieces=*/false, TWalk::kOnce);
    // Only this check uses the written row; the other walks are compared with `once`. A mistaken
    // row therefore fails here alone, while a difference between ways of reading fails below.
    EXPECT_EQ(once, trace) << text;
    EXPECT_EQ(WalkTrace(text, /*in_pieces=*/true, TWalk::kOnce), once) << text;
    EXPECT_EQ(WalkTrace(text, /*in_pieces=*/false, TWalk::kAgain), once) << text;
    EXPECT_EQ(WalkTrace(text, /*in_pieces=*/true, TWalk::kAgain), once) << text;
  }
}

// The same documents with each value inside the outermost container skipped: the skip ends where
// reading the value would, or refuses what reading would.
TEST(JSONReader, SkipsEachValueToWhereItsReadEnds) {
  // ReadTag does not match brackets, but SkipValue does: `[[1,2}]` is walked to its end in the
  // test above and refused here with "Invalid value". Likewise a text that stops inside a skipped
  // array is an error, not a quiet end.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {kMembers,
       "1<0>@1 6<1> a@4 :7<5>~@6 10<6>@7 6<7>~@10 11<10>@11 4<11>@12 8<12> T@16 ,8<17> F@22 "
       ",9<23>@27 5<27>@28 ,6<29> c@32 :1<33>~@35 2<35>@36 "},
      {kElements,
       "4<0>@2 6<2>~@6 10<6>@8 7<8>~@18 10<18>@19 7<19>~@22 10<22>@23 7<23>~@26 6<26> e5@28 "
       ",8<30>~@34 10<34>@35 8<35>~@41 10<41>@43 9<43>~@47 5<47>@49 "},
      {"[[1,2],{\"a\":[3]},\"s\",4.5,true,null,{\"$oid\":\"0123456789abcdef01234567\"}]",
       "4<0>@1 4<1>~@6 10<6>@7 1<7>~@16 10<16>@17 6<17>~@20 10<20>@21 7<21>~@24 10<24>@25 "
       "8<25>~@29 10<29>@30 9<30>~@34 10<34>@35 12<35>~@70 5<70>@71 "},
      {"{\"a\":[1,{\"b\":[]}],\"c\":\"]\",\"d\":-1.5e3,\"e\":tru}",
       "1<0>@1 6<1> a@4 :4<5>~@17 10<17>@18 6<18>~@21 11<21>@22 6<22> ]@25 ,6<26>~@29 11<29>@30 "
       "7<30> -1.5e3:22@36 ,6<37> e@40 :6<41>~@44 2<44>@45 "},
      {"[[1,2}]", "4<0>@1 4<1>! Invalid value"},
      {"[{\"a\":1]", "4<0>@1 1<1>! Invalid value"},
      {"[[1,2", "4<0>@1 4<1>! Unexpected end when reading JSON"},
      {"[1e,2]", "4<0>@1 7<1>! Invalid Number"},
  };
  for (const auto& [text, trace] : cases) {
    EXPECT_EQ(WalkTrace(text, /*in_pieces=*/false, TWalk::kSkip), trace) << text;
    EXPECT_EQ(WalkTrace(text, /*in_pieces=*/true, TWalk::kSkip), trace) << text;
  }
}

}  // namespace
}  // namespace xelvantis::test
