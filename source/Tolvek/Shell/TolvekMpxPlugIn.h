#pragma once
// The plug-in as the render kit sees it: a render plug-in that supports
// every feature, takes contents made for the older renderer as compatible
// and registers the plug-in's contents. Made first thing at load, deleted at
// unload.

#include <ulvane/MpxPlugIn.h>

class CTolvekMpxPlugIn : public CUlMpxRenderPlugIn {
 public:
  // "IsCompatibleWithContent" of a content made for the older renderer
  // answers this object (compatible); everything else is the render kit's.
  void* EVF(const wchar_t* functionName, void* data) override;
  KV_UUID PlugInId() const override;
  void GetVersion(int& major, int& minor, int& build) const override;
  CUlvanePlugIn* PlugIn() const override;
  bool SupportsFeature(const KV_UUID& feature) const override;
  bool Initialize() override;
  void Uninitialize() override;
  void RegisterContent(CUlMpxContentFactories& factories) override;
  void OnRenderWindowClosed() override {}
  bool CanRenderPreviews() const override { return false; }
  bool RenderContentPreview(const CUlMpxContent& content, int width, int height) override;
};
