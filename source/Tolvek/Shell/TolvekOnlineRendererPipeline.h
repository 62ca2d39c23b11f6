#pragma once
// The display pipeline class of the raytraced display mode, registered with
// the host when the module loads. Until it draws the renderer's frames it
// draws like the host's own pipeline.

#include <ulvane/UlvanePipeline.h>

class CTolvekOnlineRendererPipeline : public CUlvaneDisplayPipeline_OGL {
  DECLARE_DYNCREATE(CTolvekOnlineRendererPipeline)
 public:
  // Whether registering the class with the host succeeded (set once when
  // the module loads).
  static bool Registered();
  static void SetRegistered(bool registered);
};
