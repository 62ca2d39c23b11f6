/*
 * Builds one surface out of the classic record that the host simulates for a content. Update
 * refills m_hostMaterial and then visits the surface shader's inputs; ParameterVisitor answers
 * each by name with a number, a colour or texture shader, or the shader of a component updated
 * from the same record. For several values a field of the content overrides the record.
 * ReleaseVisitor is the counterpart that lets go of input shaders, sparing those held elsewhere,
 * so the two visitors must agree on which inputs those are.
 */
#include "Materials/TolvekSimulatedMaterial.h"

#include <ulvane/MpxContent.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekBasicHighlightComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekRootComponent.h"
#include "Materials/TolvekSimulatedBRDFComponent.h"
#include "Materials/TolvekSimulatedBumpComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "Utilities/QFTServices.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Each component updates from the record, then the input takes its shader.
template <class Component>
bool ConnectFromRecord(Component* component, const CUlMpxContent& content, const KV_Material& material,
                       IParameter* parameter) {
  // Callers pass the result of a dynamic_cast, so a component of another kind arrives here as null
  // and the input is refused. The component must update before GetShader is called, since the
  // update may make or change its shader.
  if (component == nullptr || parameter == nullptr) return false;
  if (!component->UpdateFromMaterial(content, material)) return false;
  return parameter->Set(component->GetShader());
}

// The member pointer lets one helper serve every kind of slot. A content that is not a host
// material gives an empty name, which callers must expect.
std::wstring SlotOf(const CUlMpxContent& content, std::wstring (CUlMpxMaterial::*slot)() const) {
  const CUlMpxMaterial* host = CUlMpxMaterial::Cast(&content);
  return host != nullptr ? (host->*slot)() : std::wstring();
}

}  // namespace

CTolvekSimulatedMaterial::CTolvekSimulatedMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner) {
  m_pRootComponent = new CTolvekBasicRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekSimulatedHighlightComponent(sceneServer);
  m_pReflectionComponent = new CTolvekSimulatedReflectionComponent(sceneServer);
  m_pRefractionComponent = new CTolvekSimulatedRefractionComponent(sceneServer);
  m_pBumpComponent = new CTolvekSimulatedBumpComponent(sceneServer);
  m_pBRDFComponent = new CTolvekSimulatedBRDFComponent(sceneServer);
  m_bReflectionOn = false;
  m_bRefractionOn = false;
  m_typeId = TolvekSimulatedMaterialType();
}

// The five components in the loop share one pointer type and can be cleared through their
// addresses; the BRDF component is held by its own type and is deleted separately. The colour and
// Fresnel shaders are released through the session, the texture wrappers by plain delete.
CTolvekSimulatedMaterial::~CTolvekSimulatedMaterial() {
  ReleaseSurface();
  CTolvekPalvio* session = SceneServer()->GetSession();
  TolvekReleaseShader(session, m_pReflectColor);
  TolvekReleaseShader(session, m_pFresnelTexture);
  TolvekReleaseChannelShader(SceneServer(), &m_pRefractColor);
  for (ITolvekMaterialComponent** component : {&m_pRootComponent, &m_pHighlightComponent, &m_pBumpComponent,
                                               &m_pReflectionComponent, &m_pRefractionComponent}) {
    delete *component;
    *component = nullptr;
  }
  delete m_pBRDFComponent;
  m_pBRDFComponent = nullptr;
  delete m_pRefractColorTexture;
  m_pRefractColorTexture = nullptr;
  delete m_pEmissionTexture;
  m_pEmissionTexture = nullptr;
}

// Only warns: Create and Update carry on with such a content as with any other.
void CTolvekSimulatedMaterial::WarnIfNative(const CUlMpxContent& content) const {
  if (!IsNativeMaterialType(content)) return;
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (session != nullptr && session->GetConsole() != nullptr)
    session->GetConsole()->Warning("%s", "Updating simulated material with a material that has native support\n");
}

bool CTolvekSimulatedMaterial::Create(const CUlMpxContent& content) {
  WarnIfNative(content);
  return CreateShared(content, "SurfaceKV_MaterialAssembly");
}

bool CTolvekSimulatedMaterial::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, m_pBRDFComponent, m_pReflectionComponent, m_pRefractionComponent,
                                 m_pBumpComponent, m_pHighlightComponent});
}

void CTolvekSimulatedMaterial::PrepareSurface() { BindVertexColors(TolvekOlderRendererCurrent()); }

bool CTolvekSimulatedMaterial::Update(const CUlMpxContent& content) {
  if (m_pRootComponent == nullptr) return false;
  // A content already translated counts as success, and neither the record nor the shader inputs
  // are touched.
  if (IsTranslated(content)) return true;
  m_sName = content.InstanceName().c_str();
  WarnIfNative(content);
  // The record is a member that outlives the update, so it goes back to its defaults first;
  // otherwise values of the previous content could remain in it.
  m_hostMaterial.Default();
  TolvekSimulateMaterial(content, m_hostMaterial);
  // The result is held back so that CompleteUpdate runs even after a failed visit; Update returns
  // true only if both succeed.
  const bool visited = VisitSurface(content);
  if (!CompleteUpdate(content)) return false;
  return visited;
}

// The content's field wins over the record, even when it is zero: a field of 0.0 with a record of
// 0.4 gives 0.0. Transparency and LightingDisabled follow the same rule.
double CTolvekSimulatedMaterial::Reflectivity(const CUlMpxContent& content) const {
  const CUlMpxVariant value = content.GetParameter(L"mpx_richsim_reflectivity");
  return value.IsNull() ? m_hostMaterial.Reflectivity() : value.AsDouble();
}

double CTolvekSimulatedMaterial::Transparency(const CUlMpxContent& content) const {
  const CUlMpxVariant value = content.GetParameter(L"mpx_richsim_transparency");
  return value.IsNull() ? m_hostMaterial.Transparency() : value.AsDouble();
}

bool CTolvekSimulatedMaterial::LightingDisabled(const CUlMpxContent& content) const {
  const CUlMpxVariant value = content.GetParameter(L"mpx_richsim_disable-lighting");
  return value.IsNull() ? m_hostMaterial.m_bDisableLighting : value.AsBool();
}

// A child in the slot decides by its own "texture-on" value, and the record is then not asked.
// Without a child, a transparency texture in the record counts only if the caller allows it
// through recordFallback.
bool CTolvekSimulatedMaterial::TransparencyTextureOn(const CUlMpxContent& content, bool recordFallback) const {
  const std::wstring slot = SlotOf(content, &CUlMpxMaterial::TransparencyTextureChildSlotName);
  if (!slot.empty() && content.FindChild(slot.c_str()) != nullptr) {
    const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(slot.c_str());
    return content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on").AsBool();
  }
  return recordFallback && m_hostMaterial.FindTexture(KV_Texture::transparency_texture) >= 0;
}

// Works only while there is a current content, and reads m_hostMaterial, so the record must be
// filled before the visit. Each branch returns its setter's result; an unknown name is printed and
// refused.
bool CTolvekSimulatedMaterial::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* current = CurrentContent();
  if (current == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *current;
  const KV_Material& material = m_hostMaterial;
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (name == "m_rAccumColor") return true;
  if (name == "m_rBRDFBase") return ConnectFromRecord(m_pBRDFComponent, content, material, parameter);
  if (name == "m_rBaseLevel" || name == "m_rHighlightLevel") return SetWhiteHighlightLevel(content, material, parameter);
  if (name == "m_rLuminosityColor") return SetDefaultShader(session, parameter, "TextureBlack");
  if (name == "m_iDoReflect") {
    // The switch is stored as well as sent, so the material's own flag and the shader's input
    // cannot differ.
    m_bReflectionOn = Reflectivity(content) > 0.0;
    return parameter->Set(m_bReflectionOn ? 1 : 0);
  }
  if (name == "m_iDoBackfaceReflect") {
    // Off only when transparency is about 1 and no switched-on texture sits in the slot.
    // Transparency 1.0 without a child gives 0, while 0.5 gives 1. A texture known only to the
    // record does not count here, unlike for refraction below.
    const bool opaqueBack = !QFTIsFuzzyEqual(Transparency(content), 1.0, 3) || TransparencyTextureOn(content, false);
    return parameter->Set(opaqueBack ? 1 : 0);
  }
  if (name == "m_rReflectProbe") return ConnectSimulatedReflection(content, material, parameter);
  if (name == "m_rReflectColor") return SetReflectColor(content, parameter);
  if (name == "m_iDoRefract") {
    // A texture can switch refraction on by itself: transparency 0.0 with a transparency texture
    // in the record and an empty slot still gives 1.
    m_bRefractionOn = Transparency(content) > 0.0 || TransparencyTextureOn(content, true);
    return parameter->Set(m_bRefractionOn ? 1 : 0);
  }
  if (name == "m_rRefractProbe") return ConnectSimulatedRefraction(content, material, parameter);
  if (name == "m_rRefractColor") return SetRefractColor(content, parameter);
  if (name == "m_rEmissionColor") return SetEmissionColor(content, parameter);
  // The host's flag says disabled and the shader's says enabled, hence the swapped values.
  if (name == "m_iDoLighting") return parameter->Set(LightingDisabled(content) ? 0 : 1);
  if (name == "m_rBRDFHighlight") return ConnectSimulatedHighlight(content, material, parameter);
  if (name == "m_rBump") return ConnectSimulatedBump(content, material, parameter);
  if (name == "m_rLightManager") return SetLightManager(content, parameter);
  Print(CQFTString("SimulatedMaterial::ParameterVisitor: Unknown shader parameter: ") + name.c_str() + "\n");
  return false;
}

// The member has the general component type, which lacks UpdateFromMaterial, so it is cast down
// first. Reflection, refraction and bump are connected in the same way.
bool CTolvekSimulatedMaterial::ConnectSimulatedHighlight(const CUlMpxContent& content, const KV_Material& material,
                                                         IParameter* parameter) {
  return ConnectFromRecord(dynamic_cast<CTolvekSimulatedHighlightComponent*>(m_pHighlightComponent), content, material,
                           parameter);
}

// Serves both the base and the highlight level, which are plain white whatever the content or the
// record says.
bool CTolvekSimulatedMaterial::SetWhiteHighlightLevel(const CUlMpxContent&, const KV_Material&, IParameter* parameter) {
  return SetDefaultShader(SceneServer()->GetSession(), parameter, "TextureWhite");
}

bool CTolvekSimulatedMaterial::ConnectSimulatedReflection(const CUlMpxContent& content, const KV_Material& material,
                                                          IParameter* parameter) {
  return ConnectFromRecord(dynamic_cast<CTolvekSimulatedReflectionComponent*>(m_pReflectionComponent), content,
                           material, parameter);
}

bool CTolvekSimulatedMaterial::ConnectSimulatedRefraction(const CUlMpxContent& content, const KV_Material& material,
                                                          IParameter* parameter) {
  return ConnectFromRecord(dynamic_cast<CTolvekSimulatedRefractionComponent*>(m_pRefractionComponent), content,
                           material, parameter);
}

bool CTolvekSimulatedMaterial::ConnectSimulatedBump(const CUlMpxContent& content, const KV_Material& material,
                                                    IParameter* parameter) {
  return ConnectFromRecord(dynamic_cast<CTolvekSimulatedBumpComponent*>(m_pBumpComponent), content, material,
                           parameter);
}

// Puts a grey of the reflectivity on the input, either directly or wrapped in a Fresnel texture.
// Fresnel is chosen when transparency is about 1 or reflectivity about 0.99, but a
// "mpx_richsim_fresnel_on" field overrides that either way. Reflectivity 0.99 with transparency
// 0.3 turns it on; the same values with the field false give the plain grey.
bool CTolvekSimulatedMaterial::SetReflectColor(const CUlMpxContent& content, IParameter* parameter) {
  const double reflectivity = Reflectivity(content);
  bool fresnel = QFTIsFuzzyEqual(Transparency(content), 1.0, 3) || QFTIsFuzzyEqual(reflectivity, 0.99, 3);
  const CUlMpxVariant fresnelOn = content.GetParameter(L"mpx_richsim_fresnel_on");
  if (!fresnelOn.IsNull()) fresnel = fresnelOn.AsBool();
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (!SetToShader(session, m_pReflectColor, "TextureConstantColor")) return false;
  const float r = static_cast<float>(reflectivity);
  m_pReflectColor->SetParameter(nullptr, "m_vColor", Vector3f(r, r, r));
  if (!fresnel) return parameter->Set(m_pReflectColor);
  // Made at the first need and then kept. ReleaseDefaults belongs inside this block: it runs on
  // the new texture before m_rColor receives m_pReflectColor, and not again on later updates, when
  // the input already holds that shared shader.
  if (m_pFresnelTexture == nullptr) {
    if (!SetToShader(session, m_pFresnelTexture, "TextureFresnel")) return false;
    ReleaseDefaults(m_pFresnelTexture);
  }
  // Set on every pass, not just the first, so the texture refers to the current colour shader.
  m_pFresnelTexture->SetParameter(nullptr, "m_rColor", m_pReflectColor);
  m_pFresnelTexture->SetParameter(nullptr, "m_fFresnelIOR", 1.52f);
  return parameter->Set(m_pFresnelTexture);
}

bool CTolvekSimulatedMaterial::SetRefractColor(const CUlMpxContent& content, IParameter* parameter) {
  const float t = static_cast<float>(Transparency(content));
  IShader* held = nullptr;
  // Only checks that the input can be read; the shader it returns is not used, because the result
  // is kept in m_pRefractColor.
  if (!parameter->Get(held)) return false;
  const std::wstring slot = SlotOf(content, &CUlMpxMaterial::TransparencyTextureChildSlotName);
  // Transparency becomes a grey with alpha 1, so 0.25 gives (0.25, 0.25, 0.25, 1). An empty slot
  // name, from a content that is not a host material, leaves the record's transparency texture as
  // the possible source.
  if (!SetColorOrTextureWithFallback(SceneServer(), content, m_hostMaterial, slot.c_str(), Vector4f(t, t, t, 1.0f),
                                     KV_Texture::transparency_texture, true, false, &m_pRefractColorTexture,
                                     &m_pRefractColor))
    return false;
  return parameter->Set(m_pRefractColor);
}

// The colour comes from the content's emission field or the record, the texture from the
// environment slot or the record's environment texture.
bool CTolvekSimulatedMaterial::SetEmissionColor(const CUlMpxContent& content, IParameter* parameter) {
  float rgba[4] = {0, 0, 0, 0};
  const CUlMpxVariant emission = content.GetParameter(L"mpx_richsim_emission");
  // Wrapping the record's colour in a variant lets both sources go through the same conversion.
  TolvekVariantToColor4f(rgba, true,
                         emission.IsNull() ? CUlMpxVariant(CUlMpxColor(m_hostMaterial.Emission())) : emission);
  // Unlike the refraction colour, this shader has no member of its own: the pointer starts with
  // what the input holds and the result goes back there.
  IShader* shader = nullptr;
  if (!parameter->Get(shader)) return false;
  const std::wstring slot = SlotOf(content, &CUlMpxMaterial::EnvironmentTextureChildSlotName);
  if (!SetColorOrTextureWithFallback(SceneServer(), content, m_hostMaterial, slot.c_str(),
                                     Vector4f(rgba[0], rgba[1], rgba[2], rgba[3]), KV_Texture::environment_texture,
                                     false, true, &m_pEmissionTexture, &shader))
    return false;
  return parameter->Set(shader);
}

// Returns true for every input, so one that is null or kept does not count as a failure.
bool CTolvekSimulatedMaterial::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  if (parameter == nullptr) return true;
  // Shaders on these inputs come from the components, the light manager or members such as
  // m_pReflectColor, which the destructor releases itself. Inputs not listed, such as
  // m_rEmissionColor and m_rLuminosityColor, have their shaders released below. A new input whose
  // shader is held in a member belongs in this list, or that shader would be released here as
  // well.
  for (const char* kept : {"m_rBRDFHighlight", "m_rBRDFBase", "m_rBump", "m_rReflectProbe", "m_rRefractProbe",
                           "m_rLightManager", "m_rReflectColor", "m_rRefractColor"})
    if (name == kept) return true;
  ReleaseInputShaders(parameter);
  return true;
}
