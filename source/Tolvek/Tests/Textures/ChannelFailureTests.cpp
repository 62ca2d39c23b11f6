// A material channel whose amount wrapper cannot be created, in a session
// whose utility library lacks the wrapper's class. The session runs in a
// process of its own (the search folders of the first session in a process
// win, so the bench's session would hide the changed library).

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IShader.h>

#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekPalvio.h"
#include "TestSceneServer.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "TranslationFixture.h"

namespace {

// 0 when the channel fails and keeps the plain blend, then gives back every
// shader it made; a distinct code for each way it does not.
int ChannelWithoutWrapper() {
  TempFolder folder;
  if (!WriteLayoutWithoutClasses(folder.Path(), "Utilities/Tolvek_Utilities.orfx", {"TolvekTextureAlphaBlend"}))
    return 2;
  setenv("VAXIL_LOG_DIR", folder.Path().c_str(), 1);
  CTolvekPalvio session(folder.Path().string() + "/");
  if (!session.Init()) return 3;
  int code = 0;
  {
    CTolvekTestSceneServer server(&session);
    const TranslationLiveCounts start = CountLive(session);
    CUlMpxBasicMaterial material;
    auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
    child->SetChildSlotName(L"bitmap-texture");
    material.AddChild(child.release());
    CTolvekTexture* texture = nullptr;
    Orvex::Effects::IShader* shader = nullptr;
    if (SetColorOrTexture(&server, nullptr, material, L"bitmap-texture", Orvex::Vector4f(1, 0, 0, 1), false, false,
                          &texture, &shader))
      code = 4;
    else if (shader == nullptr || shader->GetClassName() != "TolvekTextureConstantColorBlend_WithAlphaSupport")
      code = 5;
    TolvekReleaseChannelShader(&server, &shader);
    delete texture;
    if (code == 0 && CountLive(session) != start) code = 6;
  }
  session.Shutdown();
  return code;
}

TEST(ChannelFailure, AWrapperThatCannotBeMadeFailsTheChannelAndKeepsTheBlend) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ChannelWithoutWrapper()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
