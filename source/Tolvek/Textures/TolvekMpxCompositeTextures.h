#pragma once
// The render kit's granite, stucco, marble and wood textures, which have no
// shader of their own: every update builds the texture's recipe of host
// contents (TolvekMpxCompositeRecipes.h) and hands it to an inner blend or
// perturbing translator, which makes and keeps the shaders. The owner sees
// the inner translator's root shader. The single-colour texture is a
// colour-and-texture channel used directly as the root shader.

#include <memory>

#include "Textures/TolvekTexture.h"

class CTolvekMpxComposite : public CTolvekTexture {
 public:
  ~CTolvekMpxComposite() override;

  // The inner translator's shaders; null before the first update.
  IShader* GetRootShader() override;
  IShader* GetUnadjustedRootShader() override;
  // Both build the recipe and update (or first create) the inner translator
  // with it, handing on the environment, invert and projection settings.
  bool CreateShader(const CUlMpxContent& content) override;
  bool Update(const CUlMpxContent& content) override;
  bool Finalize() override;
  // The composite has no shader of its own: every name is accepted.
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

  CTolvekTexture* DelegateTexture() const { return m_pDelegateTexture; }

 protected:
  // The recipe's top content (null when it cannot be made) and a new inner
  // translator for it.
  using Recipe = std::unique_ptr<CUlMpxContent> (*)(const CUlMpxContent& content);
  using DelegateMaker = CTolvekTexture* (*)(ITolvekSceneServer* sceneServer, void* parent);
  CTolvekMpxComposite(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type, Recipe recipe,
                      DelegateMaker makeDelegate);

 private:
  Recipe m_recipe;
  DelegateMaker m_makeDelegate;
  CTolvekTexture* m_pDelegateTexture = nullptr;
};

// A blend of the colours by a noise mask.
class CTolvekMpxGranite : public CTolvekMpxComposite {
 public:
  CTolvekMpxGranite(ITolvekSceneServer* sceneServer, void* parent);
};

// A blend of the colours by a clamped noise mask.
class CTolvekMpxStucco : public CTolvekMpxComposite {
 public:
  CTolvekMpxStucco(ITolvekSceneServer* sceneServer, void* parent);
};

// Straight waves of the colours perturbed by noise.
class CTolvekMpxMarble : public CTolvekMpxComposite {
 public:
  CTolvekMpxMarble(ITolvekSceneServer* sceneServer, void* parent);
};

// Ring waves of the colours perturbed by noise.
class CTolvekMpxWood : public CTolvekMpxComposite {
 public:
  CTolvekMpxWood(ITolvekSceneServer* sceneServer, void* parent);
};

// "color-one", mixed with its "color-one" child by "texture-amount-one"
// while "texture-on-one" is set; child entry 0 holds that child's
// translator. The colour gets the linear-workflow gamma in a bump slot.
class CTolvekMpxSingleColor : public CTolvekTexture {
 public:
  CTolvekMpxSingleColor(ITolvekSceneServer* sceneServer, void* parent);
  // The root shader is a channel shader and goes back as one.
  ~CTolvekMpxSingleColor() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool Update(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
};
