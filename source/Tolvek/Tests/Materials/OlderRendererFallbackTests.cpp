// While another render engine is current (as on the bench), the factory
// translates the older renderer's PAM, chrome, porcelain, glass and utility
// contents with the simulated material, which builds each of them without
// an error and without the warning meant for contents that have a class of
// their own.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekSimulatedMaterial.h"
#include "OlderRendererContent.h"
#include "TranslatorFixture.h"

namespace {

class OlderRendererFallback : public TranslatorTest<CTolvekSimulatedMaterial> {};

TEST_F(OlderRendererFallback, EachContentBecomesASimulatedMaterial) {
  const struct {
    const wchar_t* type;
    const wchar_t* baseShader;
  } cases[] = {{L"palvio-pam", L"default"},  {L"palvio-pam", L"lambert"}, {L"palvio-pam", L"oren-nayar"},
               {L"palvio-pam", L"velvet"},   {L"palvio-pam", L"paper"},   {L"palvio-chrome", nullptr},
               {L"palvio-porcelain", nullptr}, {L"palvio-glass", nullptr}, {L"palvio-utility", nullptr}};
  ASSERT_FALSE(TolvekOlderRendererCurrent());
  for (const auto& c : cases) {
    const std::string name = CQFTString(c.type).AsMBCSString() +
                             (c.baseShader ? " " + std::string(CQFTString(c.baseShader).AsMBCSString()) : "");
    OlderRendererContent content(c.type);
    if (c.baseShader) content.Set(L"base-shader", CUlMpxVariant(c.baseShader));
    EXPECT_FALSE(IsNativeMaterialType(content)) << name;
    EXPECT_TRUE(IsNativeMaterialType(content, true)) << name;
    std::unique_ptr<CTolvekMaterialWrapper> material(CreateMaterialWrapper(content, &Server(), nullptr));
    ASSERT_NE(dynamic_cast<CTolvekSimulatedMaterial*>(material.get()), nullptr) << name;
    ClearLines();
    EXPECT_TRUE(material->Create(content)) << name;
    EXPECT_EQ(material->GetTypeId(), TolvekSimulatedMaterialType()) << name;
    // (The bench's scene has no light manager, so the compiled graph
    // reports itself incomplete; nothing of the translation may fail.)
    for (const char* failure : {"Unknown shader parameter", "Could not create", "Failed", "failed"})
      EXPECT_EQ(ErrorsWith(failure), 0) << name << ": " << failure;
    for (const std::string& line : Warnings())
      EXPECT_EQ(line.find("native support"), std::string::npos) << name;
  }
}

}  // namespace
