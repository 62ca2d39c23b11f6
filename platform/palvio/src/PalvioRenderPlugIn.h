#pragma once
// The render plug-in the module registers with the render kit under its
// plug-in uuid: it has a sun, a ground plane and a sky light, and its
// content factories go with it.

#include <ulvane/MpxPlugIn.h>

namespace palvio {
class CPalvioRenderPlugIn : public CUlMpxRenderPlugIn {
 public:
  KV_UUID PlugInId() const override;
  bool SupportsFeature(const KV_UUID& feature) const override;
  void RegisterContent(CUlMpxContentFactories& factories) override;
};
}  // namespace palvio
