// The older renderer's own material contents, as its stand-in makes them
// with their defaults, through the material factory: while the older
// renderer is the document's engine each gets its own translator, which
// builds it without an error; while another engine is current each falls
// back to the simulated material.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/BasePlugIn.h"
#include "Base/TolvekPlugInInfo.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekPalvioChrome.h"
#include "Materials/TolvekPalvioGlass.h"
#include "Materials/TolvekPalvioPAMDefault.h"
#include "Materials/TolvekPalvioPAMLambert.h"
#include "Materials/TolvekPalvioPAMVelvet.h"
#include "Materials/TolvekPalvioPorcelain.h"
#include "Materials/TolvekShadowMatte.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "Materials/TolvekUtilityMaterial.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

class OlderRendererContents : public TranslatorTest<CTolvekSimulatedMaterial> {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    std::string error;
    m_palvio = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
    ASSERT_NE(m_palvio, nullptr) << error;
    m_doc = UlvaneApp().NewDocument();
    UlvaneApp().SetActiveDoc(m_doc);
  }
  void TearDown() override {
    m_plugIn.reset();
    if (m_palvio) CUlvanePlugInManager::UnloadPlugIn(m_palvio->id);
    UlvaneApp().Reset();
    TranslatorTest::TearDown();
  }
  void UseEngine(const KV_UUID& engine) {
    UlvaneApp().SetDefaultRenderApp(engine);
    m_plugIn->ReadRenderEngine();
  }
  // The stand-in's content of the type with its defaults.
  static std::unique_ptr<CUlMpxContent> Made(const wchar_t* typeName, const wchar_t* baseShader) {
    std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromTypeName(typeName));
    if (content && baseShader) content->SetParameter(L"base-shader", CUlMpxVariant(baseShader));
    return content;
  }

  std::unique_ptr<BasePlugIn> m_plugIn = std::make_unique<BasePlugIn>();
  UlvanePlugInRecord* m_palvio = nullptr;
  CUlvaneDoc* m_doc = nullptr;
};

template <class Material>
bool Is(CTolvekMaterialWrapper* material) {
  return dynamic_cast<Material*>(material) != nullptr && typeid(*material) == typeid(Material);
}

TEST_F(OlderRendererContents, EachDefaultContentGetsItsTranslatorOnlyWhileTheOlderRendererIsCurrent) {
  const struct {
    const wchar_t* type;
    const wchar_t* baseShader;
    bool (*isClass)(CTolvekMaterialWrapper*);
  } cases[] = {
      {L"palvio-chrome", nullptr, &Is<CTolvekPalvioChrome>},
      {L"palvio-porcelain", nullptr, &Is<CTolvekPalvioPorcelain>},
      {L"palvio-glass", nullptr, &Is<CTolvekPalvioGlass>},
      {L"palvio-pam", nullptr, &Is<CTolvekPalvioPAMLambert>},  // the stand-in's own base shader
      {L"palvio-pam", L"default", &Is<CTolvekPalvioPAMDefault>},
      {L"palvio-pam", L"oren-nayar", &Is<CTolvekPalvioPAMOrenNayar>},
      {L"palvio-pam", L"Velvet", &Is<CTolvekPalvioPAMVelvet>},
      {L"palvio-pam", L"paper", &Is<CTolvekPalvioPAMPaper>},
      {L"palvio-utility", nullptr, &Is<CTolvekUtilityMaterial>},
      {L"palvio-shadow-matte", nullptr, &Is<CTolvekShadowMatte>},
  };
  // The matte shows the scene's environment (and warns without one).
  IShader* environment = Create("TextureWhite");
  Server().SetEnvironmentTexture(environment);
  for (const bool olderRenderer : {true, false}) {
    UseEngine(olderRenderer ? TolvekPalvio2EngineUuid() : KV_UuidFromString("0A0B0C0D-0000-4000-8000-0000000000E1"));
    ASSERT_EQ(TolvekOlderRendererCurrent(), olderRenderer);
    for (const auto& c : cases) {
      const std::string name = std::string(olderRenderer ? "older renderer, " : "another engine, ") +
                               CQFTString(c.type).AsMBCSString() +
                               (c.baseShader ? " " + std::string(CQFTString(c.baseShader).AsMBCSString()) : "");
      std::unique_ptr<CUlMpxContent> content = Made(c.type, c.baseShader);
      ASSERT_NE(content, nullptr) << name;
      EXPECT_EQ(IsNativeMaterialType(*content), olderRenderer) << name;
      std::unique_ptr<CTolvekMaterialWrapper> material(CreateMaterialWrapper(*content, &Server(), nullptr));
      ASSERT_NE(material, nullptr) << name;
      EXPECT_TRUE(olderRenderer ? c.isClass(material.get()) : Is<CTolvekSimulatedMaterial>(material.get())) << name;
      ClearLines();
      EXPECT_TRUE(material->Create(*content)) << name;
      EXPECT_EQ(material->GetTypeId(), olderRenderer ? GetMaterialTypeId(*content) : TolvekSimulatedMaterialType())
          << name;
      // (The bench's scene has no light manager, so the compiled graph
      // reports itself incomplete; nothing of the translation may fail.)
      for (const char* failure : {"Unknown", "Could not create", "ailed"})
        EXPECT_EQ(ErrorsWith(failure), 0) << name << ": " << failure;
      EXPECT_TRUE(Warnings().empty()) << name << ": " << (Warnings().empty() ? "" : Warnings().front());
    }
  }
  Server().SetEnvironmentTexture(nullptr);
  Release(environment);
}

}  // namespace
