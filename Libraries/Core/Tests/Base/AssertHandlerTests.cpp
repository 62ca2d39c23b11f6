/*
 * Checks the assert handlers: the text dialogue on a pair of streams, the per-site memory of an
 * "ignore always" answer, and the choice of the active handler. Temporary files stand in for the
 * keyboard and the screen, so a dialogue can be compared character by character. The active
 * handler is shared by the whole process, so tests that change it save the previous one and put it
 * back.
 */
#include <gtest/gtest.h>

#include "Support/ReadAll.h"

#include <cstdio>
#include <string>

#include <Orvex/AssertHandlers.h>

using namespace Orvex;

namespace {

// Rewinding is needed because writing leaves the position at the end, where a reader would find no
// input. The caller closes the stream.
FILE* InputOf(const std::string& text) {
  FILE* in = tmpfile();
  fputs(text.c_str(), in);
  rewind(in);
  return in;
}

// Counts its calls and gives a configurable answer, which shows whether a failing site still asks.
class CountingHandler : public IAssertHandler {
 public:
  int calls = 0;
  int answer = kContinue;
  int Assert(const char*, int, const char*, const char*) override {
    ++calls;
    return answer;
  }
};

// Each function holds one assert, so calling it repeatedly hits the same site.
void FailingSite() { ORVEX_ASSERT_MSG(1 + 1 == 3, "arithmetic"); }
void OtherFailingSite() { ORVEX_ASSERT_AT(false, "0", "Fixed.cpp", 42, nullptr); }

}  // namespace

TEST(AssertHandlerStdout, TranscriptForWrongThenAlways) {
  // The first answer is not a valid choice and the second is. Only the prompt is repeated after
  // the wrong one, not the whole report.
  FILE* in = InputOf("x\na\n");
  FILE* out = tmpfile();
  AssertHandler_Stdout handler(in, out);
  EXPECT_EQ(handler.Assert("p != 0", 12, "File.cpp", "bad pointer"), IAssertHandler::kIgnoreAlways);
  EXPECT_EQ(ReadAll(out),
            "\n"
            "=================== ASSERT =====================\n"
            "   Message : bad pointer\n"
            "Expression : p != 0\n"
            "      File : File.cpp\n"
            "      Line : 12\n"
            "------------------------------------------------\n"
            "(I)gnore    (A)lways Ignore    (B)reak\n"
            "Choose [ I | A | B ]: Incorrect input. Try again...\n"
            "Choose [ I | A | B ]: "
            "================================================\n"
            "\n");
  fclose(in);
  fclose(out);
}

TEST(AssertHandlerStdout, AnswersAndEndOfInput) {
  struct Case {
    // Blanks and line ends before an answer are skipped and case does not matter. When the input
    // ends without a valid answer, as with "" and "zz", the result is 0, the same as for ignore.
    const char* input;
    int answer;
  } cases[] = {{"i", 0}, {"I", 0}, {"  \n A", 1}, {"b", 2}, {"B", 2}, {"", 0}, {"zz", 0}};
  for (const Case& c : cases) {
    FILE* in = InputOf(c.input);
    FILE* out = tmpfile();
    AssertHandler_Stdout handler(in, out);
    // With an empty expression and a null message their lines are left out of the report, while
    // the line number is still printed.
    EXPECT_EQ(handler.Assert("", 1, "", nullptr), c.answer) << "input '" << c.input << "'";
    std::string text = ReadAll(out);
    EXPECT_EQ(text.find("Message"), std::string::npos);
    EXPECT_EQ(text.find("Expression"), std::string::npos);
    EXPECT_NE(text.find("      Line : 1\n"), std::string::npos);
    fclose(in);
    fclose(out);
  }
}

TEST(AssertSites, IgnoreAlwaysSilencesOnlyItsOwnSite) {
  CountingHandler handler;
  IAssertHandler* previous = GetActiveAssertHandler();
  SetActiveAssertHandler(&handler);

  FailingSite();
  FailingSite();
  EXPECT_EQ(handler.calls, 2);  // "continue" asks again next time
  handler.answer = IAssertHandler::kIgnoreAlways;
  FailingSite();
  FailingSite();
  EXPECT_EQ(handler.calls, 3);
  OtherFailingSite();
  EXPECT_EQ(handler.calls, 4);

  // The handler lives on this stack frame, so it must not stay active after the test.
  SetActiveAssertHandler(previous);
}

TEST(AssertHandlers, SelectionByBuiltinId) {
  IAssertHandler* previous = GetActiveAssertHandler();
  EXPECT_TRUE(SetActiveAssertHandler(kAssertHandler_Null, nullptr));
  IAssertHandler* null = GetActiveAssertHandler();
  EXPECT_EQ(null, &GetBuiltinNullAssertHandler());
  EXPECT_EQ(null->Assert("x", 1, "f", "m"), IAssertHandler::kContinue);
  // Ids outside the builtin range are refused and the current handler stays active.
  EXPECT_FALSE(SetActiveAssertHandler(4, nullptr));
  EXPECT_FALSE(SetActiveAssertHandler(-1, nullptr));
  EXPECT_EQ(GetActiveAssertHandler(), null);
  EXPECT_TRUE(SetActiveAssertHandler(kAssertHandler_Stdout, nullptr));
  EXPECT_EQ(GetActiveAssertHandler(), &GetBuiltinStdoutAssertHandler());
  SetActiveAssertHandler(previous);
}

TEST(AssertHandlers, StdoutIsActiveAtLoad) {
  // Runs in its own process under ctest, so nothing has changed the handler.
  EXPECT_EQ(GetActiveAssertHandler(), &GetBuiltinStdoutAssertHandler());
}
