/*
 * Lets four composite textures work through another translator's shaders, and drives a colour
 * channel for the single-colour one. A composite is set up with two function pointers, one that
 * builds its recipe and one that makes the inner translator fitting the recipe's top content.
 * Update runs the first each time it gets a texture, and the second only while there is no inner
 * translator. Root shader and Finalize calls pass through to that translator, which the composite
 * owns and deletes.
 */
#include "Textures/TolvekMpxCompositeTextures.h"

#include <new>

#include <ulvane/MpxTexture.h>

#include <Orvex/Vector.h>

#include "Base/TolvekColorConversions.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Textures/TolvekMpxBlend.h"
#include "Textures/TolvekMpxCompositeRecipes.h"
#include "Textures/TolvekMpxSourceTextures.h"
#include "Textures/TolvekTextureChannels.h"

namespace {

// An instance's address serves as a DelegateMaker. A failed allocation gives null instead of
// throwing, and Update turns that into false.
template <class Inner>
CTolvekTexture* NewDelegate(ITolvekSceneServer* sceneServer, void* parent) {
  return new (std::nothrow) Inner(sceneServer, parent);
}

}  // namespace

CTolvekMpxComposite::CTolvekMpxComposite(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type,
                                         Recipe recipe, DelegateMaker makeDelegate)
    : CTolvekTexture(sceneServer, parent), m_recipe(recipe), m_makeDelegate(makeDelegate) {
  SetTypeId(type);
}

CTolvekMpxComposite::~CTolvekMpxComposite() {
  delete m_pDelegateTexture;
  m_pDelegateTexture = nullptr;
}

CTolvekMpxComposite::IShader* CTolvekMpxComposite::GetRootShader() {
  return m_pDelegateTexture != nullptr ? m_pDelegateTexture->GetRootShader() : nullptr;
}

CTolvekMpxComposite::IShader* CTolvekMpxComposite::GetUnadjustedRootShader() {
  return m_pDelegateTexture != nullptr ? m_pDelegateTexture->GetUnadjustedRootShader() : nullptr;
}

bool CTolvekMpxComposite::CreateShader(const CUlMpxContent& content) { return Update(content); }

bool CTolvekMpxComposite::Update(const CUlMpxContent& content) {
  if (CUlMpxTexture::Cast(&content) == nullptr) return false;
  // The tree is freed when this method returns, so it serves the inner translator only during the
  // call below. A null recipe leaves before that translator is touched, so its shaders from an
  // earlier update stay as they were.
  const std::unique_ptr<CUlMpxContent> recipe = m_recipe(content);
  if (recipe == nullptr) return false;
  if (m_pDelegateTexture == nullptr) {
    m_pDelegateTexture = m_makeDelegate(SceneServer(), Parent());
    if (m_pDelegateTexture == nullptr) return false;
    CopySettingsTo(*m_pDelegateTexture);
    return m_pDelegateTexture->CreateShader(*recipe);
  }
  // The settings are handed on again at each update and before the inner translator runs, so that
  // a change made on the composite takes effect in the same pass.
  CopySettingsTo(*m_pDelegateTexture);
  return m_pDelegateTexture->Update(*recipe);
}

// Without an inner translator there is nothing to finish, and that counts as success.
bool CTolvekMpxComposite::Finalize() { return m_pDelegateTexture == nullptr || m_pDelegateTexture->Finalize(); }

bool CTolvekMpxComposite::VisitShaderParameter(const std::string&, IParameter*) { return true; }

// Recipe and inner translator have to be chosen as a pair: a recipe topped by a blend content
// needs the blend translator, one topped by a perturbing content the perturbing one.
CTolvekMpxGranite::CTolvekMpxGranite(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxComposite(sceneServer, parent, uuidGraniteTextureType, &TolvekGraniteRecipe, &NewDelegate<CTolvekMpxBlend>) {}

CTolvekMpxStucco::CTolvekMpxStucco(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxComposite(sceneServer, parent, uuidStuccoTextureType, &TolvekStuccoRecipe, &NewDelegate<CTolvekMpxBlend>) {}

CTolvekMpxMarble::CTolvekMpxMarble(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxComposite(sceneServer, parent, uuidMarbleTextureType, &TolvekMarbleRecipe, &NewDelegate<CTolvekMpxPerturb>) {}

CTolvekMpxWood::CTolvekMpxWood(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpxComposite(sceneServer, parent, uuidWoodTextureType, &TolvekWoodRecipe, &NewDelegate<CTolvekMpxPerturb>) {}

CTolvekMpxSingleColor::CTolvekMpxSingleColor(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidSingleColorTextureType);
  // Update takes the address of entry 0, so the entry has to exist before the first update.
  Children().Append(nullptr);  // 0: the colour's texture
}

CTolvekMpxSingleColor::~CTolvekMpxSingleColor() { TolvekReleaseChannelShader(SceneServer(), &RootShader()); }

bool CTolvekMpxSingleColor::CreateShader(const CUlMpxContent& content) { return Update(content); }

bool CTolvekMpxSingleColor::Update(const CUlMpxContent& content) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  if (texture == nullptr) return false;
  float colour[4];
  TolvekVariantToColor4f(colour, TolvekIsBumpTexture(*texture), content.GetParameter(L"color-one"));
  // The channel goes straight into the root shader slot, and the base class update runs only after
  // that.
  SetColorOrTextureFromParameters(SceneServer(), this, content, L"color-one", L"texture-on-one", L"texture-amount-one",
                                  Orvex::Vector4f(colour[0], colour[1], colour[2], colour[3]), false, false,
                                  &Children()[0], &RootShader());
  return CTolvekTexture::Update(content);
}

bool CTolvekMpxSingleColor::VisitShaderParameter(const std::string&, IParameter*) { return true; }
