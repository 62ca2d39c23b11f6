/*
 * Runs short texts through QvslScanner and compares all that it reports, written as one string,
 * with the expected string in a table. RecordingSink stands in for the parser and turns each
 * callback into a word, so a row fixes the kind, value, position and order of its tokens together.
 * For each row the test calls Init, then Scan, and then Scan again to see that a finished scanner
 * stays silent. A separate test checks the token names, which the sink also uses to write keywords
 * and operators.
 */
#include <gtest/gtest.h>

#include <string>

#include <Orvex/Effects/IParser.h>
#include <Orvex/Effects/QvslScanner.h>
#include <Orvex/Effects/Tokens.h>

namespace Orvex {
namespace Effects {
namespace {

// Writes every call it receives as one word: kind, value, "@line:first-last".
class RecordingSink : public IParser {
 public:
  std::string log;

  void ParseConstantBool(const LocationRange& range, bool value) override {
    Add(std::string("B:") + (value ? "true" : "false"), range);
  }
  // The value is signed, so large unsigned constants arrive negative: 4294967295 is logged as -1.
  // This and the other callbacks with a result return true, so a failed Scan in the table cannot
  // come from the sink refusing a token.
  bool ParseConstantInt(const LocationRange& range, int32_t value) override {
    Add("N:" + std::to_string(value), range);
    return true;
  }
  // The number arrives as written, suffix included, and its end is given by length and not by a
  // terminator.
  bool ParseConstantFloat(const LocationRange& range, const char* text, int length) override {
    Add("F:" + std::string(text, static_cast<size_t>(length)), range);
    return true;
  }
  // Logs the name of the code, not the source text. The word input therefore reads K:Unknown in
  // the table, since GetTokenName has no name for its code.
  bool ParseKeyword(const LocationRange& range, int code) override {
    Add("K:" + std::string(GetTokenName(code)), range);
    return true;
  }
  bool ParseIdentifier(const LocationRange& range, const char* text, int length) override {
    Add("I:" + std::string(text, static_cast<size_t>(length)), range);
    return true;
  }
  bool NewLine() override {
    Append("NL");
    return true;
  }

 private:
  // Every token must lie on one line, and no source is expected because Init is given none. The
  // last column is one past the token, so "ab" at the start of a line is 0-2.
  void Add(const std::string& word, const LocationRange& range) {
    EXPECT_EQ(range.source, nullptr);
    EXPECT_EQ(range.firstLine, range.lastLine);
    Append(word + "@" + std::to_string(range.firstLine) + ":" + std::to_string(range.firstColumn) + "-" +
           std::to_string(range.lastColumn));
  }
  // The space goes between words only, so a scan that reports nothing leaves the log empty.
  void Append(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
};

struct ScanCase {
  const char* name;
  std::string text;
  // Number of lines before the text: with 10, the first line is reported as 11.
  int firstLine;
  bool result;
  const char* expected;
};

// Tokens delivered before an unknown character stay in the log even though Scan then returns
// false. Empty text also gives false, while white space alone gives true. Columns start at 0 on
// the first line and after a line feed inside a block comment, but at 1 after any other line feed.
// Integers too large for 32 bits are held at the largest unsigned value, so 99999999999 gives -1.
// A digit that the base does not allow starts a new number: 08 becomes 0 and 8.
const ScanCase kCases[] = {
    {"Empty", "", 0, false, ""},
    {"OnlyWhiteSpace", " \t\v\f\r", 0, true, ""},
    {"FirstLineColumnsFromZero", "ab cd", 0, true, "I:ab@1:0-2 I:cd@1:3-5"},
    {"LinesFromFirstLine", "a\nb", 10, true, "I:a@11:0-1 NL I:b@12:1-2"},
    {"CarriageReturnIsWhiteSpace", "a\r\nb", 0, true, "I:a@1:0-1 NL I:b@2:1-2"},
    {"LoneCarriageReturn", "a\rb", 0, true, "I:a@1:0-1 I:b@1:2-3"},
    {"NewlineInBlockComment", "x/*\n*/y", 0, true, "I:x@1:0-1 NL I:y@2:2-3"},
    {"SlashStarSlashDoesNotClose", "/*/ x */y", 0, true, "I:y@1:8-9"},
    {"LineCommentWithoutLineFeed", "a // note", 0, true,
     "I:a@1:0-1 K:/@1:2-3 K:/@1:3-4 I:note@1:5-9"},
    {"LineCommentWithLineFeed", "a // note\nb", 0, true, "I:a@1:0-1 NL I:b@2:1-2"},
    {"LineCommentHoldsAnyByte", "// #\xC3\"@\nb", 0, true, "NL I:b@2:1-2"},
    {"UnterminatedBlockComment", "/* open", 0, true, ""},
    {"BlockCommentFinalLineFeedNotCounted", "/* open\n", 0, true, ""},
    {"BlockCommentHoldsAnyByte", "/* #\xC3 */a", 0, true, "I:a@1:8-9"},
    {"UnknownCharacterStops", "class#x", 0, false, "K:class@1:0-5"},
    {"HighByteStops", "a \xC3 b", 0, false, "I:a@1:0-1"},
    {"BackslashStops", "a\\b", 0, false, "I:a@1:0-1"},
    {"KeywordsVersusIdentifiers", "inputx input struct in2 _float inout", 0, true,
     "I:inputx@1:0-6 K:Unknown@1:7-12 K:struct@1:13-19 I:in2@1:20-23 I:_float@1:24-30 K:inout@1:31-36"},
    {"KeywordsOfOneFirstLetter", "s static struct sampler3D samplerCube sampler2Dx i if int ivec3 in inout input", 0, true,
     "I:s@1:0-1 K:static@1:2-8 K:struct@1:9-15 K:sampler3D@1:16-25 K:samplerCube@1:26-37 I:sampler2Dx@1:38-48 "
     "I:i@1:49-50 K:if@1:51-53 K:int@1:54-57 K:ivec3@1:58-63 K:in@1:64-66 K:inout@1:67-72 K:Unknown@1:73-78"},
    {"CaseMatters", "Float sampler2D SAMPLER2D", 0, true, "I:Float@1:0-5 K:sampler2D@1:6-15 I:SAMPLER2D@1:16-25"},
    {"BoolConstants", "true false truex", 0, true, "B:true@1:0-4 B:false@1:5-10 I:truex@1:11-16"},
    {"IntegerBases", "0777 0x1F 0XaB 0 12", 0, true,
     "N:511@1:0-4 N:31@1:5-9 N:171@1:10-14 N:0@1:15-16 N:12@1:17-19"},
    {"OctalStopsAtEightOrNine", "08 019", 0, true, "N:0@1:0-1 N:8@1:1-2 N:1@1:3-5 N:9@1:5-6"},
    {"HexWithoutDigit", "0x", 0, true, "N:0@1:0-1 I:x@1:1-2"},
    {"NoIntegerSuffix", "1u", 0, true, "N:1@1:0-1 I:u@1:1-2"},
    {"ThirtyTwoBitClamp", "4294967295 99999999999 4294967296 2147483648 0xFFFFFFFFF", 0, true,
     "N:-1@1:0-10 N:-1@1:11-22 N:-1@1:23-33 N:-2147483648@1:34-44 N:-1@1:45-56"},
    {"FloatForms", "1.5 1. .5 1e5 1.5e-3 1.e5 0e5 1E+2", 0, true,
     "F:1.5@1:0-3 F:1.@1:4-6 F:.5@1:7-9 F:1e5@1:10-13 F:1.5e-3@1:14-20 F:1.e5@1:21-25 F:0e5@1:26-29 "
     "F:1E+2@1:30-34"},
    {"FloatSuffix", "1f 5.f .5f 1.5f 0f", 0, true,
     "F:1f@1:0-2 F:5.f@1:3-6 F:.5f@1:7-10 F:1.5f@1:11-15 F:0f@1:16-18"},
    {"SuffixAfterExponentIsIdentifier", "1e5f 1.5e-3f", 0, true,
     "F:1e5@1:0-3 I:f@1:3-4 F:1.5e-3@1:5-11 I:f@1:11-12"},
    {"UpperCaseSuffixIsIdentifier", "1.5F", 0, true, "F:1.5@1:0-3 I:F@1:3-4"},
    {"ExponentWithoutDigits", "1.5e 1e 1e+", 0, true,
     "F:1.5@1:0-3 I:e@1:3-4 N:1@1:5-6 I:e@1:6-7 N:1@1:8-9 I:e@1:9-10 K:+@1:10-11"},
    {"LeadingZerosInFloats", "08.5 07e1", 0, true, "F:08.5@1:0-4 F:07e1@1:5-9"},
    {"DotsAndFloats", ".e5 1..2", 0, true, "K:.@1:0-1 I:e5@1:1-3 F:1.@1:4-6 F:.2@1:6-8"},
    {"OperatorsLongestMatch", "a+++b <<= <<< !== -> >>=", 0, true,
     "I:a@1:0-1 K:++@1:1-3 K:+@1:3-4 I:b@1:4-5 K:<<=@1:6-9 K:<<@1:10-12 K:<@1:12-13 K:!=@1:14-16 "
     "K:=@1:16-17 K:-@1:18-19 K:>@1:19-20 K:>>=@1:21-24"},
    {"Punctuation", "[]{}:;(),?~^^||&&|=^=&=%=", 0, true,
     "K:[@1:0-1 K:]@1:1-2 K:{@1:2-3 K:}@1:3-4 K::@1:4-5 K:;@1:5-6 K:(@1:6-7 K:)@1:7-8 K:,@1:8-9 "
     "K:?@1:9-10 K:~@1:10-11 K:^^@1:11-13 K:||@1:13-15 K:&&@1:15-17 K:|=@1:17-19 K:^=@1:19-21 "
     "K:&=@1:21-23 K:%=@1:23-25"},
    {"TokenCutByEndOfText", "1.5e-", 0, true, "F:1.5@1:0-3 I:e@1:3-4 K:-@1:4-5"},
};

// GoogleTest finds this through the namespace of ScanCase, so it must stay in that namespace.
// Failures then show the row's name instead of its raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTest, DeliversTokensInTextOrder) {
  const ScanCase& c = GetParam();
  RecordingSink sink;
  QvslScanner scanner;
  ASSERT_TRUE(scanner.Init(&sink, c.text, c.firstLine));
  EXPECT_EQ(scanner.Scan(), c.result);
  EXPECT_EQ(sink.log, c.expected);
  // Whatever ended the first scan, a second one does nothing.
  const std::string before = sink.log;
  // False is expected even where the first Scan returned true.
  EXPECT_FALSE(scanner.Scan());
  EXPECT_EQ(sink.log, before);
}

// The row names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ScannerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(TokenNameTest, NamesOfTheCodes) {
  EXPECT_STREQ(GetTokenName(kToken_LeftBracket), "[");
  EXPECT_STREQ(GetTokenName(kToken_Identifier), "identifier");
  EXPECT_STREQ(GetTokenName(kToken_BoolConstant), "bool constant");
  EXPECT_STREQ(GetTokenName(kToken_OrAssign), "|=");
  EXPECT_STREQ(GetTokenName(kToken_Reserved), "RESERVED");
  EXPECT_STREQ(GetTokenName(kToken_Struct), "struct");
  // Codes without a name, negative ones included, must still give a text and not null, because
  // RecordingSink builds a string from the result.
  for (int code : {0, 37, 92, -1}) EXPECT_STREQ(GetTokenName(code), "Unknown") << code;
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
