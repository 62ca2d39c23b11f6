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
  EXPECT_EQ(asked[0].second.lock(), link);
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

// What a frame or a queued compile does with a program that is deleted or
// linked again meanwhile: the frame's snapshot holds the old link while the
// frame runs and the frame keeps the code it made for it at its end (after
// the program was forgotten); a full compile queued for the old link holds
// what it was given until it runs. Once the frame and the program let go of
// the old link, nothing the codes keep or hand out may hold it, and only the
// program's current code (if any) is kept: a frame's late code does not
// replace the new link's.
TEST(ProgramCodesTest, ALinkReplacedWhileAFrameRunsOrItsFullCompileIsQueuedIsNotHeld) {
  struct Case {
    const char* what;
    bool relink;          // linked again (its new code kept) rather than deleted
    bool fullQueued;      // its full compile was asked for before
    bool frameKeepsCode;  // the frame that ran with the old link keeps its code at its end
  };
  const Case cases[] = {
      {"deleted while a frame runs", false, false, true},
      {"relinked while a frame runs", true, false, true},
      {"deleted while its full compile is queued", false, true, false},
      {"relinked while its full compile is queued", true, true, false},
      {"deleted while a frame runs and its full compile is queued", false, true, true},
  };
  for (const Case& c : cases) {
    ProgramCodes codes;
    ProgramCodes::Linked program = NewLink();  // the context's program holds its link
    const std::weak_ptr<const compiler::LinkedProgram> old = program;
    ProgramCodes::Linked snapshot = program;  // a frame starts with it
    codes.Set(5, program, Made(true));
    std::vector<std::pair<uint32_t, ProgramCodes::WeakLinked>> queued;
    if (c.fullQueued) queued = codes.TakeFullCompiles();

    codes.Forget(5);
    const ProgramCodes::Linked relinked = c.relink ? NewLink() : nullptr;
    const ProgramCodes::Code relinkedCode = Made(false);
    if (c.relink) codes.Set(5, relinked, relinkedCode);
    program = relinked;
    if (c.frameKeepsCode) codes.Keep(5, snapshot, Made(true));  // the frame's end
    snapshot.reset();
    codes.BeginFrame();

    EXPECT_TRUE(old.expired()) << c.what;
    EXPECT_EQ(codes.Size(), c.relink ? 1u : 0u) << c.what;
    if (c.relink) {
      EXPECT_EQ(codes.Find(5, relinked), relinkedCode) << c.what;
    }
  }
}

}  // namespace
}  // namespace quarvel
