#pragma once
// The checker textures: the 3-D checker ("TextureMpx3DChecker") and the
// 2-D checker ("TextureMpx2DChecker"), which shares everything but its
// shader class and content type. Inputs: the two colours, the mapping and
// m_iRemapToTileSize from "remap-textures".

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpx3DChecker : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpx3DChecker(ITolvekSceneServer* sceneServer, void* parent);

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 protected:
  CTolvekMpx3DChecker(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type, const char* shaderClass);

 private:
  const char* m_shaderClass;
};

class CTolvekMpx2DChecker : public CTolvekMpx3DChecker {
 public:
  CTolvekMpx2DChecker(ITolvekSceneServer* sceneServer, void* parent);
};
