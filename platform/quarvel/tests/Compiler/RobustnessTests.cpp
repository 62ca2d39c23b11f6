// Mutated programs never crash or hang: each compile ends in success or
// in exactly one located line. Deep nesting is refused, not recursed into.
#include "CompilerFixture.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

// Words, numbers and single other characters, with the blanks before them.
std::vector<std::string> Tokens(const std::string& text) {
  // Joined again, the tokens give back the exact text: "a = b.x;" splits into "a", " =", " b.x"
  // and ";". Blanks at the very end form a token of their own.
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // A dot counts as part of a word, so 2.5 and kP.a each stay one token.
    if (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.')) {
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.')) ++i;
    } else if (i < text.size()) {
      // One character at a time, so "<=" becomes two tokens and a mutation can tear an operator
      // apart.
      ++i;
    }
    // Never empty: each pass takes at least one blank or other character, which also makes the
    // loop end.
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

std::string Join(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& token : tokens) text += token;
  return text;
}

// Takes the tokens by value, so each mutation starts from the unchanged program. They must not be
// empty, as the index is drawn modulo their number.
std::string Mutate(std::vector<std::string> tokens, std::mt19937& random) {
  const size_t at = random() % tokens.size();
  switch (random() % 4) {
    case 0: tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at)); break;
    case 1: tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens[at]); break;
    // Both indices can be the same, which leaves the text as it was.
    case 2: std::swap(tokens[at], tokens[random() % tokens.size()]); break;
    // Cuts the program off before the chosen token; at 0 the compiler gets an empty text.
    default: tokens.resize(at); break;
  }
  return Join(tokens);
}

// The line of "ERROR: String 0 Line N: text\n" with a non-empty text and
// nothing after its one line end; 0 for any other log.
int LocatedLine(const std::string& log) {
  const std::string prefix = "ERROR: String 0 Line ";
  // The prefix is looked for at position 0 only, and the first line end must be the last
  // character, so a second line or an empty log gives 0.
  if (log.rfind(prefix, 0) != 0 || log.find('\n') != log.size() - 1) return 0;
  size_t end = prefix.size();
  // Reading digits stops once the value reaches 1000000, so it stays below 10000000 and cannot
  // overflow; any digit left over then fails the test for ": ".
  int line = 0;
  while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end])) && line < 1000000) line = line * 10 + (log[end++] - '0');
  // After the number come two characters of ": " and one line end, so a log of exactly end + 3
  // characters has no message.
  if (end == prefix.size() || log.compare(end, 2, ": ") != 0 || log.size() <= end + 3) return 0;
  return line;
}

class MutationTest : public CompilerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(MutationTest, EndsInSuccessOrOneLocatedLine) {
  const std::string text = ReadCorpusFile(GetParam());
  const std::vector<std::string> tokens = Tokens(text);
  // Catches a corpus file that was not read, and keeps Mutate from dividing by zero.
  ASSERT_GT(tokens.size(), 10u);
  std::mt19937 random(static_cast<unsigned>(text.size()));  // fixed per file
  for (int i = 0; i < 300; ++i) {
    const std::string mutated = Mutate(tokens, random);
    const CompileOutcome outcome = CompileText(KindOfCorpusFile(GetParam()), mutated);
    if (outcome.compiled) {
      // A mutated program may still be valid, and then it must leave no message.
      EXPECT_EQ(outcome.log, "");
      continue;
    }
    const int line = LocatedLine(outcome.log);
    ASSERT_GT(line, 0) << outcome.log << "\n" << mutated;
    // A text with 3 line ends has 4 lines, the last possibly empty, and an error at the end of the
    // text may name that one.
    EXPECT_LE(line, static_cast<int>(std::count(mutated.begin(), mutated.end(), '\n')) + 1) << outcome.log;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, MutationTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });

// One way to nest: open repeated, then middle once, then close repeated. Either side may be empty,
// as in the sum, where 1+1+1 deepens to the left without any bracket.
struct Deep {
  const char* name;
  std::string open, middle, close;
};

TEST_F(CompilerTest, TenThousandLevelsAreTooDeep) {
  const std::vector<Deep> shapes = {
      {"parentheses", "(", "1", ")"},
      {"unary minus", "-", "1", ""},
      {"sum", "", "1", "+1"},
      {"calls", "f(", "1", ")"},
      {"swizzles", "", "vec4(1.0)", ".x.x.x.x"},
      {"conditionals", "true ? 1 : ", "1", ""},
      {"assignments", "i = ", "1", ""},
  };
  for (const Deep& shape : shapes) {
    std::string expression;
    for (int i = 0; i < 10000; ++i) expression += shape.open;
    expression += shape.middle;
    for (int i = 0; i < 10000; ++i) expression += shape.close;
    const CompileOutcome outcome =
        CompileText(QV_FRAME_SHADER, "int f(int x) { return x; }\nvoid main()\n{\n\tint i;\n\tfloat x = float(" + expression + ");\n}\n");
    EXPECT_EQ(outcome.log, "ERROR: String 0 Line 5: nesting too deep\n") << shape.name;
  }
  std::string blocks = "void main()\n";
  for (int i = 0; i < 10000; ++i) blocks += "{";
  for (int i = 0; i < 10000; ++i) blocks += "}";
  EXPECT_EQ(CompileText(QV_FRAME_SHADER, blocks).log, "ERROR: String 0 Line 2: nesting too deep\n");
  std::string ifs = "void main()\n{\n";
  for (int i = 0; i < 10000; ++i) ifs += "if (true) ";
  ifs += ";\n}\n";
  EXPECT_EQ(CompileText(QV_FRAME_SHADER, ifs).log, "ERROR: String 0 Line 3: nesting too deep\n");
}

// Nesting just inside the limit compiles.
TEST_F(CompilerTest, NestingWithinTheLimitCompiles) {
  // With the test above, this places the limit for parentheses between 200 and 10000 levels
  // without fixing its value.
  std::string expression;
  for (int i = 0; i < 200; ++i) expression += "(";
  expression += "1";
  for (int i = 0; i < 200; ++i) expression += ")";
  EXPECT_EQ(CompileText(QV_FRAME_SHADER, "void main()\n{\n\tint x = " + expression + ";\n}\n").log, "");
}

}  // namespace
