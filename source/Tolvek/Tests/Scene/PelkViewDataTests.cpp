// The older renderer's depth-of-field settings of a view: defaults when the
// older renderer gives nothing, key lookup, copies and comparison.

#include <gtest/gtest.h>

#include <ulvane/KvViewport.h>

#include "Base/TolvekPelkLink.h"
#include "Scene/TolvekPelkViewData.h"

namespace {

// Checks a snapshot of a viewport's depth-of-field values, reached either by key through Find or
// by named accessors. This helper reads a default viewport through a link that has nothing to
// answer with, which gives most tests a snapshot of known defaults. Those tests then change single
// values through the pointer Find returns and watch which snapshots follow.
CTolvekPelkViewData ReadWithoutOlderRenderer() {
  CTolvekPelkLink link;  // the older renderer's module is not loaded here
  CTolvekPelkViewData data;
  data.Read(KV_Viewport(), link);
  return data;
}

TEST(PelkViewData, NewValuesAreEmpty) {
  CTolvekPelkViewData data;
  for (int i = 0; i < CTolvekPelkViewData::kValueCount; ++i) {
    ASSERT_NE(data.Find(CTolvekPelkViewData::Key(i)), nullptr);
    EXPECT_TRUE(data.Find(CTolvekPelkViewData::Key(i))->IsNull()) << i;
  }
  // Key gives null one past the last index.
  EXPECT_EQ(CTolvekPelkViewData::Key(CTolvekPelkViewData::kValueCount), nullptr);
}

TEST(PelkViewData, ReadWithoutTheOlderRendererGivesEveryDefault) {
  const CTolvekPelkViewData data = ReadWithoutOlderRenderer();
  EXPECT_FALSE(data.DofOn().AsBool());
  EXPECT_TRUE(data.UseViewTarget().AsBool());
  EXPECT_FLOAT_EQ(data.FocusDistance().AsFloat(), 60.96f);
  EXPECT_FLOAT_EQ(data.FocusRadius().AsFloat(), 0.001f);
  EXPECT_FLOAT_EQ(data.FStop().AsFloat(), 7.0f);
  // The literals above pin the defaults; this loop ties Read to GetDefault, so the two cannot
  // drift apart.
  for (int i = 0; i < CTolvekPelkViewData::kValueCount; ++i) {
    CUlMpxVariant expected;
    CTolvekPelkViewData::GetDefault(CTolvekPelkViewData::Key(i), expected);
    EXPECT_EQ(*data.Find(CTolvekPelkViewData::Key(i)), expected) << i;
  }
}

struct KeyCase {
  const wchar_t* key;
  const CUlMpxVariant& (CTolvekPelkViewData::*value)() const;
};

TEST(PelkViewData, KeysCompareWithoutRegardToCase) {
  const KeyCase cases[] = {{L"DOF-ON", &CTolvekPelkViewData::DofOn},
                           {L"Dof-Use-View-Target-On", &CTolvekPelkViewData::UseViewTarget},
                           {L"dof-focus-DISTANCE", &CTolvekPelkViewData::FocusDistance},
                           {L"dof-Focus-radius", &CTolvekPelkViewData::FocusRadius},
                           {L"DOF-FSTOP", &CTolvekPelkViewData::FStop}};
  CTolvekPelkViewData data = ReadWithoutOlderRenderer();
  // Addresses are compared, not values: Find must return the very object the accessor refers to,
  // and equal values could hide two swapped keys.
  for (const KeyCase& c : cases) EXPECT_EQ(data.Find(c.key), &(data.*c.value)()) << c.key;
  // Only a whole key matches: neither one character too many nor a bare prefix finds a value.
  EXPECT_EQ(data.Find(L"dof-on-"), nullptr);
  EXPECT_EQ(data.Find(L"dof"), nullptr);
}

TEST(PelkViewData, UnknownKeyKeepsItsValue) {
  CUlMpxVariant value(3.5);
  CTolvekPelkViewData::GetDefault(L"dof-aperture", value);
  EXPECT_EQ(value.AsDouble(), 3.5);
}

TEST(PelkViewData, SnapshotsDifferingInTheFStopCompareUnequalUntilAssigned) {
  CTolvekPelkViewData first = ReadWithoutOlderRenderer();
  CTolvekPelkViewData second = ReadWithoutOlderRenderer();
  EXPECT_EQ(first, second);
  // Writes into second alone, so 2.8 stands against first's default of 7.
  second.Find(L"dof-fstop")->SetValue(2.8f);
  EXPECT_NE(first, second);
  first = second;
  EXPECT_EQ(first, second);
  EXPECT_FLOAT_EQ(first.FStop().AsFloat(), 2.8f);
}

TEST(PelkViewDataCopy, KeysOfACopyReachTheCopysOwnValues) {
  CTolvekPelkViewData original = ReadWithoutOlderRenderer();
  CTolvekPelkViewData copy(original);
  EXPECT_EQ(copy, original);
  // A copy whose lookup still pointed into its source would change original here and leave its own
  // value false.
  copy.Find(L"dof-on")->SetValue(true);
  EXPECT_TRUE(copy.DofOn().AsBool());
  EXPECT_FALSE(original.DofOn().AsBool());

  // Assignment to an existing object is checked apart from copy construction: 0.5 must stay in
  // assigned while copy keeps 0.001.
  CTolvekPelkViewData assigned;
  assigned = copy;
  assigned.Find(L"dof-focus-radius")->SetValue(0.5f);
  EXPECT_FLOAT_EQ(copy.FocusRadius().AsFloat(), 0.001f);
  EXPECT_FLOAT_EQ(assigned.FocusRadius().AsFloat(), 0.5f);
}

}  // namespace
