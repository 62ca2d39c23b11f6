// The code a context's programs run: quick code replaced by the full code
// only when a frame begins, and offers of full code that no longer fit.
#include "ProgramCodes.h"
#include "compiler/LinkedProgram.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

ProgramCodes::Code Made(bool quick) {
  auto code = std::make_shared<jit::CompiledProgram>();
  code->quick = quick;
  return code;
}

ProgramCodes::Linked NewLink() { return std::make_shared<const compiler::LinkedProgram>(); }

// A frame asks for a program's code once per primitive, one after another:
// full code offered meanwhile must not reach the later primitives.
TEST(ProgramCodesTest, FullCodeReplacesQuickCodeOnlyWhenAFrameBegins) {
  ProgramCodes codes;
  const ProgramCodes::Linked link = NewLink();
  const ProgramCodes::Code quick = Made(true), full = Made(false);
  codes.Set(7, link, quick);
  const auto asked = codes.TakeFullCompiles();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, 7u);
  EXPECT_EQ(asked[0].second, link);
  EXPECT_TRUE(codes.TakeFullCompiles().empty());  // asked once

  EXPECT_EQ(codes.Find(7, link), quick);
  codes.OfferFull(7, link.get(), full);
  EXPECT_EQ(codes.Find(7, link), quick);
  EXPECT_EQ(codes.BeginFrame(), 1);
  EXPECT_EQ(codes.Find(7, link), full);
  EXPECT_EQ(codes.BeginFrame(), 0);
  EXPECT_TRUE(codes.TakeFullCompiles().empty());
  EXPECT_EQ(codes.Find(7, NewLink()), nullptr);  // another link's code is not this one's
}

TEST(ProgramCodesTest, AnOfferThatNoLongerFitsIsDropped) {
  struct Case {
    const char* what;
    bool relink;        // the program is linked again before the offer
    bool forget;        // the program is deleted before the offer
    bool keptQuick;     // the program's code is quick
    bool offeredQuick;  // the offered code is quick
  };
  const Case cases[] = {
      {"a fitting offer", false, false, true, false},
      {"relinked meanwhile", true, false, true, false},
      {"deleted meanwhile", false, true, true, false},
      {"full code kept already", false, false, false, false},
      {"quick code offered", false, false, true, true},
  };
  for (const Case& c : cases) {
    ProgramCodes codes;
    const ProgramCodes::Linked link = NewLink(), relinked = NewLink();
    const ProgramCodes::Code kept = Made(c.keptQuick), offered = Made(c.offeredQuick), later = Made(true);
    codes.Set(3, link, kept);
    if (c.relink) codes.Set(3, relinked, later);
    if (c.forget) codes.Forget(3);
    codes.OfferFull(3, link.get(), offered);
    const bool fits = !c.relink && !c.forget && c.keptQuick && !c.offeredQuick;
    EXPECT_EQ(codes.BeginFrame(), fits ? 1 : 0) << c.what;
    const ProgramCodes::Code expected = c.forget ? nullptr : c.relink ? later : fits ? offered : kept;
    EXPECT_EQ(codes.Find(3, c.relink ? relinked : link), expected) << c.what;
  }
}

}  // namespace
}  // namespace quarvel
