#pragma once
// The host's bitmap texture as a "TextureImage" over the content manager's
// shared image of the file. The image is read from a neutralised copy of the
// content (no repeat, offset or rotation, mesh coordinates, neutral colour
// adjustments), so every mapping and adjustment of the same file shares one
// image; the mapping goes to the coordinate generator and the adjustments to
// the adjustment wrapper instead.
//
// The HDR child is the inner image of an HDR or EXR texture: the image read
// flat, unrotated and unscaled, mapped by the content's own local mapping;
// the projection texture around it re-projects and scales it.

#include "Textures/TolvekSharedBitmap.h"
#include "Textures/TolvekTexture.h"

class CUlMpxTexture;

class CTolvekMpxBitmap : public CTolvekTexture {
 public:
  CTolvekMpxBitmap(ITolvekSceneServer* sceneServer, void* parent);

  // Starts afresh: a root shader made before is given back first.
  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // Binds the shared image of the content's neutralised copy to the sampler
  // input; false, keeping the image held so far, when there is no copy or
  // no image.
  virtual bool SetBitmap(const CUlMpxContent& content, IParameter* parameter);

 protected:
  // SetBitmap with a step that changes the copy before it is neutralised.
  bool BindNeutralCopy(const CUlMpxContent& content, IParameter* parameter, void (*prepare)(CUlMpxTexture&));

 private:
  CTolvekSharedBitmap m_image;
};

class CTolvekHDRChild : public CTolvekMpxBitmap {
 public:
  CTolvekHDRChild(ITolvekSceneServer* sceneServer, void* parent);

  // The copy is also set to planar in and out, no rotation, multiplier 1
  // and tone mapping 2 before it is read.
  bool SetBitmap(const CUlMpxContent& content, IParameter* parameter) override;
  // The content's local mapping alone, without an extra transform.
  bool GetLocalTransform(const CUlMpxContent& content, IParameter* parameter) override;
};

// Makes a texture neutral: repeat 1, offset and rotation 0, projection 0
// (mesh texture coordinates) and colour adjustments that change nothing.
void TolvekNeutraliseTexture(CUlMpxTexture& texture);
