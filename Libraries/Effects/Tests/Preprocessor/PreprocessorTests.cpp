/*
 * Runs small effect texts through the preprocessor and compares the exact output text, the console
 * lines and the macros left behind. SubstituteMacros is tested alone first; the other tests go
 * through a fixture whose Run feeds a text in as /effects/top.orfx, with included and imported
 * files coming from an in-memory host. Macros live in the fixture's load, not in the preprocessor
 * object, so they pass from one Run to the next until a test assigns a fresh PreprocessorLoad.
 * Tests that run a table of cases rely on that reset, or on a cleared console, to keep the cases
 * apart.
 */
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/EffectPreprocessor.h>

#include "../Support/ConsoleLines.h"
#include "../Support/MemoryPreprocessorHost.h"

using namespace Orvex::Effects;
using Macros = std::vector<std::pair<std::string, std::string>>;

namespace {

class PreprocessorTest : public ::testing::Test {
 protected:
  // Clears the output but keeps load, so a second call sees the symbols the first one defined. The
  // return value is the preprocessor's own success flag.
  bool Run(const std::string& text) {
    output.clear();
    EffectPreprocessor preprocessor(host);
    return preprocessor.StreamAndProcessFile("/effects/top.orfx", text, output, load, nullptr);
  }
  MemoryPreprocessorHost host;
  PreprocessorLoad load;
  std::string output;
  ConsoleLines console;
};

// Reported for an #else or #endif without an open condition, for a condition still open at the end
// of the text, and for a failure inside an open condition. It carries the path that Run passes in.
const char* const kMismatch = "Effects Manager: Pre-Processor Condition Stack mismatch while reading file '/effects/top.orfx'\n";

// Macros are applied from the last entry to the first, one pass per macro. With {A→B, B→2}, "A B"
// becomes "A 2" and then "B 2"; with {B→2, A→B} it becomes "B B" and then "2 2".
TEST(PreprocessorSubstitution, OnlyWholeNamesAreReplaced) {
  struct Case {
    Macros macros;
    std::string line, expected;
  } cases[] = {
      {{{"N", "4"}}, "int a[N];", "int a[4];"},
      {{{"N", "4"}}, "int NN;", "int NN;"},  // a name that ends a longer identifier stays
      {{{"PI", "3.14"}}, "SPI x PIX PI", "SPI x PIX 3.14"},
      {{{"ORFX_K", "2"}}, "a_ORFX_K+ORFX_K*(ORFX_K)", "a_ORFX_K+2*(2)"},
      {{{"K", "1"}}, "9K K9 .K", "9K K9 .1"},
      {{{"X", ""}}, "float X1; float X;", "float X1; float ;"},
      {{{"A", "B"}, {"B", "2"}}, "A B", "B 2"},  // later macros first: B's value is not rescanned by A
      {{{"B", "2"}, {"A", "B"}}, "A B", "2 2"},  // A's value mentions the earlier B and is expanded again
      {{{"V", "V V"}}, "V", "V V"},              // the search continues behind the inserted value
      {{{"", "x"}, {"K", "1"}}, "K", "1"},       // an empty name is skipped
  };
  for (Case& c : cases) {
    // SubstituteMacros edits its argument in place, so the case's own line is kept for the failure
    // message.
    std::string line = c.line;
    EffectPreprocessor::SubstituteMacros(line, c.macros);
    EXPECT_EQ(line, c.expected) << c.line;
  }
}

// Directives and skipped lines leave an empty line, which keeps later lines at their source line
// numbers. Leading white space before # is allowed, but "# define" and "#define(W)" pass through
// as plain text. A last line without a line feed gets one. Processing stops at an unmatched #else
// or #endif, after its empty line is written, so "after" is missing from the output.
TEST_F(PreprocessorTest, EveryLineGivesOneOutputLine) {
  struct Case {
    std::string text, expected;
    bool ok;
  } cases[] = {
      {"#define N 4\nint a[N];\nint NN;\n", "\nint a[4];\nint NN;\n", true},
      {"#define X\nfloat X1; float X;", "\nfloat X1; float ;\n", true},
      {"#ifdef A\n#ifdef B\n#else\ntext\n#endif\n#endif\n", "\n\n\n\n\n\n", true},
      {"#ifndef A\nyes\n#else\nno\n#endif\n", "\nyes\n\n\n\n", true},
      {"  #define Y 2\n# define Z 3\n#define(W) 1\nY Z\n", "\n# define Z 3\n#define(W) 1\n2 Z\n", true},
      {"#pragma once\r\nline\r\n", "#pragma once\r\nline\r\n", true},
      {"\t\v\f\r #define T 5\nx #define Q 1\nT Q\n \t\n", "\nx #define Q 1\n5 Q\n \t\n", true},
      {"\t#ifdef T\nno\n  #endif\nyes\n", "\n\n\nyes\n", true},
      {"", "", true},
      {"#else\nafter\n", "\n", false},
      {"#ifdef A\n#endif\n#endif\nafter\n", "\n\n\n", false},
      {"#ifdef A\n", "\n", false},
  };
  for (const Case& c : cases) {
    // Without a fresh load, macros from earlier rows, such as N or X, would still apply to later
    // ones.
    load = PreprocessorLoad();
    console.Clear();
    EXPECT_EQ(Run(c.text), c.ok) << c.text;
    EXPECT_EQ(output, c.expected) << c.text;
    const auto errors = console.Lines(Orvex::IConsole::kError);
    EXPECT_EQ(errors, c.ok ? std::vector<std::string>{} : std::vector<std::string>{kMismatch}) << c.text;
  }
}

TEST_F(PreprocessorTest, NestedConditionsFollowTheDefinedSymbols) {
  const std::string text = "#ifdef A\n#ifdef B\n#else\ntext\n#endif\n#endif\n";
  // A is defined in a Run of its own, so the next Run shows that the symbol survives in load. B
  // stays undefined, which selects the inner #else.
  EXPECT_TRUE(Run("#define A\n"));
  EXPECT_TRUE(Run(text));
  EXPECT_EQ(output, "\n\n\ntext\n\n\n");
  // Removing the unknown symbol Q is accepted. Two #undef lines and six lines of the skipped block
  // give eight empty lines.
  EXPECT_TRUE(Run("#undef A\n#undef Q\n" + text));
  EXPECT_EQ(output, "\n\n\n\n\n\n\n\n");
}

// The new value is trimmed at both ends, and the old entry is removed instead of being overwritten
// in its place. The position matters because it decides the order of substitution.
TEST_F(PreprocessorTest, RedefinitionWarnsAndMovesTheMacroToTheEnd) {
  EXPECT_TRUE(Run("#define A 1\n#define B A\n#define A  two words  \nB A\n"));
  EXPECT_EQ(console.Lines(Orvex::IConsole::kWarning),
            std::vector<std::string>{"Effects Manager: Pre-Processor found redefinition of 'A' as 'two words' (was '1')\n"});
  EXPECT_EQ(load.vecMacros, (Macros{{"B", "A"}, {"A", "two words"}}));
  // A is now applied first, so B's value "A" is no longer expanded.
  EXPECT_EQ(output, "\n\n\nA two words\n");
}

TEST_F(PreprocessorTest, DifferentialSupportDefinesItsSymbol) {
  const std::string text = "#ifdef _HAS_DIFFERENTIAL_SUPPORT\nx = _HAS_DIFFERENTIAL_SUPPORT;\n#endif\n";
  EXPECT_TRUE(Run(text));
  EXPECT_EQ(output, "\n\n\n");
  host.differentials = true;
  // The symbol is defined once per load, so the changed host setting is tested with a new load.
  load = PreprocessorLoad();
  EXPECT_TRUE(Run(text));
  EXPECT_EQ(output, "\nx = 1;\n\n");
  load = PreprocessorLoad();
  EXPECT_TRUE(Run("_HAS_DIFFERENTIAL_SUPPORT\n"));
  EXPECT_EQ(output, "1\n");
}

TEST_F(PreprocessorTest, DifferentialSymbolIsDefinedOncePerLoadSoUndefHolds) {
  host.differentials = true;
  host.files["inc.orfx"] = "x\n";
  // SEEN shows whether the imported file found the symbol defined: had the import defined it again
  // after the #undef, the probe's last line would end in 1 instead of SEEN.
  host.files["lib.orfx"] = "#ifdef _HAS_DIFFERENTIAL_SUPPORT\n#define SEEN 1\n#endif\n";
  const std::string probe = "#ifdef _HAS_DIFFERENTIAL_SUPPORT\nyes\n#endif\n_HAS_DIFFERENTIAL_SUPPORT SEEN\n";
  struct Case {
    const char* what;
    std::string text, expected;
  } cases[] = {
      {"undef alone", "#undef _HAS_DIFFERENTIAL_SUPPORT\n" + probe, "\n\n\n\n_HAS_DIFFERENTIAL_SUPPORT SEEN\n"},
      {"undef after an include", "#include \"inc.orfx\"\n#undef _HAS_DIFFERENTIAL_SUPPORT\n" + probe,
       "x\n\n\n\n\n_HAS_DIFFERENTIAL_SUPPORT SEEN\n"},
      {"include after the undef", "#undef _HAS_DIFFERENTIAL_SUPPORT\n#include \"inc.orfx\"\n" + probe,
       "\nx\n\n\n\n_HAS_DIFFERENTIAL_SUPPORT SEEN\n"},
      {"import after the undef", "#undef _HAS_DIFFERENTIAL_SUPPORT\n#import \"lib.orfx\"\n" + probe,
       "\n\n\n\n\n_HAS_DIFFERENTIAL_SUPPORT SEEN\n"},
      {"kept with an include", "#include \"inc.orfx\"\n" + probe, "x\n\nyes\n\n1 SEEN\n"},
  };
  for (const Case& c : cases) {
    load = PreprocessorLoad();
    EXPECT_TRUE(Run(c.text)) << c.what;
    EXPECT_EQ(output, c.expected) << c.what;
  }
}

TEST_F(PreprocessorTest, IncludeReplacesTheLineAndShiftsTheLineOffset) {
  std::string tenLines;
  for (int i = 0; i < 9; ++i) tenLines += "line" + std::to_string(i) + "\n";
  tenLines += "#define FROM_INCLUDE 7\n";
  host.files["ten.orfx"] = tenLines;
  EXPECT_TRUE(Run("first\n#include \"ten.orfx\"\nFROM_INCLUDE\n"));
  // Ten included lines stand in for one directive line, so the offset moves by 1 - 10 = -9.
  EXPECT_EQ(host.lineOffset, -9);
  EXPECT_EQ(output, "first\nline0\nline1\nline2\nline3\nline4\nline5\nline6\nline7\nline8\n\n7\n");
  // An inactive include reads nothing.
  host.lineOffset = 0;
  // The file does not exist in the host, so an attempt to read it would make this Run fail.
  EXPECT_TRUE(Run("#ifdef NOPE\n#include \"missing.orfx\"\n#endif\n"));
  EXPECT_EQ(output, "\n\n\n");
  EXPECT_EQ(host.lineOffset, 0);
}

// Missing and empty files both fail without an error line on the console. In the last case the
// same silent failure happens inside an open #ifdef, and the mismatch message appears because that
// condition was not closed. The a/b pair shows that a cycle is found through the files still open,
// not just by comparing a file with itself.
TEST_F(PreprocessorTest, IncludeFailures) {
  host.files["empty.orfx"] = "";
  host.files["self.orfx"] = "#include \"self.orfx\"\n";
  host.files["a.orfx"] = "#include \"b.orfx\"\n";
  host.files["b.orfx"] = "#include \"a.orfx\"\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"#include ten.orfx\n",
       "Effects Manager: Failed to interpret '#include filename ten.orfx' in file '/effects/top.orfx'\n"},
      {"#include \"missing.orfx\"\n", ""},
      {"#include \"empty.orfx\"\n", ""},
      {"#include \"self.orfx\"\n",
       "Effects Manager: File '/effects/self.orfx' includes or imports itself (from file '/effects/self.orfx')\n"},
      {"#include \"a.orfx\"\n",
       "Effects Manager: File '/effects/a.orfx' includes or imports itself (from file '/effects/b.orfx')\n"},
      {"#ifdef Q\n#else\n#include \"missing.orfx\"\n#endif\n", kMismatch},
  };
  for (const Case& c : cases) {
    console.Clear();
    EXPECT_FALSE(Run(c.text)) << c.text;
    const auto errors = console.Lines(Orvex::IConsole::kError);
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << c.text;
    // The load is shared by these cases, so a path left in the open list after a failure could
    // make a later case look like a cycle.
    EXPECT_TRUE(load.vecOpenFiles.empty());
  }
}

// The deprecation message is logged as an error even for an inactive #import, yet the Run
// succeeds. An active #import adds no text of the file, just the empty line of its directive, but
// its macros reach the lines that follow.
TEST_F(PreprocessorTest, ImportIsDeprecatedAndLoadsOnlyWhenActive) {
  host.files["lib.orfx"] = "#define SHARED 5\n";
  const std::string deprecated = "Effects Manager: Deprecated preprocessor directive #import \"lib.orfx\"' in file '/effects/top.orfx'\n";
  EXPECT_TRUE(Run("#ifdef NOPE\n#import \"lib.orfx\"\n#endif\n"));
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError), std::vector<std::string>{deprecated});
  EXPECT_TRUE(host.imported.empty());

  console.Clear();
  EXPECT_TRUE(Run("#import \"lib.orfx\"\nSHARED\n"));
  EXPECT_EQ(output, "\n5\n");
  EXPECT_EQ(host.imported, std::vector<std::string>{"/effects/lib.orfx"});

  console.Clear();
  EXPECT_FALSE(Run("#import lib\n"));
  // Looks at the last error alone, so messages logged before it do not matter.
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError).back(),
            "Effects Manager: Failed to interpret '#import filename lib' in file '/effects/top.orfx'\n");
  EXPECT_FALSE(Run("#import \"missing.orfx\"\n"));
}

}  // namespace
