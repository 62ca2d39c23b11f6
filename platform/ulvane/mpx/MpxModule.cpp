// The exports of the render kit's module "mpx.ulp".

#include <ulvane/MpxModule.h>

#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "MpxBaking.h"

#define MPX_EXPORT extern "C" __attribute__((visibility("default")))

MPX_EXPORT void MPX_LinearWorkflowInfo(bool& on, double& gamma) {
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  on = doc && doc->Properties().m_linear_workflow;
  gamma = doc ? doc->Properties().m_linear_workflow_gamma : 1.0;
}

MPX_EXPORT bool MPX_NeedsTextureBaking2(const CUlvaneObject* object, const CUlMpxMaterial* material, int channel) {
  if (!object || !material) return false;
  const std::wstring slot = MpxChannelSlot(*material, channel);
  return !slot.empty() && MpxTextureNeedsBaking(object, material->FindChild(slot.c_str()));
}

MPX_EXPORT bool MPX_NeedsTextureBaking(const CUlvaneObject* object, const CUlMpxMaterial* material) {
  for (int channel : {1, 2, 3, 86})
    if (MPX_NeedsTextureBaking2(object, material, channel)) return true;
  return false;
}

// Make sure the declarations and the exports agree.
[[maybe_unused]] static const MPX_LinearWorkflowInfoProc kLinear = &MPX_LinearWorkflowInfo;
[[maybe_unused]] static const MPX_NeedsTextureBakingProc kNeeds = &MPX_NeedsTextureBaking;
[[maybe_unused]] static const MPX_NeedsTextureBaking2Proc kNeeds2 = &MPX_NeedsTextureBaking2;
