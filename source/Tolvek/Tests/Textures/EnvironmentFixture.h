#pragma once
// The fixture of the environment tests: wrappers made by the environment
// factory on the bench's scene server, settings snapshots to apply, the
// dump of the environment's surface shader, and a host document for the
// textures the older renderer's settings name by instance id.

#include <memory>
#include <string>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Materials/ContentManager.h"
#include "ShaderTree.h"
#include "Textures/TolvekEnvironmentFactory.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Textures/TolvekEnvironmentWrapper.h"
#include "TranslationFixture.h"

class EnvironmentTest : public TranslationTest {
 protected:
  void TearDown() override {
    if (m_document != nullptr) UlvaneApp().CloseDocument(m_document);
    TranslationTest::TearDown();
  }
  // A wrapper of the type, initialised with the settings; the older
  // renderer's own types need it current.
  std::unique_ptr<CTolvekEnvironmentWrapper> Make(const CTolvekEnvironmentSettings& settings,
                                                  const KV_UUID& type = uuidBasicEnvironmentType,
                                                  bool olderRendererCurrent = false) {
    std::unique_ptr<CTolvekEnvironmentWrapper> wrapper(
        CreateEnvironmentWrapper(type, &Server(), olderRendererCurrent));
    EXPECT_NE(wrapper, nullptr);
    if (wrapper != nullptr) {
      EXPECT_TRUE(wrapper->Init(settings));
    }
    return wrapper;
  }
  static ShaderTree Surface(const CTolvekEnvironmentWrapper& wrapper) { return DumpShaderTree(wrapper.GetSurfaceShader()); }
  // Render settings with a background style and its two colours.
  static CTolvekEnvironmentSettings Settings(int style, KV_Color top = KV_Color(255, 0, 0),
                                             KV_Color bottom = KV_Color(0, 0, 255)) {
    CTolvekEnvironmentSettings settings;
    settings.m_renderSettings.m_background_style = style;
    settings.m_renderSettings.m_background_color = top;
    settings.m_renderSettings.m_background_bottom_color = bottom;
    return settings;
  }
  // A host document that the test's contents can live in.
  CUlvaneDoc& Document() {
    if (m_document == nullptr) m_document = UlvaneApp().NewDocument();
    return *m_document;
  }
  // Attaches a texture to the document and names it as the older
  // renderer's planar background (on or off) at the amount.
  void SetPlanarBackground(std::unique_ptr<CUlMpxTexture> texture, bool on, float amount) {
    CUlMpxContent* attached = Document().AttachContent(std::move(texture));
    ASSERT_NE(attached, nullptr);
    CTolvekPelkDocumentData& data = Server().DocumentData();
    data.Value(CTolvekPelkDocumentData::kPlanarBackgroundOn) = CUlMpxVariant(on);
    data.Value(CTolvekPelkDocumentData::kPlanarBackgroundAmount) = CUlMpxVariant(amount);
    data.Value(CTolvekPelkDocumentData::kPlanarBackground) = CUlMpxVariant(attached->InstanceId());
    data.RefreshTextures();
  }

 private:
  CUlvaneDoc* m_document = nullptr;
};
