// How the older renderer's settings keys compare: without regard to case,
// whole keys only.

#include <gtest/gtest.h>

#include "Base/TolvekPelkKeys.h"

namespace {

// Two empty keys are the same key, but a null matches nothing, not even another null.
TEST(PelkKeysTest, KeysCompareWithoutRegardToCaseAndOnlyWhole) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  // The hotspot pair stands in both orders, so that a comparison stopping at the end of either
  // argument is caught: the shorter key is a prefix of the longer one. The type and typf pair has
  // equal lengths and differs in the last character, which catches a comparison that ends one
  // character early.
  const Case cases[] = {
      {L"palvio-data/p2-light/focus/on", L"palvio-data/p2-light/focus/on", true},
      {L"palvio-data/p2-light/focus/on", L"Palvio-Data/P2-Light/FOCUS/On", true},
      {L"PALVIO-DATA/p2-light/focus/ON", L"palvio-data/p2-light/focus/on", true},
      {L"palvio-data/p2-light/focus/on", L"palvio-data/p2-light/focus/off", false},
      {L"palvio-data/p2-light/focus/hotspot", L"palvio-data/p2-light/focus/hotspot-cyl", false},
      {L"palvio-data/p2-light/focus/hotspot-cyl", L"palvio-data/p2-light/focus/hotspot", false},
      {L"palvio-data/p2-light/focus/type", L"palvio-data/p2-light/focus/typf", false},
      {L"", L"", true},
      {L"", L"a", false},
      {L"a", nullptr, false},
      {nullptr, L"a", false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TolvekPelkSameKey(c.a, c.b), c.same) << (c.a ? c.a : L"(null)") << " / " << (c.b ? c.b : L"(null)");
  }
}

}  // namespace
