#pragma once
// The Perlin marble texture ("TextureMpxPerlinMarble"): veins of the two
// colours by size, levels, noise and blur, each colour resaturated. The
// shader reads the scene's improved-noise permutation, bound once when the
// shader is made.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxPerlinMarble : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxPerlinMarble(ITolvekSceneServer* sceneServer, void* parent);

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
};
