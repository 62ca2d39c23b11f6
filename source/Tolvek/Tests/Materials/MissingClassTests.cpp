// Components whose shader class cannot be created, in a session whose
// standard surface library lacks "BRDFBlinn" and "RayProbeGlossyRefract".
// The session runs in a process of its own.

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IShader.h>

#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekPalvio.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "TestSceneServer.h"
#include "TranslationSession.h"

namespace {

// 0 when a highlight of the missing class fails its update and keeps no
// shader, a shape of a class that exists works again afterwards, a
// refraction that wants the missing glossy probe fails its update, and
// every shader goes back; a distinct code for each way it does not.
int ComponentsWithoutTheirClass() {
  TempFolder folder;
  if (!WriteLayoutWithoutClasses(folder.Path(), "Classes/StdEffectClasses_Surfaces.orfx",
                                 {"BRDFBlinn", "RayProbeGlossyRefract"}))
    return 2;
  setenv("VAXIL_LOG_DIR", folder.Path().c_str(), 1);
  CTolvekPalvio session(folder.Path().string() + "/");
  if (!session.Init()) return 3;
  int code = 0;
  {
    CTolvekTestSceneServer server(&session);
    const TranslationLiveCounts start = CountLive(session);
    CUlMpxBasicMaterial content;
    {
      CTolvekPAMHighlightComponent highlight(&server);
      content.SetParameter(L"highlight-shader", CUlMpxVariant(L"phong"));
      if (!highlight.Update(content)) code = 4;
      content.SetParameter(L"highlight-shader", CUlMpxVariant(L"blinn"));
      if (code == 0 && (highlight.Update(content) || highlight.GetShader() != nullptr)) code = 5;
      content.SetParameter(L"highlight-shader", CUlMpxVariant(L"phong"));
      if (code == 0 && !highlight.Update(content)) code = 6;
    }
    {
      CTolvekGlassRefractionComponent refraction(&server);
      content.SetParameter(L"refraction-glossiness-on", CUlMpxVariant(true));
      if (code == 0 && (!refraction.Create(content) || refraction.Update(content))) code = 7;
    }
    if (code == 0 && CountLive(session) != start) code = 8;
  }
  session.Shutdown();
  return code;
}

TEST(MissingClass, AComponentWhoseClassCannotBeMadeFailsItsUpdate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ComponentsWithoutTheirClass()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
