#include <gtest/gtest.h>

#include <string>

#include <Orvex/Effects/Tokens.h>

#include "../Source/Parser/QvslGrammarTables.h"

namespace Orvex {
namespace Effects {
namespace {

const QvslGrammar::Tables& T = QvslGrammar::kTables;

// The grammar names its terminals by their spelling; each must sit at the
// code the scanner sends for it.
TEST(GrammarTables, TerminalCodesAreTheScannersTokenCodes) {
  ASSERT_EQ(T.terminalCount, kToken_Count);
  for (int code = 1; code < kToken_Count; ++code) {
    if (code == kToken_Input) continue;  // no message name of its own
    EXPECT_STREQ(T.terminalName[code], GetTokenName(code)) << "code " << code;
  }
  EXPECT_STREQ(T.terminalName[kToken_Input], "input");
}

TEST(GrammarTables, ShapeOfTheGrammar) {
  EXPECT_EQ(T.ruleCount, 293);
  EXPECT_EQ(T.nonterminalCount, 105);
  // Rule 0 is program ::= item_list, and the two unreachable rules close the list.
  EXPECT_EQ(T.ruleLength[0], 1);
  EXPECT_EQ(T.ruleLength[2], 0);
  EXPECT_EQ(T.ruleLength[292], 1);
  EXPECT_NE(T.ruleLeft[291], T.ruleLeft[292]);
  for (int rule = 0; rule < 291; ++rule) {
    EXPECT_NE(T.ruleLeft[rule], T.ruleLeft[291]);
    EXPECT_NE(T.ruleLeft[rule], T.ruleLeft[292]);
  }
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
