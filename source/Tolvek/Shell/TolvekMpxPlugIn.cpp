/*
 * Answers the render kit's calls for the plug-in, mostly by passing them to the base class or to
 * the plug-in's own identity and object.
 */
#include "Shell/TolvekMpxPlugIn.h"

#include <cwchar>

#include <ulvane/MpxContent.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekPlugIn.h"

// The name is compared before the cast because data is read as a content only for this query; a
// null name or null data goes straight to the base class.
void* CTolvekMpxPlugIn::EVF(const wchar_t* functionName, void* data) {
  if (functionName && data && std::wcscmp(functionName, L"IsCompatibleWithContent") == 0 &&
      static_cast<const CUlMpxContent*>(data)->RenderEngineId() == TolvekPalvio2EngineUuid())
    return this;
  return CUlMpxRenderPlugIn::EVF(functionName, data);
}

KV_UUID CTolvekMpxPlugIn::PlugInId() const { return TolvekPlugInUuid(); }

void CTolvekMpxPlugIn::GetVersion(int& major, int& minor, int& build) const {
  major = 4;
  minor = 50;
  build = 1;
}

CUlvanePlugIn* CTolvekMpxPlugIn::PlugIn() const { return TolvekPlugIn(); }

bool CTolvekMpxPlugIn::SupportsFeature(const KV_UUID& feature) const {
  (void)feature;
  return true;
}

bool CTolvekMpxPlugIn::Initialize() { return CUlMpxRenderPlugIn::Initialize(); }

void CTolvekMpxPlugIn::Uninitialize() { CUlMpxRenderPlugIn::Uninitialize(); }

void CTolvekMpxPlugIn::RegisterContent(CUlMpxContentFactories& factories) {
  CUlMpxRenderPlugIn::RegisterContent(factories);
}

bool CTolvekMpxPlugIn::RenderContentPreview(const CUlMpxContent& content, int width, int height) {
  (void)content, (void)width, (void)height;
  // Matches CanRenderPreviews, which answers false.
  return false;
}
