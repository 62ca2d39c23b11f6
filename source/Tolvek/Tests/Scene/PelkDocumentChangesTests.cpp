// What a new snapshot of the older renderer's document settings asks of the
// scene: each row's consequences, rows without any, and the texture copies
// that count only when both sides hold one.

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include "Base/OlderRendererFixture.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Scene/TolvekPelkDocumentChanges.h"

namespace {

using Data = CTolvekPelkDocumentData;

// The order of these four fields is the order of the braces in the tables: {true, true, false,
// true} means everything but ray probes.
struct Expected {
  bool lights, background, rayProbes, lightSlots;
};

// Checks each flag by itself, so a failure names the one that differs.
void ExpectChanges(const CTolvekPelkDocumentChanges& got, const Expected& expected) {
  EXPECT_EQ(got.lights, expected.lights);
  EXPECT_EQ(got.background, expected.background);
  EXPECT_EQ(got.rayProbes, expected.rayProbes);
  EXPECT_EQ(got.lightSlots, expected.lightSlots);
}

class PelkDocumentChangesTest : public OlderRendererTest {
 protected:
  // Settings that name the texture as their planar background, with a copy.
  static void NamePlanarBackground(Data& data, const CUlMpxTexture& texture) {
    data.Value(Data::kPlanarBackgroundOn) = CUlMpxVariant(true);
    data.Value(Data::kPlanarBackground) = CUlMpxVariant(texture.InstanceId());
    // Comes after both values are set, since it makes the texture copy from them. Without this
    // call the settings name a texture but PlanarBackground() stays null, which the last part of
    // the texture test relies on.
    data.RefreshTextures();
  }
};

TEST_F(PelkDocumentChangesTest, EachRowAsksForItsOwnRefreshes) {
  struct Case {
    Data::Row row;
    CUlMpxVariant value;
    Expected expected;
  };
  // Each row is changed alone, so its flags are its own consequences. Switching direct light, for
  // example, asks for lights, background and light slots, but not for ray probes.
  const Case cases[] = {
      {Data::kForce2Sided, CUlMpxVariant(false), {false, false, true, false}},
      {Data::kDepthTotal, CUlMpxVariant(20), {false, false, true, false}},
      {Data::kRefractionsGlossy, CUlMpxVariant(false), {false, false, true, false}},
      {Data::kPlanarBackgroundAmount, CUlMpxVariant(0.5), {false, true, false, false}},
      {Data::kReflectionMapOn, CUlMpxVariant(true), {false, true, false, false}},
      {Data::kDefaultLighting, CUlMpxVariant(false), {false, false, false, true}},
      {Data::kShadows, CUlMpxVariant(false), {true, false, false, false}},
      {Data::kDirectOn, CUlMpxVariant(false), {true, true, false, true}},
      {Data::kAreaLights, CUlMpxVariant(false), {true, false, false, true}},
      {Data::kDirectSkyLight, CUlMpxVariant(true), {false, true, true, true}},
      {Data::kSkyLightMultiplier, CUlMpxVariant(2.0f), {false, true, false, false}},
      {Data::kSkyLightTransparentShadows, CUlMpxVariant(true), {false, true, false, true}},
      {Data::kGIBounces, CUlMpxVariant(4), {false, false, true, false}},
      // The cut-off threshold and the environment choice ask for nothing.
      {Data::kCutoffThreshold, CUlMpxVariant(0.5f), {false, false, false, false}},
      {Data::kEnvInUse, CUlMpxVariant(L"selected"), {false, false, false, false}},
      {Data::kEnvSelected, CUlMpxVariant(KV_CreateUuid()), {false, false, false, false}},
  };
  Data held;
  held.Read();
  for (const Case& c : cases) {
    const std::wstring key = Data::Key(c.row);
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    // Starts from a copy of the held settings, so that exactly one row differs.
    Data next(held);
    next.Value(c.row) = c.value;
    // A value equal to the held one would expect changes where there are none, so each case first
    // proves that its value is new.
    ASSERT_TRUE(next.Value(c.row) != held.Value(c.row));
    ExpectChanges(CTolvekPelkDocumentChanges::Between(held, next), c.expected);
  }
  // Equal settings ask for nothing at all.
  EXPECT_FALSE(CTolvekPelkDocumentChanges::Between(held, Data(held)).Any());
}

// The settings hold only the texture's instance id, which an edit doesn't change. What reveals the
// edit is the copy on each side: the held one was made while the texture was red, the next one
// after it turned blue.
TEST_F(PelkDocumentChangesTest, AnEditedTextureBehindACopyRefreshesTheBackgroundOnly) {
  CUlMpxTexture* texture = AddTexture(CUlMpxColor(1, 0, 0));
  ASSERT_NE(texture, nullptr);
  Data held;
  held.Read();
  NamePlanarBackground(held, *texture);
  ASSERT_NE(held.PlanarBackground(), nullptr);

  texture->SetParameter(L"color-one", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  Data next(held);
  // Repeats the naming to renew the copy after the edit.
  NamePlanarBackground(next, *texture);
  // Both sides still name the same texture, so the refresh expected next can come only from the
  // copies.
  ASSERT_TRUE(next.Value(Data::kPlanarBackground) == held.Value(Data::kPlanarBackground));
  ExpectChanges(CTolvekPelkDocumentChanges::Between(held, next), {false, true, false, false});

  // A side without a copy compares nothing.
  Data noCopy;
  // Takes over both values without RefreshTextures. The ids match and this side has no copy, so
  // the blue copy on the other side has nothing to be compared with, and no change is reported.
  noCopy.Read();
  noCopy.Value(Data::kPlanarBackgroundOn) = held.Value(Data::kPlanarBackgroundOn);
  noCopy.Value(Data::kPlanarBackground) = held.Value(Data::kPlanarBackground);
  ASSERT_EQ(noCopy.PlanarBackground(), nullptr);
  EXPECT_FALSE(CTolvekPelkDocumentChanges::Between(noCopy, next).Any());
}

}  // namespace
