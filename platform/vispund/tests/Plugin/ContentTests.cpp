// The tracker's content types: made by uuid and by name while the module is
// loaded; the video texture's frame stamp and colours; the GI environment's
// parameters.

#include <memory>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

#include "VispundFixture.h"

TEST_F(VispundTest, ContentTypesAreMadeByUuidAndByName) {
  struct Type {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* kind;
  };
  for (const Type& t : {Type{VISPUND_VIDEO_TEXTURE_TYPE_ID, VISPUND_VIDEO_TEXTURE_TYPE_NAME, L"texture"},
                        Type{VISPUND_GI_ENVIRONMENT_TYPE_ID, VISPUND_GI_ENVIRONMENT_TYPE_NAME, L"environment"}}) {
    // Both owners end with each pass of the loop, so no content of the module is left when it is
    // unloaded below.
    std::unique_ptr<CUlMpxContent> byId(UlMpxContentFactories().NewContentFromType(KV_UuidFromString(t.id)));
    std::unique_ptr<CUlMpxContent> byName(UlMpxContentFactories().NewContentFromTypeName(t.name));
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byId->TypeId(), KV_UuidFromString(t.id));
    EXPECT_EQ(byName->TypeName(), t.name);
    EXPECT_TRUE(byId->IsKind(t.kind));
    EXPECT_EQ(byId->PlugInId(), KV_UuidFromString(VISPUND_PLUGIN_ID));
  }
  CUlvanePlugInManager::UnloadPlugIn(record->id);
  // Cleared with the unload so that nothing later works with the entry of an unloaded plug-in.
  record = nullptr;
  // Unloading must take the factories out again, or the render kit would go on offering types
  // whose plug-in is gone.
  EXPECT_EQ(UlMpxContentFactories().FindFactory(VISPUND_VIDEO_TEXTURE_TYPE_NAME), nullptr);
}

TEST_F(VispundTest, VideoTextureStampAdvancesWithNewFramesAndShowsTheirColours) {
  // With sides of 8 and 4 the coordinates below, 0.6875 and 0.625, are exact in binary, so the
  // pixel hit does not depend on rounding.
  ASSERT_TRUE(VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(8, 4));
  std::unique_ptr<CUlMpxTexture> texture(
      CUlMpxTexture::Cast(UlMpxContentFactories().NewContentFromType(KV_UuidFromString(VISPUND_VIDEO_TEXTURE_TYPE_ID))));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->EVF(L"SomethingElse", nullptr), nullptr);

  // The lock comes before the evaluator is made, because an evaluator takes the frame that is
  // current at that moment and would have none before the first lock.
  CUlvaneUiDib* frame = Lock();
  ASSERT_NE(frame, nullptr);
  uint32_t stamp = 0;
  EXPECT_NE(texture->EVF(L"IsVispundVideoSource", &stamp), nullptr);
  // The stamp and count kind 2 both read the number of the current frame.
  EXPECT_EQ(stamp, static_cast<uint32_t>(Count(2)));

  // Pixel (5, 1) from the top sits at u = 5.5 / 8, v = 1 - 1.5 / 4.
  std::unique_ptr<CUlMpxTextureEvaluator> evaluator(texture->NewTextureEvaluator());
  ASSERT_NE(evaluator, nullptr);
  uint32_t pixel = 0;
  ASSERT_EQ(frame->GetPixel(5, 1, pixel), 1);
  CUlMpxColor colour;
  // x = 0.6875 * 8 = 5.5 and y = (1 - 0.625) * 4 = 1.5, both cut down to pixel (5, 1), the one
  // read straight from the bitmap above.
  ASSERT_TRUE(evaluator->GetColor(KV_3dPoint(5.5 / 8, 1.0 - 1.5 / 4, 0), KV_3dVector(), KV_3dVector(), colour));
  EXPECT_EQ(colour.IRed(), static_cast<int>(pixel & 255));
  EXPECT_EQ(colour.IGreen(), static_cast<int>((pixel >> 8) & 255));
  EXPECT_EQ(colour.IBlue(), static_cast<int>((pixel >> 16) & 255));
  Unlock();

  // A new frame: a new stamp; the earlier evaluator keeps its own frame.
  Lock();
  uint32_t next = 0;
  texture->EVF(L"IsVispundVideoSource", &next);
  // The unlock before brought the depth to 0, so this lock made exactly one new frame.
  EXPECT_EQ(next, stamp + 1);
  Unlock();
  CUlMpxColor again;
  ASSERT_TRUE(evaluator->GetColor(KV_3dPoint(5.5 / 8, 1.0 - 1.5 / 4, 0), KV_3dVector(), KV_3dVector(), again));
  // The module has dropped the first frame by now; the evaluator's shared pointer alone keeps its
  // pixels.
  EXPECT_TRUE(again == colour);
}

TEST_F(VispundTest, GIEnvironmentHasTheBlurParametersOfEachUse) {
  std::unique_ptr<CUlMpxContent> environment(UlMpxContentFactories().NewContentFromTypeName(VISPUND_GI_ENVIRONMENT_TYPE_NAME));
  ASSERT_NE(environment, nullptr);
  for (const std::wstring prefix : {L"blur-back-", L"blur-gi-", L"blur-refl-"}) {
    EXPECT_EQ(environment->GetParameter((prefix + L"on").c_str()), CUlMpxVariant(false)) << prefix;
    // The type is checked as well as the presence, since a default written as 1 would be stored as
    // an integer.
    EXPECT_EQ(environment->GetParameter((prefix + L"amount").c_str()).VariantType(), CUlMpxVariant::Type::Double) << prefix;
    EXPECT_GT(environment->GetParameter((prefix + L"sampling").c_str()).AsInteger(), 0) << prefix;
  }
  std::unique_ptr<CUlMpxContent> copy(environment->MakeCopy());
  ASSERT_NE(copy, nullptr);
  // Equal CRCs show that the copy carries the same render state, blur defaults included.
  EXPECT_EQ(copy->RenderCRC(), environment->RenderCRC());
}
