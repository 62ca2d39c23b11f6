/*
 * Checks how a chain of tone maps keeps its members, activates them and runs them in order. The
 * tests feed a ToneMapCascaded small affine maps that log their calls, then judge the chain by the
 * pixels it writes and by those logs. Added members and changed enable flags wait for InitPass or
 * RebuildActiveToneMapList, while a removal acts at once, so the order of calls within a test
 * matters. The chain holds pointers to maps declared before it, which therefore outlive it.
 */
#include <Orvex/Render/ToneMapCascaded.h>

#include <gtest/gtest.h>

#include "ToneMapTestSupport.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::Image;

namespace {

// Adds a constant, then multiplies by a factor, and counts its calls.
class AffineToneMap : public IToneMap {
 public:
  AffineToneMap(float add, float times) : m_add(add), m_times(times) {}
  void InitSession(int w, int h) override {
    width = w;
    height = h;
    ++sessions;
  }
  void InitPass(int p) override { passes.push_back(p); }
  void Shutdown() override { ++shutdowns; }
  void MapColors(Color4fSSE* in, Color4fSSE* out) override {
    // Maps alpha like the other channels. Each value is read before its own slot is written, so in
    // and out may be the same image.
    for (int i = 0; i < width * height; ++i)
      for (int c = 0; c < 4; ++c) out[i][c] = (in[i][c] + m_add) * m_times;
  }
  int width = 0, height = 0, sessions = 0, shutdowns = 0;
  std::vector<int> passes;

 private:
  float m_add, m_times;
};

// Needs a 2x2 session: the value comes from the last pixel, so a map that stops early shows up.
float MappedRed(ToneMapCascaded& chain, float value) {
  Image in(2, 2, Color4fSSE(value, value, value, value));
  Image out(2, 2);
  chain.MapColors(in.pixels, out.pixels);
  return out.At(1, 1).r;
}

}  // namespace

TEST(ToneMapCascaded, MembersMapInOrderOnlyWhileActive) {
  AffineToneMap plusOne(1.0f, 1.0f), twice(0.0f, 2.0f);
  ToneMapCascaded chain;
  chain.InitSession(2, 2);
  EXPECT_EQ(MappedRed(chain, 3.0f), 3.0f) << "an empty chain copies";

  ASSERT_TRUE(chain.AddToneMap(&plusOne));
  ASSERT_TRUE(chain.AddToneMap(&twice));
  chain.InitSession(2, 2);
  EXPECT_EQ(plusOne.sessions, 1);
  EXPECT_EQ(MappedRed(chain, 3.0f), 3.0f) << "new members wait for the next pass";

  chain.InitPass(-2);
  EXPECT_EQ(MappedRed(chain, 3.0f), 8.0f) << "(3 + 1) x 2: the order of the members";
  EXPECT_EQ(plusOne.passes, std::vector<int>{-2});

  chain.SetToneMapEnabled(&plusOne, false);
  EXPECT_FALSE(chain.GetToneMapEnabled(&plusOne));
  EXPECT_EQ(MappedRed(chain, 3.0f), 8.0f) << "still active until the next pass";
  chain.InitPass(1);
  // With plusOne now out of the active list, 3 x 2 = 6.
  EXPECT_EQ(MappedRed(chain, 3.0f), 6.0f);
  EXPECT_EQ(plusOne.passes, std::vector<int>{-2}) << "a disabled member gets no pass";
  EXPECT_EQ(twice.passes, (std::vector<int>{-2, 1}));

  chain.InitSession(2, 2);
  EXPECT_EQ(plusOne.sessions, 2) << "disabled members still get the session";

  chain.SetToneMapEnabled(&twice, false);
  chain.InitPass(2);
  EXPECT_EQ(MappedRed(chain, 3.0f), 3.0f) << "all members disabled: a copy";
  EXPECT_EQ(twice.passes, (std::vector<int>{-2, 1}));

  chain.SetToneMapEnabled(&twice, true);
  // Rebuilding by hand activates twice without another InitPass; plusOne stays disabled, so 3 x 2
  // = 6 again.
  chain.RebuildActiveToneMapList();
  EXPECT_EQ(MappedRed(chain, 3.0f), 6.0f);
}

TEST(ToneMapCascaded, MapsInPlace) {
  AffineToneMap plusOne(1.0f, 1.0f), twice(0.0f, 2.0f);
  ToneMapCascaded chain;
  chain.AddToneMap(&plusOne);
  chain.AddToneMap(&twice);
  chain.InitSession(2, 1);
  chain.InitPass(0);
  Image image(2, 1, Color4fSSE(1, 2, 3, 4));
  chain.MapColors(image.pixels, image.pixels);
  // The second member must read what the first wrote: red gives (1 + 1) x 2 = 4 and alpha (4 + 1)
  // x 2 = 10.
  EXPECT_EQ(image.At(0, 0).r, 4.0f);
  EXPECT_EQ(image.At(1, 0).a, 10.0f);
}

TEST(ToneMapCascaded, MembershipListAndShutdown) {
  AffineToneMap a(1.0f, 1.0f), b(0.0f, 2.0f), stranger(0.0f, 1.0f);
  ToneMapCascaded chain;
  chain.AddToneMap(&a);
  chain.AddToneMap(&b);
  // The same map may be listed twice, and both entries count.
  chain.AddToneMap(&a);
  EXPECT_EQ(chain.GetNumToneMaps(), 3);
  EXPECT_EQ(chain.GetToneMap(1), &b);
  EXPECT_EQ(chain.GetToneMap(3), nullptr);
  EXPECT_EQ(chain.GetToneMap(-1), nullptr);
  EXPECT_FALSE(chain.GetToneMapEnabled(&stranger));
  EXPECT_FALSE(chain.HasToneMap(&stranger));

  chain.InitSession(2, 2);
  chain.InitPass(0);
  // Removes both entries of the map, so the count drops from 3 to 1. Had the last one stayed, 3
  // would map to 3 x 2 + 1 = 7 below.
  chain.RemoveToneMap(&a);
  EXPECT_EQ(chain.GetNumToneMaps(), 1);
  EXPECT_FALSE(chain.HasToneMap(&a));
  EXPECT_EQ(MappedRed(chain, 3.0f), 6.0f) << "a removed member leaves the active list at once";
  EXPECT_EQ(a.shutdowns, 0);

  chain.AddToneMap(&a);
  chain.Shutdown();
  EXPECT_EQ(chain.GetNumToneMaps(), 0);
  EXPECT_EQ(a.shutdowns, 1);
  EXPECT_EQ(b.shutdowns, 1);
  EXPECT_EQ(MappedRed(chain, 3.0f), 3.0f);

  chain.AddToneMap(&b);
  chain.ClearToneMapList();
  EXPECT_EQ(chain.GetNumToneMaps(), 0);
  // Still the one shutdown from chain.Shutdown() above.
  EXPECT_EQ(b.shutdowns, 1) << "clearing shuts nothing down";
}
