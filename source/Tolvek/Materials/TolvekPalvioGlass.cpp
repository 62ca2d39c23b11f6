/*
 * Builds a dielectric surface whose inputs come partly from components and partly from content
 * fields read in ParameterVisitor. The content can switch reflection, refraction stays on, and
 * both choices are also kept in member flags. Absorption takes three steps: SetAbsorption picks a
 * shader class, UseAbsorptionClass swaps the shader if the class differs, and SetAbsorptionInputs
 * fills colour, distances and absorptivity. The surface must be released before the components and
 * the colour texture are deleted.
 */
#include "Materials/TolvekPalvioGlass.h"

#include <algorithm>
#include <string>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekReflectionComponent.h"
#include "Materials/TolvekRefractionComponent.h"
#include "Materials/TolvekRootComponent.h"
#include "Materials/TolvekSubNodeChannel.h"
#include "Textures/TolvekTexture.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Absorption distances are limited to 100 model units.
constexpr double kLongestAbsorption = 100.0;

}  // namespace

CTolvekPalvioGlass::CTolvekPalvioGlass(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner) {
  m_pRootComponent = new CTolvekRootComponent(sceneServer);
  m_pHighlightComponent = new CTolvekChromeHighlightComponent(sceneServer);
  m_pBumpComponent = new CTolvekCommonBumpComponent(sceneServer);
  m_pReflectionComponent = new CTolvekGlassReflectionComponent(sceneServer);
  m_pRefractionComponent = new CTolvekGlassRefractionComponent(sceneServer);
  m_typeId = TolvekPalvioContentType(L"palvio-glass");
  // Reflection starts off and takes its real value when the m_iDoReflect input is visited.
  m_bReflectionOn = false;
  m_bRefractionOn = true;
}

CTolvekPalvioGlass::~CTolvekPalvioGlass() {
  ReleaseSurface();
  DeleteBaseParts();
  // The colour texture is deleted after the surface release above, because the absorption shader
  // may hold its channel until then.
  delete m_pAbsorptionColorTexture;
  m_pAbsorptionColorTexture = nullptr;
}

bool CTolvekPalvioGlass::Create(const CUlMpxContent& content) {
  return CreateShared(content, "SurfaceAssemblyDielectric");
}

bool CTolvekPalvioGlass::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, m_pReflectionComponent, m_pRefractionComponent, m_pBumpComponent,
                                 m_pHighlightComponent});
}

bool CTolvekPalvioGlass::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* current = CurrentContent();
  if (current == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *current;
  bool result = false;
  if (VisitBaseInput(name, content, parameter, result)) return result;
  if (name == "m_iDoReflect") {
    m_bReflectionOn = content.GetParameter(L"basicrefl-enable-on").AsBool();
    return parameter->Set(m_bReflectionOn ? 1 : 0);
  }
  if (name == "m_iDoBackfaceReflect") return parameter->Set(0);
  if (name == "m_iDoFresnelReflect") return parameter->Set(content.GetParameter(L"basicrefl-fresnel-on").AsBool() ? 1 : 0);
  if (name == "m_fFresnelIOR") return parameter->Set(content.GetParameter(L"basicrefl-ior").AsFloat());
  if (name == "m_rReflectColor" || name == "m_rRefractColor") return SetDefaultInput(parameter, "TextureWhite");
  if (name == "m_iDoRefract") {
    m_bRefractionOn = true;
    return parameter->Set(1);
  }
  if (name == "m_iDoAbsorption")
    return parameter->Set(content.GetParameter(L"refraction-ac-enable-on").AsBool() ? 1 : 0);
  if (name == "m_rAbsorptionFunc") return SetAbsorption(content, parameter);
  return UnknownInput("PalvioGlass", name);
}

// Comparing class names first lets repeated updates keep the same shader, so that just its inputs
// are refilled. A shader of another class is taken out before the new one is made, and an empty
// input goes straight to the making.
bool CTolvekPalvioGlass::UseAbsorptionClass(IParameter* parameter, const char* className) {
  IShader* shader = nullptr;
  if (!parameter->Get(shader)) return false;
  if (shader != nullptr && shader->GetClassName() == className) return true;
  if (shader != nullptr) {
    // The old shader goes together with the colour channel it holds; a
    // library default goes with the emptied input.
    const bool libraryDefault = parameter->IsDefault();
    // IsDefault is read while the old shader is still in the input, since it describes what the
    // input holds at that moment. The held channels go back before the shader itself because they
    // are reached through it.
    if (!libraryDefault) TolvekReleaseHeldChannels(SceneServer(), shader);
    parameter->Set(static_cast<IShader*>(nullptr));
    if (!libraryDefault) TolvekReleaseShader(SceneServer()->GetSession(), shader);
    shader = nullptr;
  }
  if (!SetToShader(SceneServer()->GetSession(), shader, className)) return false;
  ReleaseDefaults(shader);
  return parameter->Set(shader);
}

// With absorption on, "linear" gives AbsorptionLinearRGB and "exponential" gives
// AbsorptionExponentialRGB; another string returns false before the input is touched. With it off,
// or with no type in the content, the variant is null and AbsorptionNull is used without filling
// colour or distances.
bool CTolvekPalvioGlass::SetAbsorption(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxVariant type = content.GetParameter(L"refraction-ac-enable-on").AsBool()
                                 ? content.GetParameter(L"refraction-absorption-type")
                                 : CUlMpxVariant();
  if (type.IsNull()) return UseAbsorptionClass(parameter, "AbsorptionNull");
  const std::wstring kind = type.AsString();
  const char* className = kind == L"linear" ? "AbsorptionLinearRGB"
                          : kind == L"exponential" ? "AbsorptionExponentialRGB"
                                                   : nullptr;
  if (className == nullptr || !UseAbsorptionClass(parameter, className)) return false;
  IShader* absorption = nullptr;
  if (!parameter->Get(absorption) || absorption == nullptr) return false;
  // A shader without an m_rColor input counts as done. The check also protects
  // SetAbsorptionInputs, which uses that input directly.
  return absorption->GetParameter("m_rColor") == nullptr || SetAbsorptionInputs(content, absorption);
}

bool CTolvekPalvioGlass::SetAbsorptionInputs(const CUlMpxContent& content, IShader* absorption) {
  IShader* colour = nullptr;
  // colour starts as the shader already in the input and is handed on by address, so that the
  // channel call can work with it or replace it; the result is stored below.
  if (!absorption->GetParameter("m_rColor")->Get(colour)) return false;
  if (!TolvekSetSubNodeChannel(SceneServer(), content, L"refraction-absorb-color",
                               TolvekFieldColor4(content, L"refraction-absorb-color"), &m_pAbsorptionColorTexture,
                               &colour))
    return false;
  // Lengths of -5 and 250 model units give a start of 0 and an end of 100. The scale is computed
  // from these limited values, so it matches the m_fTStart stored with it.
  const double end = std::min(TolvekModelLength(content.GetParameter(L"refraction-end"), SceneServer()), kLongestAbsorption);
  const double start = std::max(TolvekModelLength(content.GetParameter(L"refraction-start"), SceneServer()), 0.0);
  const double scale = TolvekInverseSpan(start, end);
  absorption->SetParameter(nullptr, "m_rColor", colour);
  absorption->SetParameter(nullptr, "m_fTStart", static_cast<float>(start));
  absorption->SetParameter(nullptr, "m_fTScale", static_cast<float>(scale));
  absorption->SetParameter(nullptr, "m_vAbsorptivity",
                           Vector3f(content.GetParameter(L"refraction-red").AsFloat(),
                                    content.GetParameter(L"refraction-green").AsFloat(),
                                    content.GetParameter(L"refraction-blue").AsFloat()));
  return true;
}

// Both probes are kept, since this class has a refraction component as well as a reflection one.
// The two absorption classes are listed because they hold a colour shader in an input of their
// own.
bool CTolvekPalvioGlass::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter,
                           {"m_rBRDFHighlight", "m_rBump", "m_rReflectProbe", "m_rRefractProbe", "m_rLightManager"},
                           {"AccumulatorColorStd", "AbsorptionLinearRGB", "AbsorptionExponentialRGB"});
}
