#pragma once
// The translator of every texture type without a class of its own: the host
// evaluates the texture into an image, which the content manager shares, and
// a "TextureImage" shader samples it. Its type equals no content type, so
// its own shader reaches the owner and the content's mapping is not applied
// (only an extra transform the owner gives).

#include "Textures/TolvekSharedBitmap.h"
#include "Textures/TolvekTexture.h"

class CTolvekEvaluatedTexture : public CTolvekTexture {
 public:
  CTolvekEvaluatedTexture(ITolvekSceneServer* sceneServer, void* parent);

  // Starts afresh: a root shader made before is given back first.
  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // Binds the content's shared image to the sampler input; false, keeping
  // the image held so far, when the host cannot evaluate the content.
  virtual bool SetBitmapParameter(const CUlMpxContent& content, IParameter* parameter);

 private:
  CTolvekSharedBitmap m_bitmap;
};
