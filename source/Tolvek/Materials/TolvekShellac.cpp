/*
 * Fills the three inputs of a layered surface: two child surfaces and the amount that mixes them.
 * ParameterVisitor picks the setter by input name; both layers share SetLayerParameter, while
 * SetAmountParameter turns a number or a texture into one shader. The amount's texture and shader
 * stay in members between updates and are freed by the destructor.
 */
#include "Materials/TolvekShellac.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekShellac::CTolvekShellac(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekChildSurfaceMaterial(sceneServer, owner, TolvekPalvioContentType(L"palvio-shellac"), 2,
                                  new CTolvekBasicRootComponent(sceneServer)) {
  // These inputs hold child surfaces or the amount shader, which the destructor releases through
  // its own member.
  m_keptInputs = {"m_rBase", "m_rShellac", "m_rAmount"};
}

CTolvekShellac::~CTolvekShellac() {
  ReleaseShared();
  delete m_pAmountTexture;
  m_pAmountTexture = nullptr;
  TolvekReleaseChannelShader(SceneServer(), &m_pAmountShader);
}

bool CTolvekShellac::Create(const CUlMpxContent& content) { return CreateOfType(content, "TolvekSurfaceShellac"); }

// Layer 0 reads "base" and any other value reads "shellac". If no surface comes back, the input is
// left untouched and the result is false.
bool CTolvekShellac::SetLayerParameter(int layer, const CUlMpxContent& content, IParameter* parameter) {
  IShader* surface = ChildSurface(content, layer == 0 ? L"base" : L"shellac", layer,
                                  "Shellac: Textures in child slot are not supported\n");
  return surface != nullptr && parameter->Set(surface);
}

// The number fills all four components, so 0.4 becomes (0.4, 0.4, 0.4, 0.4) and a reader of any
// one component gets the same amount. Texture and shader go in by address, so the helper can
// replace what an earlier update left there.
bool CTolvekShellac::SetAmountParameter(const CUlMpxContent& content, IParameter* parameter) {
  const float amount = content.GetParameter(L"amount").AsFloat();
  if (!SetColorOrTexture(SceneServer(), nullptr, content, L"amount", Vector4f(amount, amount, amount, amount), false,
                         false, &m_pAmountTexture, &m_pAmountShader))
    return false;
  return parameter->Set(m_pAmountShader);
}

bool CTolvekShellac::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  // Counts as handled without being changed.
  if (name == "m_rAccumColor") return true;
  if (name == "m_rBase") return SetLayerParameter(0, *content, parameter);
  if (name == "m_rShellac") return SetLayerParameter(1, *content, parameter);
  if (name == "m_rAmount") return SetAmountParameter(*content, parameter);
  return UnknownInput("Shellac", name);
}
