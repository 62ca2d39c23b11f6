#pragma once
// The tracker's content types: the video texture (the current camera frame)
// and the camera-tracking GI environment.

#include <ulvane/MpxPlugIn.h>

namespace vispund {
// Registers the content factories with the render kit while initialised.
class CVispundMpxPlugIn : public CUlMpxPlugIn {
 public:
  void RegisterContent(CUlMpxContentFactories& factories) override;
};
}  // namespace vispund
