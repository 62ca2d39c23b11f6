#include "Shell/VaxilDisplayAttributes.h"

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekOnlineRendererPipeline.h"

IMPLEMENT_DYNCREATE(CVaxilDisplayAttributes, CDisplayPipelineAttributes)

namespace {
const wchar_t* const kModeName = L"Raytraced with Vaxil";
}

CVaxilDisplayAttributes::CVaxilDisplayAttributes() { CVaxilDisplayAttributes::Defaults(); }

const wchar_t* CVaxilDisplayAttributes::EnglishName() const { return kModeName; }
const wchar_t* CVaxilDisplayAttributes::LocalName() const { return kModeName; }

void CVaxilDisplayAttributes::Defaults() {
  m_FrontMaterial.Default();
  m_BackMaterial.Default();
  m_FrontMaterial.m_Material.SetShine(0.0);
  m_FrontMaterial.m_Material.SetTransparency(0.0);
  m_FrontMaterial.m_Material.SetAmbient(KV_Color(0x80, 0x80, 0x80));
  m_BackMaterial.m_Material.SetAmbient(KV_Color(0x80, 0x80, 0x80));
  SetUuid(TolvekDisplayModeUuid());
  SetPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline));

  // The fixed members: shaded surfaces in their own materials with curves
  // on top, both sides alike, the document's lights and its render
  // background (fill mode 6), no mode lights of its own.
  m_bUseSeparateBack = false;
  m_bShadeSurface = true;
  m_bShowEdges = false;
  m_bShowCurves = true;
  m_bCullBackfaces = false;
  m_bFlatShade = false;
  m_bSingleSided = false;
  m_BackgroundMode = bg_none;
  m_BackgroundBitmap = KV_wString(L"");
  m_LightingScheme = ls_document;
  m_bShowHiddenLights = false;
  m_bUseLightColor = false;
  m_Lights.clear();
  m_AmbientColor = KV_Color(0, 0, 0);
  m_nShadowMapSize = 2048;
  m_nTransparencyPasses = 2;
  m_nNumSamples = 4;
  m_ShadowBias = KV_3dVector(10, 12, 0);
  m_nShadowBitDepth = 257;
  m_nStipplePattern = 0x2820;
}
