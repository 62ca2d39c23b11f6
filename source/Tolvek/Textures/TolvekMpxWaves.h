#pragma once
// The waves texture ("TextureMpxWaves"): the two colours along linear or
// concentric waves, with contrasts and a wave width that a texture in the
// child slot "wave-width-tex" may give instead (child entry 2). Without that
// texture the width input holds a black shader made once and kept.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxWaves : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxWaves(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxWaves() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 private:
  // The wave-width child when it is a texture and "wave-width-tex-on" is
  // set; null otherwise.
  static const CUlMpxContent* WaveWidthTexture(const CUlMpxContent& content);
  bool SetWaveWidthTexture(const CUlMpxContent& content, IParameter* parameter);

  IShader* m_pBlackShader = nullptr;
};
