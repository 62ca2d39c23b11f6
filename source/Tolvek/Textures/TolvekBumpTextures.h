#pragma once
// The plug-in's own bump source textures: an analytic bump that derives a
// bump from the texture in its "map" slot ("TextureAnalyticBump", with the
// content's "displace-amount"), and a tangent-space normal map over that
// texture ("TextureNormalMap"). A missing, switched-off or failing source
// reads as black instead of failing the translator.

#include "Textures/TolvekTexture.h"

// What both share: child entry 0 translates the "map" texture, and a
// "TextureBlack" stands in for it when there is none.
class CTolvekSourcedTexture : public CTolvekTexture {
 public:
  CTolvekSourcedTexture(ITolvekSceneServer* sceneServer, void* parent);
  // Gives the stand-in back, then the base's clean-up.
  ~CTolvekSourcedTexture() override;
  // The input takes the source translator's root shader, or the stand-in.
  virtual bool SetSourceParameter(const CUlMpxContent& content, IParameter* parameter);

 private:
  IShader* m_pFallbackShader = nullptr;
};

class CTolvekAnalyticBump : public CTolvekSourcedTexture {
 public:
  CTolvekAnalyticBump(ITolvekSceneServer* sceneServer, void* parent);
  bool CreateShader(const CUlMpxContent& content) override;
  // Binds the coordinate streams (without ray differentials), then the
  // base's update.
  bool Update(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  virtual bool SetAmountParameter(const CUlMpxContent& content, IParameter* parameter);
};

class CTolvekNormalMap : public CTolvekSourcedTexture {
 public:
  CTolvekNormalMap(ITolvekSceneServer* sceneServer, void* parent);
  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
};
