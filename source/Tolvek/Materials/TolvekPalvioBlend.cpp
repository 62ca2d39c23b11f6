/*
 * Turns a blend content into a "SurfaceBlend" shader that mixes the surfaces of two child
 * materials. Create hands the shader class to the shared creation; the parameter visit then calls
 * ParameterVisitor for an input, which picks a virtual setter by name and passes it the current
 * content. The advanced blend reuses this path and replaces only the mix input and the name of the
 * amount.
 */
#include "Materials/TolvekPalvioBlend.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekTexture.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {
const char kTextureInSlot[] = "Blend: Textures in child slots are not supported\n";
}  // namespace

CTolvekPalvioBlend::CTolvekPalvioBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekPalvioBlend(sceneServer, owner, uuidBlendMaterialType) {}

CTolvekPalvioBlend::CTolvekPalvioBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner,
                                       const KV_UUID& type)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, type, 2, new CTolvekRootComponent(sceneServer)) {
  // The elements of this input are surfaces obtained from the child materials, so the release step
  // has to leave them in place.
  m_keptInputs = {"m_aSurfaces"};
  m_bReleaseDescends = false;
}

CTolvekPalvioBlend::~CTolvekPalvioBlend() { ReleaseShared(); }

bool CTolvekPalvioBlend::Create(const CUlMpxContent& content) { return CreateShared(content, "SurfaceBlend"); }

bool CTolvekPalvioBlend::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_aSurfaces") return SetSurfacesParameter(*content, parameter);
  if (name == "m_rMixTexture") return SetMixTextureParameter(*content, parameter);
  if (name == "m_iMixCurveOn") return SetMixCurveOnParameter(*content, parameter);
  if (name == "m_fMixCurveA") return SetMixCurveAParameter(*content, parameter);
  if (name == "m_fMixCurveB") return SetMixCurveBParameter(*content, parameter);
  return UnknownInput("Blend", name);
}

bool CTolvekPalvioBlend::SetSurfacesParameter(const CUlMpxContent& content, IParameter* parameter) {
  const wchar_t* const slots[] = {GetFirstMaterialName(), GetSecondMaterialName()};
  bool result = true;
  // A missing surface ends the loop at once, while a failed Set does not: if Set fails for k = 0,
  // the second child's surface is still fetched, its Set is skipped and the result stays false.
  for (int k = 0; k < 2; ++k) {
    IShader* surface = ChildSurface(content, slots[k], k, kTextureInSlot);
    if (surface == nullptr) return false;
    if (result) result = parameter->Set(surface, k);
  }
  return result;
}

bool CTolvekPalvioBlend::SetMixTextureParameter(const CUlMpxContent& content, IParameter* parameter) {
  // The amount fills all three components, so 0.25 becomes the grey (0.25, 0.25, 0.25).
  const float amount = static_cast<float>(content.GetParameter(GetAmountName()).AsDouble());
  return TolvekSetConstantColorInput(SceneServer(), parameter, Vector3f(amount, amount, amount));
}

bool CTolvekPalvioBlend::SetMixCurveOnParameter(const CUlMpxContent&, IParameter* parameter) {
  return parameter->Set(0);
}

// The library's curve values stay; the curve itself is off.
bool CTolvekPalvioBlend::SetMixCurveAParameter(const CUlMpxContent&, IParameter*) { return true; }
// True without touching the parameter counts the input as handled; without its branch in
// ParameterVisitor the name would be reported as unknown and fail.
bool CTolvekPalvioBlend::SetMixCurveBParameter(const CUlMpxContent&, IParameter*) { return true; }

CTolvekPalvioAdvancedBlend::CTolvekPalvioAdvancedBlend(ITolvekSceneServer* sceneServer,
                                                       CTolvekMaterialWrapper* owner)
    : CTolvekPalvioBlend(sceneServer, owner, TolvekPalvioContentType(L"palvio-advanced-blend")) {}

CTolvekPalvioAdvancedBlend::~CTolvekPalvioAdvancedBlend() {
  // Runs before the texture is deleted, and again from the base destructor, so ReleaseShared must
  // tolerate a second call.
  ReleaseShared();
  delete m_pAmountTexture;
  m_pAmountTexture = nullptr;
}

bool CTolvekPalvioAdvancedBlend::SetMixTextureParameter(const CUlMpxContent& content, IParameter* parameter) {
  const float amount = content.GetParameter(GetAmountName()).AsFloat();
  // The field's address is passed so that the helper can set the texture, which this object
  // deletes in its destructor.
  return TolvekSetChannelInput(SceneServer(), content, L"amount", Vector4f(amount, amount, amount, amount),
                               &m_pAmountTexture, parameter);
}
