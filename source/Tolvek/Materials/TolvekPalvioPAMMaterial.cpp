/*
 * Holds the common part of the advanced material: it makes the components, maps surface input
 * names to setters and turns the opacity colour into a transparency. ParameterVisitor tries the
 * base class's inputs first, then calls setters, some of which derived classes supply. The
 * refraction and back-face switches both rest on Transparency and OpacityTextureOn, so they share
 * one reading of the opacity. Derived constructors may swap components, and derived destructors
 * must release the surface before this class deletes them.
 */
#include "Materials/TolvekPalvioPAMMaterial.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

constexpr const wchar_t* kOpacity = L"ams-opacity-color";

bool Is(const Vector3f& colour, float value) { return colour.x == value && colour.y == value && colour.z == value; }

}  // namespace

CTolvekPalvioPAMMaterial::CTolvekPalvioPAMMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner,
                                                   const KV_UUID& type)
    : CTolvekMaterialWrapper(sceneServer, owner) {
  m_pRootComponent = new CTolvekRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekPAMHighlightComponent(sceneServer);
  m_pBumpComponent = new CTolvekPAMBumpComponent(sceneServer);
  m_pBRDFComponent = new CTolvekPAMBRDFComponent(sceneServer);
  m_pRefractionComponent = new CTolvekPAMRefractionComponent(sceneServer);
  m_typeId = type;
}

// The derived part is already destroyed at this point, so a virtual release visit would not reach
// the family's override.
CTolvekPalvioPAMMaterial::~CTolvekPalvioPAMMaterial() {
  DeleteBaseParts();
  delete m_pBRDFComponent;
  m_pBRDFComponent = nullptr;
  delete m_pRefractColorTexture;
  m_pRefractColorTexture = nullptr;
}

// Ownership of the component passes to this object, and a pointer taken earlier from
// GetBRDFComponent is no longer valid. The argument must not be the current component, because
// that one is deleted first.
void CTolvekPalvioPAMMaterial::ReplaceBRDFComponent(ITolvekMaterialComponent* component) {
  delete m_pBRDFComponent;
  m_pBRDFComponent = component;
}

void CTolvekPalvioPAMMaterial::ReplaceRefractionComponent(ITolvekMaterialComponent* component) {
  delete m_pRefractionComponent;
  m_pRefractionComponent = component;
}

bool CTolvekPalvioPAMMaterial::Create(const CUlMpxContent& content) { return CreateShared(content, "SurfaceAssembly"); }

bool CTolvekPalvioPAMMaterial::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, m_pBumpComponent, m_pHighlightComponent, m_pBRDFComponent,
                                 m_pReflectionComponent, m_pRefractionComponent});
}

bool CTolvekPalvioPAMMaterial::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* current = CurrentContent();
  if (current == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *current;
  bool result = false;
  // A true return means that the base class took the name; result then holds its outcome, which
  // may be false.
  if (VisitBaseInput(name, content, parameter, result)) return result;
  if (name == "m_rBRDFBase") return ConnectBRDF(content, parameter);
  if (name == "m_rBaseLevel") return SetDefaultInput(parameter, "TextureWhite");
  if (name == "m_rLuminosityColor") return SetLuminosityColorParameter(content, parameter);
  if (name == "m_iDoReflect") return SetDoReflectParameter(content, parameter);
  if (name == "m_iDoBackfaceReflect") return SetDoBackfaceReflectParameter(content, parameter);
  if (name == "m_rReflectColor") return SetReflectColorParameter(content, parameter);
  if (name == "m_iDoRefract") return SetDoRefractParameter(content, parameter);
  if (name == "m_rRefractColor") return SetRefractColorParameter(content, parameter);
  return UnknownInput(VisitorName(), name);
}

// The component is updated before its shader is fetched, so the input gets the shader for the
// current content. If the update fails, the input stays as it was.
bool CTolvekPalvioPAMMaterial::ConnectBRDF(const CUlMpxContent& content, IParameter* parameter) {
  if (m_pBRDFComponent == nullptr || !m_pBRDFComponent->Update(content)) return false;
  return parameter->Set(m_pBRDFComponent->GetShader());
}

// An opacity of (0.25, 0.5, 1) gives a transparency of (0.75, 0.5, 0), or comes back unchanged
// when OpacityIsTransparency is true.
Vector3f CTolvekPalvioPAMMaterial::Transparency(const CUlMpxContent& content) const {
  const Vector3f opacity = TolvekFieldColor3(content, kOpacity);
  if (OpacityIsTransparency(content)) return opacity;
  return Vector3f(1.0f - opacity.x, 1.0f - opacity.y, 1.0f - opacity.z);
}

bool CTolvekPalvioPAMMaterial::OpacityTextureOn(const CUlMpxContent& content) const {
  float percent = 0.0f;
  return CUlMpxTexture::Cast(TolvekEnabledChildTexture(content, kOpacity, percent)) != nullptr;
}

// With inverse reading, a black opacity without a texture gives a transparency of (1, 1, 1) and
// the value 0. An enabled texture gives 1, because the plain colour alone no longer decides the
// transparency.
bool CTolvekPalvioPAMMaterial::SetDoBackfaceReflectParameter(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(Is(Transparency(content), 1.0f) && !OpacityTextureOn(content) ? 0 : 1);
}

// The test is exact: with inverse reading, a white opacity turns refraction off, while (1, 1,
// 0.99) leaves it on. The outcome is also kept in m_bRefractionOn.
bool CTolvekPalvioPAMMaterial::SetDoRefractParameter(const CUlMpxContent& content, IParameter* parameter) {
  m_bRefractionOn = !(Is(Transparency(content), 0.0f) && !OpacityTextureOn(content));
  return parameter->Set(m_bRefractionOn ? 1 : 0);
}

bool CTolvekPalvioPAMMaterial::SetRefractColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  Vector4f colour = TolvekFieldColor4(content, kOpacity);
  const bool asItIs = OpacityIsTransparency(content);
  // Alpha is set to 1 and not inverted, since inverting an alpha of 1 would give 0. The last
  // argument below inverts the texture too, which keeps it in step with the colour.
  if (!asItIs) colour = Vector4f(1.0f - colour.x, 1.0f - colour.y, 1.0f - colour.z, 1.0f);
  return TolvekSetChannelInput(SceneServer(), content, kOpacity, colour, &m_pRefractColorTexture, parameter, !asItIs);
}

bool CTolvekPalvioPAMMaterial::SetHighlightLevel(const CUlMpxContent& content, IParameter* parameter) {
  return SetHighlightLevelChannel(content, parameter, 1.0f);
}
