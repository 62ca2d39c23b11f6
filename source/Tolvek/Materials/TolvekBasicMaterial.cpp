/*
 * Translates the host's basic material into one surface shader assembled from components for root,
 * BRDF, highlight, bump, reflection and refraction. Create makes the surface and its components;
 * ParameterVisitor then handles one surface input per call, either updating a component and
 * plugging in its shader or computing a value from the content. Reflection and refraction colours
 * are small shaders with channels of their own, which UseColorShader makes or reuses and
 * ReleaseVisitor takes apart. The transparency and emission translators are kept between updates.
 */
#include "Materials/TolvekBasicMaterial.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekTestFlags.h"
#include "Materials/TolvekBasicHighlightComponent.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "Utilities/QFTServices.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

bool IsAbout(double value, double target, int digits) { return QFTIsFuzzyEqual(value, target, digits); }

}  // namespace

// The BRDF component is a plain member, while the other five are allocated here and deleted in the
// destructor.
CTolvekBasicMaterial::CTolvekBasicMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner), m_BRDFComponent(sceneServer) {
  m_pRootComponent = new CTolvekBasicRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekBasicHighlightComponent(sceneServer);
  m_pBumpComponent = new CTolvekBasicBumpComponent(sceneServer);
  m_pReflectionComponent = new CTolvekBasicReflectionComponent(sceneServer);
  m_pRefractionComponent = new CTolvekBasicRefractionComponent(sceneServer);
  m_bReflectionOn = false;
  m_bRefractionOn = false;
  m_typeId = uuidBasicMaterialType;
}

// The surface is released first, while the components and translators behind its inputs still
// exist. The loop takes the addresses of the members so that it can null the members themselves
// rather than copies of them.
CTolvekBasicMaterial::~CTolvekBasicMaterial() {
  ReleaseSurface();
  for (ITolvekMaterialComponent** component : {&m_pRootComponent, &m_pHighlightComponent, &m_pBumpComponent,
                                               &m_pReflectionComponent, &m_pRefractionComponent}) {
    delete *component;
    *component = nullptr;
  }
  delete m_pTransparencyTexture;
  m_pTransparencyTexture = nullptr;
  delete m_pEnvironmentTexture;
  m_pEnvironmentTexture = nullptr;
}

// A content of another type is refused before anything is built. The shader class depends on the
// built-in shader switch.
bool CTolvekBasicMaterial::Create(const CUlMpxContent& content) {
  if (content.TypeId() != uuidBasicMaterialType) return false;
  return CreateShared(content, TolvekUseBuiltInShader() ? "SurfaceAssembly" : "SurfaceKV_MaterialAssembly");
}

bool CTolvekBasicMaterial::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, &m_BRDFComponent, m_pReflectionComponent, m_pRefractionComponent,
                                 m_pBumpComponent, m_pHighlightComponent});
}

void CTolvekBasicMaterial::PrepareSurface() { BindVertexColors(TolvekOlderRendererCurrent()); }

// With no emission translator there is nothing to finalise, and that counts as success.
bool CTolvekBasicMaterial::UpdateView() {
  return m_pEnvironmentTexture == nullptr || m_pEnvironmentTexture->Finalize();
}

double CTolvekBasicMaterial::Field(const CUlMpxContent& content, const wchar_t* name) const {
  return content.GetParameter(name).AsDouble();
}

// A texture counts only if the slot has a child and the slot's own "texture-on" switch is set; a
// child that is switched off leaves the plain transparency value in charge.
bool CTolvekBasicMaterial::TransparencyTextureOn(const CUlMpxContent& content) const {
  if (content.FindChild(GetTransparencyTextureName()) == nullptr) return false;
  const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(GetTransparencyTextureName());
  return content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on").AsBool();
}

// Serves both the base level and the highlight level: each is plain white, whatever the content
// says.
bool CTolvekBasicMaterial::SetHighlightLevel(const CUlMpxContent&, IParameter* parameter) {
  return SetDefaultShader(SceneServer()->GetSession(), parameter, "TextureWhite");
}

bool CTolvekBasicMaterial::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* current = CurrentContent();
  if (current == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *current;
  if (name == "m_rAccumColor" || name == "m_vVertexColors") return true;
  // The component is updated before its shader is plugged in; if the update fails, the input is
  // left as it was.
  if (name == "m_rBRDFBase") return m_BRDFComponent.Update(content) && parameter->Set(m_BRDFComponent.GetShader());
  if (name == "m_rBaseLevel" || name == "m_rHighlightLevel") return SetHighlightLevel(content, parameter);
  if (name == "m_rLuminosityColor") return SetDefaultShader(SceneServer()->GetSession(), parameter, "TextureBlack");
  const double reflectivity = Field(content, L"reflectivity");
  const double transparency = Field(content, L"transparency");
  if (name == "m_iDoReflect") {
    m_bReflectionOn = reflectivity > 0.0;
    return parameter->Set(m_bReflectionOn ? 1 : 0);
  }
  // Back faces stop reflecting only for a fully transparent material without an active
  // transparency texture. Transparency 1.0 gives 0, but 1.0 with a texture, or 0.5 without one,
  // gives 1.
  if (name == "m_iDoBackfaceReflect")
    return parameter->Set(IsAbout(transparency, 1.0, 3) && !TransparencyTextureOn(content) ? 0 : 1);
  if (name == "m_rReflectProbe") return ConnectReflection(content, parameter);
  if (name == "m_rReflectColor") return SetReflectColor(content, parameter);
  if (name == "m_iDoRefract") {
    // An active texture turns refraction on even at transparency 0, since the texture can supply
    // transparency of its own.
    m_bRefractionOn = transparency > 0.0 || TransparencyTextureOn(content);
    return parameter->Set(m_bRefractionOn ? 1 : 0);
  }
  if (name == "m_rRefractProbe") return ConnectRefraction(content, parameter);
  if (name == "m_rRefractColor") return SetRefractColor(content, parameter);
  if (name == "m_rEmissionColor") return SetEmissionColor(content, parameter);
  if (name == "m_iDoLighting") {
    // A fully reflective or fully transparent material stays lit even if the content disables
    // lighting. With lighting disabled, reflectivity 1.0 still gives 1, while reflectivity 0.5 and
    // transparency 0 give 0.
    if (IsAbout(reflectivity, 1.0, 3) || IsAbout(transparency, 1.0, 3)) return parameter->Set(1);
    return parameter->Set(content.GetParameter(GetDisableLightingName()).AsBool() ? 0 : 1);
  }
  if (name == "m_rBRDFHighlight") return ConnectHighlight(content, parameter);
  if (name == "m_rBump") return ConnectBump(content, parameter);
  if (name == "m_rLightManager") return SetLightManager(content, parameter);
  Print(CQFTString("BasicMaterial::ParameterVisitor: Unknown shader parameter: ") + name.c_str() + "\n");
  return false;
}

// Makes sure the input holds a shader of the given class and hands it back in `shader`. One of the
// right class is reused with its channels, so repeated updates do not rebuild it; one of another
// class is replaced.
bool CTolvekBasicMaterial::UseColorShader(IParameter* parameter, const char* className, IShader*& shader) {
  shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  if (shader != nullptr && shader->GetClassName() == className) return true;
  if (shader != nullptr) {
    // Detached first, so the input no longer refers to a shader about to be released. The cast
    // gives the null a shader pointer type, which selects the matching overload of Set.
    parameter->Set(static_cast<IShader*>(nullptr));
    TolvekReleaseHeldChannels(SceneServer(), shader);
    TolvekReleaseChannelShader(SceneServer(), &shader);
  }
  if (!SetToShader(SceneServer()->GetSession(), shader, className)) return false;
  // The default sub-shaders go before the caller adds its own channels, so an empty input later
  // means that no channel has been made yet.
  ReleaseDefaults(shader);
  return parameter->Set(shader);
}

// Shared by the reflection and refraction colours, which therefore use the same transparency
// translator. The present channel is read first and passed in, and whatever comes back is written
// to the input. A value of 0.25 is spread over all four components.
bool CTolvekBasicMaterial::SetTransparency(const CUlMpxContent& content, IShader* shader) {
  IParameter* input = shader->GetParameter("m_rTransparency");
  IShader* channel = nullptr;
  if (input == nullptr || !input->Get(channel)) return false;
  const float t = static_cast<float>(Field(content, L"transparency"));
  if (!SetColorOrTexture(SceneServer(), nullptr, content, GetTransparencyTextureName(), Vector4f(t, t, t, t), true,
                         false, &m_pTransparencyTexture, &channel))
    return false;
  return input->Set(channel);
}

bool CTolvekBasicMaterial::SetReflectColor(const CUlMpxContent& content, IParameter* parameter) {
  IShader* shader = nullptr;
  IParameter* input = parameter;
  if (!UseColorShader(input, "TextureKV_MaterialReflectivity", shader)) return false;
  IShader* constant = nullptr;
  IParameter* reflectivityInput = shader->GetParameter("m_rReflectivity");
  if (reflectivityInput == nullptr || !reflectivityInput->Get(constant)) return false;
  // Made on the first pass only; later updates find the constant in the input and just change its
  // colour.
  if (constant == nullptr) {
    if (!SetToShader(SceneServer()->GetSession(), constant, "TextureConstantColor")) return false;
    reflectivityInput->Set(constant);
  }
  if (!SetTransparency(content, shader)) return false;
  const double reflectivity = Field(content, L"reflectivity");
  const double transparency = Field(content, L"transparency");
  // Set only for an opaque, almost perfect mirror: transparency 0 with reflectivity 0.99 gives 1,
  // while reflectivity 0.5 gives 0.
  const bool fresnelHack = IsAbout(transparency, 0.0, 2) && IsAbout(reflectivity, 0.99, 2);
  shader->SetParameter(nullptr, "m_iFresnelHack", fresnelHack ? 1 : 0);
  const float r = static_cast<float>(reflectivity);
  constant->SetParameter(nullptr, "m_vColor", Vector3f(r, r, r));
  const double ior = Field(content, GetIORName());
  // An index of about 1.0 would leave no Fresnel reflection, so 1.52 stands in for it; an index
  // such as 1.33 passes through unchanged.
  shader->SetParameter(nullptr, "m_fFresnelIOR", static_cast<float>(IsAbout(ior, 1.0, 2) ? 1.52 : ior));
  return parameter->Set(shader);
}

bool CTolvekBasicMaterial::SetRefractColor(const CUlMpxContent& content, IParameter* parameter) {
  IShader* shader = nullptr;
  if (!UseColorShader(parameter, "TextureKV_MaterialRefractivity", shader)) return false;
  const double ior = Field(content, GetIORName());
  // Here an index of about 1.0 is replaced only if the material also reflects. With reflectivity
  // 0.3 it becomes 1.52, in line with the reflection colour; with reflectivity 0 it stays 1.0, so
  // light passes without a Fresnel loss.
  const bool replace = IsAbout(ior, 1.0, 2) && Field(content, L"reflectivity") > 0.005;
  shader->SetParameter(nullptr, "m_fFresnelIOR", static_cast<float>(replace ? 1.52 : ior));
  return SetTransparency(content, shader);
}

// Starts from the shader already in the input, so the helper can work on the present channel. The
// translator it may leave in m_pEnvironmentTexture is the one UpdateView finalises.
bool CTolvekBasicMaterial::SetEmissionColor(const CUlMpxContent& content, IParameter* parameter) {
  const Vector4f colour = TolvekFieldColor4(content, GetEmissionName());
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  if (!SetColorOrTexture(SceneServer(), nullptr, content, GetEnvironmentTextureName(), colour, false, true,
                         &m_pEnvironmentTexture, &shader))
    return false;
  return parameter->Set(shader);
}

// Returns true on every path, so one empty or skipped input does not fail the visit. The kept
// names include the BRDF and highlight inputs, whose shaders are released by their own components;
// releasing them here as well would release them twice.
bool CTolvekBasicMaterial::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  if (parameter == nullptr) return true;
  for (const char* kept :
       {"m_rBRDFHighlight", "m_rBRDFBase", "m_rBump", "m_rReflectProbe", "m_rRefractProbe", "m_rLightManager"})
    if (name == kept) return true;
  if (parameter->GetClass() != IParameter::kClass_Interface) return true;
  // An input can be an array, so each element is checked; empty elements are skipped.
  for (int i = 0; i < parameter->GetLength(); ++i) {
    IShader* shader = nullptr;
    if (!parameter->Get(shader, i) || shader == nullptr) continue;
    const std::string className = shader->GetClassName();
    // These classes hold channels of their own, so the same visitor runs over their inputs first.
    // Shaders of other classes are not entered, which bounds the recursion.
    if (className == "TextureKV_MaterialReflectivity" || className == "TextureKV_MaterialRefractivity" ||
        className == "AccumulatorColorStd") {
      IShader::VisitorParameter visitor(this, &CTolvekBasicMaterial::ReleaseVisitor);
      shader->VisitParameters(visitor);
    }
  }
  // Comes after the loop, because the nested shaders can be reached only while their parent is
  // still in the input.
  ReleaseInputShaders(parameter);
  return true;
}
