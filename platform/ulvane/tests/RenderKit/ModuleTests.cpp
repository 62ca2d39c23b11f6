// The render kit's module "mpx.ulp": found by its module name once the host
// loaded it, with its C entry points.

#include "RenderKitFixture.h"

#include <ui/Module.h>
#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneObject.h>

namespace {
// Looks up the module's C functions by name and checks their answers for documents and objects
// built in the tests. Entry returns null if the module or the name is not found, and casts the
// address unchecked, so Proc must match the function's real signature. ModuleTest loads the module
// in SetUp because GetModuleHandleW only finds modules that are already loaded.
template <class Proc>
Proc Entry(const char* name) {
  HMODULE module = GetModuleHandleW(L"mpx.ulp");
  return module ? reinterpret_cast<Proc>(GetProcAddress(module, name)) : nullptr;
}

class ModuleTest : public RenderKitTest {
 protected:
  void SetUp() override {
    RenderKitTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(UlvaneLoadRenderKitModule());
  }
};
}  // namespace

TEST_F(ModuleTest, LinearWorkflowFollowsTheActiveDocument) {
  auto info = Entry<MPX_LinearWorkflowInfoProc>("MPX_LinearWorkflowInfo");
  ASSERT_NE(info, nullptr);
  // Both start at values other than the expected ones, so the checks show that the call wrote
  // them.
  bool on = true;
  double gamma = 0;
  info(on, gamma);
  EXPECT_FALSE(on);
  EXPECT_EQ(gamma, 1.0);

  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  doc->SetLinearWorkflow(true, 2.4f);
  info(on, gamma);
  EXPECT_TRUE(on);
  EXPECT_FLOAT_EQ(float(gamma), 2.4f);
  CUlvaneDoc* other = UlvaneApp().NewDocument();
  UlvaneApp().SetActiveDoc(other);
  info(on, gamma);
  EXPECT_FALSE(on);
  // A document with the workflow off still reports its gamma of 2.2; the 1.0 above is the answer
  // before the test made a document.
  EXPECT_FLOAT_EQ(float(gamma), 2.2f);
}

TEST_F(ModuleTest, TexturesNeedBakingForWorldProjections) {
  auto needs = Entry<MPX_NeedsTextureBakingProc>("MPX_NeedsTextureBaking");
  auto needs2 = Entry<MPX_NeedsTextureBaking2Proc>("MPX_NeedsTextureBaking2");
  ASSERT_NE(needs, nullptr);
  ASSERT_NE(needs2, nullptr);
  CUlvaneMeshObject object;
  CUlMpxBasicMaterial material;
  EXPECT_FALSE(needs(&object, &material));
  CUlMpxTexture* bump = UlMpxNewBasicTexture(L"bump.bmp");
  bump->SetChildSlotName(material.BumpTextureChildSlotName().c_str());
  material.AddChild(bump);
  EXPECT_FALSE(needs(&object, &material));  // the object's own coordinates
  bump->SetProjectionMode(CUlMpxTexture::wcs_box);
  EXPECT_TRUE(needs(&object, &material));
  EXPECT_TRUE(needs2(&object, &material, 2));
  EXPECT_FALSE(needs2(&object, &material, 1));
  EXPECT_FALSE(needs2(&object, &material, 7));
  EXPECT_FALSE(needs(nullptr, &material));
}
