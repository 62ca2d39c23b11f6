#pragma once
// The tile texture ("TextureMpxTile"): tiles in colour one and joints in
// colour two, with phase shifts and joint widths along x, y and z and the
// tile type from "tile-type".

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxTile : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxTile(ITolvekSceneServer* sceneServer, void* parent);

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

  // "3d-rectangular" 0, "2d-rectangular" 1, "2d-triangular" 2,
  // "2d_hexagonal" 3, "2d_octagonal" 4, compared without regard to case;
  // any other text 0.
  static int TileType(const std::wstring& name);
};
