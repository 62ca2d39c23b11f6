// The scene's settings on the render thread and the older renderer's
// document settings on the UI thread: a new snapshot is stored and asks only
// for the refreshes its changed values need; equal settings queue nothing
// unless settings are pending, which they then replace.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentSceneFixture.h"

namespace {

using Row = CTolvekPelkDocumentData::Row;

// The older renderer's settings go through the change queue and ApplyChanges before a test reads
// them back; the render settings are handed straight to the server.
class DocumentSceneSettings : public DocumentSceneTest {
 protected:
  CTolvekPelkDocumentData Held() {
    // Copied between lock and unlock, so a test can change and compare the copy without holding
    // the scene's lock.
    CTolvekPelkDocumentData copy(*Scene().LockPelkDocumentData());
    Scene().UnlockPelkDocumentData();
    return copy;
  }
  bool Called(const char* operation) {
    return std::find(Scene().calls.begin(), Scene().calls.end(), operation) != Scene().calls.end();
  }
};

TEST_F(DocumentSceneSettings, OlderRendererSettingsAreStoredAndRefreshWhatTheyShape) {
  struct Case {
    const char* name;
    Row row;
    CUlMpxVariant value;
    bool slotsRefreshed;
  };
  // Each value has to differ from the one held, or the case would change nothing; the ray depth,
  // for one, goes from 11 to 20.
  const Case cases[] = {
      {"cut-off threshold alone", Row::kCutoffThreshold, CUlMpxVariant(0.5f), false},
      {"ray depth", Row::kDepthTotal, CUlMpxVariant(20), false},
      {"default lighting", Row::kDefaultLighting, CUlMpxVariant(false), true},
      {"direct sky light", Row::kDirectSkyLight, CUlMpxVariant(true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTolvekPelkDocumentData next = Held();
    next.Value(c.row) = c.value;
    // Recorded calls pile up across the cases, so a refresh asked for by an earlier case would
    // otherwise count here.
    Scene().calls.clear();
    Queue().SetPelkDocumentData(next);
    Scene().ApplyChanges();
    EXPECT_TRUE(Held().Value(c.row) == c.value);
    EXPECT_EQ(Called("RefreshLightManagerIndexes"), c.slotsRefreshed);
  }
}

TEST_F(DocumentSceneSettings, EqualOlderRendererSettingsQueueNothingButReplacePendingOnes) {
  Scene().OnPalvio2DocumentChanged();
  EXPECT_FALSE(Queue().HasPendingPelkDocumentData());

  CTolvekPelkDocumentData pending = Held();
  pending.Value(Row::kDepthTotal) = CUlMpxVariant(20);
  Queue().SetPelkDocumentData(pending);
  // The settings read here equal the held ones (depth 11), but 20 is still pending. Queuing
  // nothing now would let the 20 through at ApplyChanges.
  Scene().OnPalvio2DocumentChanged();
  ClearLines();
  Scene().ApplyChanges();
  EXPECT_TRUE(Held().Value(Row::kDepthTotal) == CUlMpxVariant(11)) << "the settings read last are applied";
  // With the document's lights, the sky light the settings describe follows.
  const std::vector<std::string> progress = ProgressLines();
  EXPECT_NE(std::find(progress.begin(), progress.end(), "Changequeue: Domelights update\n"), progress.end());
}

TEST_F(DocumentSceneSettings, OnlyAChangeOfTheDocumentsLightingAsksForTheSlots) {
  struct Case {
    const char* name;
    bool flag1, flag2, documentLighting, slots;
  };
  // Each snapshot follows the one before it.
  CTolvekRenderSettings start;
  start.m_vFlag1 = CUlMpxVariant(false);
  start.m_vFlag2 = CUlMpxVariant(false);
  start.m_vDocumentLighting = CUlMpxVariant(true);
  *Scene().LockRenderSettings() = start;
  Scene().UnlockRenderSettings();
  const Case cases[] = {
      {"equal", false, false, true, false},
      {"faceted", true, false, true, false},
      {"single-sided", true, true, true, false},
      {"the display mode's lights", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTolvekRenderSettings settings;
    settings.m_vFlag1 = CUlMpxVariant(c.flag1);
    settings.m_vFlag2 = CUlMpxVariant(c.flag2);
    settings.m_vDocumentLighting = CUlMpxVariant(c.documentLighting);
    // Starts as the opposite of the expected answer, so the check fails if the server leaves it
    // unwritten.
    bool slots = !c.slots;
    // The qualified call goes past the recording override, whose answer comes from
    // restartFromRenderSettings, to the server's own comparison.
    Scene().CTolvekDocumentSceneServer::UpdateRenderSettings(settings, slots);
    EXPECT_EQ(slots, c.slots);
    // EXPECT carries on after a failure where ASSERT would return, so the unlock below runs either
    // way.
    EXPECT_TRUE(*Scene().LockRenderSettings() == settings);
    Scene().UnlockRenderSettings();
  }
}

}  // namespace
