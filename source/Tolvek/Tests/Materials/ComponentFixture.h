#pragma once
// The component tests' fixture: the material fixture with a document whose
// linear workflow can be switched on, a child texture the plug-in
// translates, the live shader count and the floats of a tree entry.

#include <cstdio>
#include <string>
#include <vector>

#include <ulvane/MpxModule.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekMpxEntryPoints.h"
#include "MaterialFixture.h"
#include <cstdlib>

class ComponentTest : public MaterialTest {
 protected:
  void TearDown() override {
    if (m_bDocument) UlvaneApp().Reset();
    MaterialTest::TearDown();
  }
  // The active document works linearly with the gamma from now on.
  void UseLinearWorkflow(float gamma) {
    ASSERT_TRUE(UlvaneLoadRenderKitModule());
    ASSERT_NE(TolvekLookUpMpxEntryPoints().linearWorkflowInfo, nullptr);
    CUlvaneDoc* document = UlvaneApp().NewDocument();
    ASSERT_NE(document, nullptr);
    UlvaneApp().SetActiveDoc(document);
    document->SetLinearWorkflow(true, gamma);
    m_bDocument = true;
  }
  // The content's slot holds a texture the plug-in translates, switched on.
  void AddChildTexture(const wchar_t* slot, double percent = 50.0) {
    auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
    child->SetChildSlotName(slot);
    Content().AddChild(child.release());
    Content().SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(true), 2);
    Content().SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(percent), 2);
  }
  void Set(const wchar_t* field, const CUlMpxVariant& value) { Content().SetParameter(field, value); }
  int LiveShaders() { return CountLive(*Session()).shaders; }

 private:
  bool m_bDocument = false;
};

// The floats of a value entry: "(0.5, 1, 2)" or "0.25".
inline std::vector<float> FloatsOf(const std::string& text) {
  std::vector<float> values;
  const char* p = text.c_str();
  while (*p != '\0') {
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      char* end = nullptr;
      values.push_back(std::strtof(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return values;
}

// The value repeated n times.
inline std::vector<float> Repeated(float value, int n) { return std::vector<float>(n, value); }

#define EXPECT_FLOATS_NEAR(actual, expected, context)                                   \
  do {                                                                                  \
    const std::vector<float> a_ = (actual), e_ = (expected);                            \
    ASSERT_EQ(a_.size(), e_.size()) << (context);                                       \
    for (size_t i_ = 0; i_ < a_.size(); ++i_) EXPECT_NEAR(a_[i_], e_[i_], 1e-5) << (context) << " [" << i_ << "]"; \
  } while (0)
