/*
 * Turns one light's settings into a tree of render shaders. Init creates the instance shader and
 * Update fills it: it visits the shader's inputs, and each visitor recognises an input by name and
 * sets a value or builds the nested shader that belongs there, down through geometry, decay, focus
 * and shadow. The visitors read the light through m_pCurrentData, which is set only during that
 * visit. Afterwards ApplyDocumentSettings lays the document's switches over the result. Shadow
 * shaders, the portal's area light and the integrators belong to the wrapper and are merely
 * referenced from the tree.
 */
#include "Scene/TolvekLightWrapper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <ulvane/MpxVariant.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Matrix.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"

using Orvex::Matrix34f;
using Orvex::Matrix44f;
using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;
using Orvex::Render::IIntegrator;
using Orvex::Render::IMgrIntegrators;
using Row = CTolvekPelkLightData::Row;
using DocRow = CTolvekPelkDocumentData::Row;

namespace {

std::string Narrow(const std::wstring& text) { return CQFTString(text.c_str()).AsMBCSString(); }

// The geometry classes in the order they are tested, with their area flag.
struct GeometryClass {
  const wchar_t* geometry;
  const char* className;
  int areaFlag;
};
// The flag ends up in m_iAreaFlag and decides which document switch governs the light: 0 follows
// kPointLights, 1 follows kAreaLights. Linear and portal lights therefore count as area lights,
// and parallel ones as point lights.
constexpr GeometryClass kGeometries[] = {
    {L"point", "LightPoint", 0},   {L"area", "LightPlanarArea", 1},    {L"linear", "LightCylindricalCapped", 1},
    {L"parallel", "LightDirect", 0}, {L"portal", "LightPortalRect", 1},
};

bool IsAreaOrLinear(const std::wstring& geometry) { return geometry == L"area" || geometry == L"linear"; }

// The release visit's delegate: every input of a shader through the
// wrapper's element release.
class InputRelease {
 public:
  using Release = void (*)(void* owner, IParameter* parameter);
  InputRelease(void* owner, Release release) : m_owner(owner), m_release(release) {}
  bool Visit(const std::string&, IParameter* parameter) {
    if (parameter != nullptr) m_release(m_owner, parameter);
    return true;
  }

 private:
  void* m_owner;
  Release m_release;
};

}  // namespace

CTolvekLightWrapper::CTolvekLightWrapper(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekLightWrapper::~CTolvekLightWrapper() {
  // Goes first, while the members for the wrapper's own shaders are still set: the release
  // compares against them to tell borrowed shaders from those the tree owns.
  ReleaseInstanceShader();
  for (IShader** owned : {&m_pShadowShader, &m_pShadowsOffShader, &m_pAreaLightShader}) {
    ReleaseParameterShaders(*owned);
    ReleaseShader(*owned);
  }
  // Integrators go after the shaders, because releasing a shader's inputs still asks them for
  // their integrator shaders.
  CTolvekPalvio* session = Session();
  IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr;
  for (IIntegrator** integrator : {&m_pDiskIntegrator, &m_pRectIntegrator}) {
    if (*integrator != nullptr && integrators != nullptr) integrators->ReleaseIntegrator(*integrator);
    *integrator = nullptr;
  }
  m_bActive = false;
  m_bGeneralShadowSettings = false;
}

CTolvekPalvio* CTolvekLightWrapper::Session() const {
  return m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
}

void CTolvekLightWrapper::PrintError(const std::string& text) const {
  if (CTolvekPalvio* session = Session()) session->Print(CQFTString(text.c_str()));
}

void CTolvekLightWrapper::PrintWarning(const std::string& text) const {
  CTolvekPalvio* session = Session();
  if (session && session->GetConsole()) session->GetConsole()->Warning("%s", text.c_str());
}

void CTolvekLightWrapper::ReleaseShader(IShader*& shader) {
  if (shader != nullptr) TolvekReleaseShader(Session(), shader);
  shader = nullptr;
}

// Lifetime -----------------------------------------------------------------

bool CTolvekLightWrapper::Init(const CTolvekPelkLightData& data) {
  // The id is fixed here, and Update refuses data with another one. The instance shader has to
  // exist before Update, which fails without it.
  m_lightId = data.Light().m_light_id;
  m_sName = data.Light().m_light_name.Array();
  return CreateInstanceShader(true) && Update(data);
}

void CTolvekLightWrapper::ReleaseInstanceShader() {
  ReleaseParameterShaders(m_pInstanceShader);
  ReleaseShader(m_pInstanceShader);
}

bool CTolvekLightWrapper::CreateInstanceShader(bool clearDefaults) {
  ReleaseInstanceShader();
  CTolvekPalvio* session = Session();
  Orvex::Effects::IMgrEffects* effects = session ? session->GetMgrEffects() : nullptr;
  m_pInstanceShader = effects ? effects->CreateShader("LightInstanceStandard") : nullptr;
  if (m_pInstanceShader == nullptr) return false;
  // Empties the inputs that the library filled with defaults, so that the nested shaders are the
  // ones the visitors put there.
  if (clearDefaults) ReleaseParameterShaders(m_pInstanceShader);
  return true;
}

bool CTolvekLightWrapper::Update(const CTolvekPelkLightData& data) {
  if (data.Light().m_light_id != m_lightId) {
    PrintError("Trying to update a light with mismatching uuid\n");
    return false;
  }
  if (m_pInstanceShader == nullptr) return false;
  m_sName = data.Light().m_light_name.Array();
  const bool enabled = data.Value(CTolvekPelkLightData::kEnabled).AsBool();
  SetActive(enabled);
  // Remembered because ApplyDocumentSettings has no light data at hand and must not switch a
  // disabled light back on.
  m_bEnabled = enabled;

  Matrix44f hostToFloat;
  TolvekXformToMatrix44f(LightToWorld(data), hostToFloat);
  const Matrix34f lightToWorld(hostToFloat);
  Matrix34f worldToLight = lightToWorld;
  worldToLight.Invert();
  // Both directions are set here by name, which is why VisitInstanceParameter accepts these two
  // inputs without touching them.
  m_pInstanceShader->SetParameter(nullptr, "m_mLightToWorld", Matrix44f(lightToWorld));
  m_pInstanceShader->SetParameter(nullptr, "m_mWorldToLight", Matrix44f(worldToLight));

  // Flag, Number and Length read through this pointer without a check, so it must be set before
  // the visit. It is cleared straight after, since the data belongs to the caller and is not kept.
  m_pCurrentData = &data;
  const bool visited = VisitShader(m_pInstanceShader, &CTolvekLightWrapper::VisitInstanceParameter);
  m_pCurrentData = nullptr;
  if (!visited) return false;
  // Has to follow the visit, which chooses the geometry, its area flag and the shadow shader that
  // the document switches act on.
  ApplyDocumentSettings();
  return true;
}

// An unknown geometry keeps the identity transform.
KV_Xform CTolvekLightWrapper::LightToWorld(const CTolvekPelkLightData& data) {
  const KV_Light& light = data.Light();
  const std::wstring geometry = data.Value(CTolvekPelkLightData::kGeometry).AsString();
  KV_3dVector direction = light.m_direction;
  direction.Unitize();
  KV_Xform xform = KV_Xform::Identity();
  if (geometry == L"parallel" || geometry == L"point") {
    TolvekCameraToWorldXform(xform, light.m_location, direction);
  } else if (geometry == L"area" || geometry == L"linear" || geometry == L"portal") {
    // The location is a corner, so half of each edge leads to the centre: corner (0, 0, 0), length
    // (4, 0, 0) and width (0, 2, 0) give (2, 1, 0). The edges have to be added at full length,
    // before their copies are made unit vectors.
    const KV_3dPoint origin = light.m_location + light.m_width * 0.5 + light.m_length * 0.5;
    KV_3dVector x = light.m_length;
    KV_3dVector y = light.m_width;
    x.Unitize();
    y.Unitize();
    // The third axis is the reversed direction, so the light shines along its own negative z.
    xform.CameraToWorld(origin, x, y, -direction);
  }
  return xform;
}

// Document switches --------------------------------------------------------

bool CTolvekLightWrapper::ApplyDocumentSettings() {
  if (m_pSceneServer == nullptr) return false;
  // Each way out below this line has to pass the unlock, including the one where no document data
  // came back.
  CTolvekPelkDocumentData* document = m_pSceneServer->LockPelkDocumentData();
  if (document == nullptr) {
    m_pSceneServer->UnlockPelkDocumentData();
    return false;
  }
  const bool on = document->Value(DocRow::kDirectOn).AsBool();
  const bool pointLights = document->Value(DocRow::kPointLights).AsBool();
  const bool areaLights = document->Value(DocRow::kAreaLights).AsBool();
  const bool shadows = document->Value(DocRow::kShadows).AsBool();
  // With direct light on and point lights off, an enabled light with flag 0 becomes inactive while
  // one with flag 1 follows the area switch. A flag other than 0 or 1 is bound to neither switch.
  const bool kind = m_iAreaFlag == 0 ? pointLights : m_iAreaFlag == 1 ? areaLights : true;
  // A disabled light keeps the inactive state its update gave it.
  if (!on || m_bEnabled) SetActive(on && kind);

  bool result = true;
  IParameter* input = m_pInstanceShader ? m_pInstanceShader->GetParameter("m_rLight") : nullptr;
  IShader* geometry = nullptr;
  if (input != nullptr && input->Get(geometry) && geometry != nullptr && geometry->GetClassName() != "LightNull") {
    // A portal's shadow input is on the area light nested in it, not on the portal shader itself.
    // LightNull has been ruled out above and gets no shadow.
    IShader* target = geometry->GetClassName() == "LightPortalRect" ? m_pAreaLightShader : geometry;
    if (target != nullptr) {
      // The switch only changes which shader the input points at. The off state has a holder of
      // its own, so the light's configured shadow survives and comes back without another visit.
      if (shadows) {
        target->SetParameter(nullptr, "m_rShadow", m_pShadowShader);
      } else if (SetToShader(Session(), m_pShadowsOffShader, CQFTString("ShadowNull"))) {
        target->SetParameter(nullptr, "m_rShadow", m_pShadowsOffShader);
      } else {
        result = false;
      }
    }
  }
  m_pSceneServer->UnlockPelkDocumentData();
  return result;
}

// Shader handling ----------------------------------------------------------

bool CTolvekLightWrapper::ReplaceShaderByName(const char* className, IShader*& holder) {
  // A shader of the right class is kept together with its present inputs, which the following
  // visit then overwrites. Only a change of class costs a new shader.
  if (holder != nullptr && holder->GetClassName() == className) return true;
  ReleaseParameterShaders(holder);
  // This also nulls the holder, so a failed creation leaves null behind and not a released shader.
  ReleaseShader(holder);
  CTolvekPalvio* session = Session();
  Orvex::Effects::IMgrEffects* effects = session ? session->GetMgrEffects() : nullptr;
  IShader* created = effects ? effects->CreateShader(className) : nullptr;
  if (created == nullptr) return false;
  // Drops the library's default shaders from the new shader's inputs before anyone fills them.
  ReleaseParameterShaders(created);
  holder = created;
  return true;
}

bool CTolvekLightWrapper::IsOwnedShader(const IShader* shader) const {
  return shader == m_pShadowShader || shader == m_pShadowsOffShader || shader == m_pAreaLightShader ||
         shader == m_pInstanceShader;
}

bool CTolvekLightWrapper::IsIntegratorShader(const IShader* shader) const {
  for (const IIntegrator* integrator : {m_pRectIntegrator, m_pDiskIntegrator})
    if (integrator != nullptr && integrator->GetIntegratorShader() == shader) return true;
  return false;
}

// Empties each shader input and releases what it held, depth first: a held shader gives up its own
// inputs before it goes. Inputs that do not yield a shader are skipped.
void CTolvekLightWrapper::ReleaseParameterShaders(IShader* shader) {
  if (shader == nullptr) return;
  InputRelease release(this, [](void* owner, IParameter* parameter) {
    auto* self = static_cast<CTolvekLightWrapper*>(owner);
    for (int i = 0; i < parameter->GetLength(); ++i) {
      IShader* held = nullptr;
      if (!parameter->Get(held, i) || held == nullptr) continue;
      // The wrapper's own shaders and the integrators' shaders are given
      // back by their owners; a library default in their place is not.
      if (!self->IsOwnedShader(held) && !self->IsIntegratorShader(held)) {
        self->ReleaseParameterShaders(held);
        self->ReleaseShader(held);
      }
      // Borrowed shaders are taken out of the input as well; they are just not released here.
      parameter->Set(static_cast<IShader*>(nullptr), i);
    }
  });
  IShader::VisitorParameter visitor(&release, &InputRelease::Visit);
  shader->VisitParameters(visitor);
}

// Runs one of the wrapper's member functions over the shader's inputs. A null shader counts as a
// failed visit.
bool CTolvekLightWrapper::VisitShader(IShader* shader, Visitor visitor) {
  if (shader == nullptr) return false;
  IShader::VisitorParameter delegate(this, visitor);
  return shader->VisitParameters(delegate);
}

// Puts a shader of the wanted class into an input and has the visitor fill it. What the input
// holds already is reused if its class matches; a null visitor means there is nothing to fill.
bool CTolvekLightWrapper::FillHeldShader(IParameter* parameter, const char* className, Visitor visitor) {
  IShader* held = nullptr;
  if (!parameter->Get(held)) return false;
  if (!ReplaceShaderByName(className, held)) {
    // The old shader has been released by now, so the input must not go on pointing at it.
    parameter->Set(static_cast<IShader*>(nullptr));
    return false;
  }
  // Only geometry needs this. The sample count may be visited before the integrator inputs, and it
  // reaches just the integrators that exist by then.
  if (visitor == &CTolvekLightWrapper::VisitLightParameter) AcquireIntegratorsFor(held);
  const bool visited = visitor == nullptr || VisitShader(held, visitor);
  // The new shader goes into the input whatever the visit gave, so that the
  // tree owns it and nothing points at the one it replaced.
  const bool set = parameter->Set(held);
  return visited && set;
}

// Integrators --------------------------------------------------------------

IIntegrator* CTolvekLightWrapper::Integrator(bool disk) {
  // A reference to the member, so the assignment below fills the cache. Geometry and shadow thus
  // share at most one disk and one rectangular integrator per light; after a failure the member
  // stays null and the next call tries again.
  IIntegrator*& integrator = disk ? m_pDiskIntegrator : m_pRectIntegrator;
  if (integrator != nullptr) return integrator;
  CTolvekPalvio* session = Session();
  IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr;
  if (integrators == nullptr) return nullptr;
  integrator = integrators->AcquireIntegrator(disk ? IMgrIntegrators::kIntegrator_Disc : IMgrIntegrators::kIntegrator_Rect);
  if (integrator != nullptr) integrator->SetName(disk ? "Disk light integrator" : "Rectangular light integrator");
  return integrator;
}

bool CTolvekLightWrapper::SetIntegrator(IParameter* parameter, bool disk) {
  IIntegrator* integrator = Integrator(disk);
  return integrator != nullptr && parameter->Set(integrator->GetIntegratorShader());
}

void CTolvekLightWrapper::AcquireIntegratorsFor(IShader* geometry) {
  if (geometry == nullptr) return;
  // The same shape test as in VisitLightParameter, so the integrator acquired here is the one that
  // the input later receives.
  if (geometry->GetParameter("m_rIntegrator") != nullptr) Integrator(Text(Row::kAreaShape) == L"disc");
  if (geometry->GetParameter("m_rRectIntegrator") != nullptr) Integrator(false);
  if (geometry->GetParameter("m_rDiskIntegrator") != nullptr) Integrator(true);
}

// Values of the current data -----------------------------------------------

bool CTolvekLightWrapper::Flag(Row row) const { return m_pCurrentData->Value(row).AsBool(); }

float CTolvekLightWrapper::Number(Row row) const { return m_pCurrentData->Value(row).AsFloat(); }

// Converts through the scene server, unlike Number, which hands over the stored value as it is.
float CTolvekLightWrapper::Length(Row row) const {
  return static_cast<float>(TolvekModelLength(m_pCurrentData->Value(row), m_pSceneServer));
}

std::wstring CTolvekLightWrapper::Text(Row row) const {
  // Unlike the other readers this one tolerates missing data and then gives an empty string.
  return m_pCurrentData ? m_pCurrentData->Value(row).AsString() : std::wstring();
}

bool CTolvekLightWrapper::IsDiscShadow() const { return Text(Row::kRayShadowMode) == L"disc-area"; }

// Instance -----------------------------------------------------------------

bool CTolvekLightWrapper::VisitInstanceParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentData == nullptr || parameter == nullptr) return false;
  if (name == "m_rLight") return SetGeometry(parameter);
  if (name == "m_mLightToWorld" || name == "m_mWorldToLight" || name == "m_bIsIlluminating") return true;
  PrintError("Light: unknown light shader parameter: " + name + "\n");
  return false;
}

bool CTolvekLightWrapper::SetGeometry(IParameter* parameter) {
  const std::wstring geometry = Geometry();
  const char* className = "LightNull";
  const auto* known = std::find_if(std::begin(kGeometries), std::end(kGeometries),
                                   [&](const GeometryClass& entry) { return geometry == entry.geometry; });
  if (known != std::end(kGeometries)) {
    className = known->className;
    m_iAreaFlag = known->areaFlag;
  } else {
    // The light becomes a LightNull, and the area flag keeps its earlier value.
    PrintWarning("Light: Unknown light geometry: " + Narrow(geometry) + "\n");
  }
  return FillHeldShader(parameter, className, &CTolvekLightWrapper::VisitLightParameter);
}

// Geometry -----------------------------------------------------------------

bool CTolvekLightWrapper::VisitLightParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentData == nullptr || parameter == nullptr) return false;
  const bool disc = Text(Row::kAreaShape) == L"disc";
  if (name == "m_rShaderDecay") return SetDecay(parameter);
  if (name == "m_rShaderFocus") return SetFocus(parameter);
  if (name == "m_vColor") {
    float rgb[3];
    TolvekVariantToColor3f(rgb, true, m_pCurrentData->Value(Row::kColor));
    const float multiplier = Number(Row::kMultiplier);
    // The multiplier is folded into the colour: 2 with (1, 0.5, 0) gives (2, 1, 0), so components
    // may exceed 1.
    return parameter->Set(Vector3f(multiplier * rgb[0], multiplier * rgb[1], multiplier * rgb[2]));
  }
  if (name == "m_rShaderEmission") return FillHeldShader(parameter, "EmissionNull", nullptr);
  // A disc takes its width in both directions. With length 4 and width 2, a rectangle gets halves
  // of 2 and 1, and a disc 1 and 1.
  if (name == "m_fWidthHalf") return parameter->Set(0.5f * Length(disc ? Row::kAreaWidth : Row::kAreaLength));
  if (name == "m_fHeightHalf") return parameter->Set(0.5f * Length(Row::kAreaWidth));
  if (name == "m_fLengthHalf") return parameter->Set(0.5f * Length(Row::kAreaLength));
  if (name == "m_fRadius") return parameter->Set(Length(Row::kAreaWidth));
  if (name == "m_rIntegrator") {
    const std::wstring shape = Text(Row::kAreaShape);
    // The warning does not stop the light: anything but a disc takes the rectangular integrator.
    if (shape != L"rectangle" && shape != L"disc")
      PrintWarning("Light: unknown area shape: " + Narrow(shape) + ", Defaulting to Rectangular\n");
    return SetIntegrator(parameter, disc);
  }
  if (name == "m_iMaxSamplesPerShade") {
    const int samples = m_pCurrentData->Value(Row::kAreaMinSamples).AsInteger();
    CTolvekPalvio* session = Session();
    IMgrIntegrators* integrators = session ? session->GetMgrIntegrators() : nullptr;
    // Only integrators that exist ask: the class's integrators were acquired
    // before its visit.
    for (IIntegrator* integrator : {m_pRectIntegrator, m_pDiskIntegrator})
      if (integrators != nullptr && integrator != nullptr) integrators->RequestNumSamplesPerPass(integrator, samples);
    return parameter->Set(samples);
  }
  if (name == "m_rRectIntegrator") return SetIntegrator(parameter, false);
  if (name == "m_rDiskIntegrator") return SetIntegrator(parameter, true);
  if (name == "m_rShadow") return SetShadow(parameter);
  if (name == "m_bBackShadowingOn") return parameter->Set(true);
  if (name == "m_rAreaLight") return SetAreaLight(parameter);
  if (name == "m_rTexture") return SetDefaultShader(Session(), parameter, "TextureWhite");
  if (name == "m_rProjectorMap") return SetDefaultShader(Session(), parameter, "ProjectorMapNull");
  // Accepted without being set, so these inputs keep the values they have.
  if (name == "m_fMinDistance" || name == "m_fIllumDiffuse" || name == "m_fIllumSpecular" || name == "m_bIsVisible" ||
      name == "m_bDistanceToCenter" || name == "m_bTwoSided")
    return true;
  PrintError("Light: unknown light shader parameter: " + name + "\n");
  return false;
}

bool CTolvekLightWrapper::SetAreaLight(IParameter* parameter) {
  if (!ReplaceShaderByName("LightPlanarArea", m_pAreaLightShader)) return false;
  // This shader does not pass through FillHeldShader, so its integrators have to be acquired here
  // before the visit.
  AcquireIntegratorsFor(m_pAreaLightShader);
  const bool visited = VisitShader(m_pAreaLightShader, &CTolvekLightWrapper::VisitLightParameter);
  return parameter->Set(m_pAreaLightShader) && visited;
}

// Decay --------------------------------------------------------------------

bool CTolvekLightWrapper::SetDecay(IParameter* parameter) {
  const char* className = "LightDecayNull";
  // Both the feature and the decay itself must be on. Otherwise, or with an unknown type, the
  // light does not decay.
  if (Flag(Row::kFeatureDecay) && Flag(Row::kDecayOn)) {
    const std::wstring type = Text(Row::kDecayType);
    if (type == L"inverse") {
      className = "LightDecayInverse";
    } else if (type == L"inverse-square") {
      className = "LightDecayInvSquare";
    } else {
      PrintWarning("Light: Unknown decay type: " + Narrow(type) + "\n");
    }
  }
  return FillHeldShader(parameter, className, &CTolvekLightWrapper::VisitDecayParameter);
}

bool CTolvekLightWrapper::VisitDecayParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentData == nullptr || parameter == nullptr) return false;
  // Without a limit the decay starts at the light itself, whatever start distance is stored.
  if (name == "m_fStart") return parameter->Set(Flag(Row::kDecayLimit) ? Length(Row::kDecayStart) : 0.0f);
  if (name == "m_fScale") return parameter->Set(Number(Row::kDecayScale));
  if (name == "m_fLimit") return parameter->Set(1.0f);
  PrintError("Light: unknown decay shader parameter: " + name + "\n");
  return false;
}

// Focus --------------------------------------------------------------------

bool CTolvekLightWrapper::SetFocus(IParameter* parameter) {
  const char* className = "LightFocusNull";
  if (Flag(Row::kFeatureFocus) && Flag(Row::kFocusOn)) {
    const std::wstring type = Text(Row::kFocusType);
    const bool areaShaped = IsAreaOrLinear(Geometry());
    if (type == L"point") {
      className = "LightFocusCone";
    } else if (type == L"cylindric") {
      className = "LightFocusCylinder";
    } else if (type == L"rect-area") {
      // The area shapes are used only with area and linear lights. A "rect-area" focus on a point,
      // parallel or portal light becomes a cone.
      className = areaShaped ? "LightFocusRectArea" : "LightFocusCone";
    } else if (type == L"disc-area") {
      className = areaShaped ? "LightFocusDiscArea" : "LightFocusCone";
    } else {
      PrintWarning("Light: unknown focus shape: " + Narrow(type) + "\n");
    }
  }
  return FillHeldShader(parameter, className, &CTolvekLightWrapper::VisitFocusParameter);
}

bool CTolvekLightWrapper::VisitFocusParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentData == nullptr || parameter == nullptr) return false;
  const float falloff = Number(Row::kFalloff);
  const float hotspot = Number(Row::kHotspot);
  if (name == "m_fFalloffAngle") return parameter->Set(falloff);
  if (name == "m_fHotspotAngle") return parameter->Set(hotspot);
  if (name == "m_fFalloffRadius") return parameter->Set(Length(Row::kFalloffCyl));
  if (name == "m_fHotspotRadius") return parameter->Set(Length(Row::kHotspotCyl));
  if (name == "m_fRadius") return parameter->Set(0.5f * Length(Row::kAreaWidth));
  // The stored angles are full cone angles in radians, so slope and cosine take half: a falloff of
  // 1.5708 gives a slope of about 1 and a cosine of about 0.7071.
  if (name == "m_fFalloffSlope") return parameter->Set(std::tan(0.5f * falloff));
  if (name == "m_fHotspotSlope") return parameter->Set(std::tan(0.5f * hotspot));
  if (name == "m_fWidthHalf") return parameter->Set(0.5f * Length(Row::kAreaLength));
  if (name == "m_fHeightHalf") return parameter->Set(0.5f * Length(Row::kAreaWidth));
  if (name == "m_fFalloffCos") return parameter->Set(std::cos(0.5f * falloff));
  if (name == "m_fHotspotCos") return parameter->Set(std::cos(0.5f * hotspot));
  PrintError("Light: unknown focus shader parameter: " + name + "\n");
  return false;
}

// Shadow -------------------------------------------------------------------

const char* CTolvekLightWrapper::ShadowClass() {
  if (!Flag(Row::kFeatureShadow) || !Flag(Row::kShadowOn)) return "ShadowNull";
  const std::wstring mode = Text(Row::kShadowMode);
  if (mode == L"default") {
    m_bGeneralShadowSettings = true;
    return "ShadowSharp";
  }
  if (mode != L"custom") {
    PrintWarning("Light: unknown shadow type: " + Narrow(mode) + "\n");
    return "ShadowNull";
  }
  // Custom shadows of another type are still drawn, as sharp ones with the general bias and
  // transparency.
  if (Text(Row::kShadowType) != L"p2-ray-shadows") {
    m_bGeneralShadowSettings = true;
    return "ShadowSharp";
  }
  m_bGeneralShadowSettings = false;
  const std::wstring rayMode = Text(Row::kRayShadowMode);
  if (rayMode == L"sharp") return "ShadowSharp";
  if (rayMode == L"soft-edge") return "ShadowBlurred";
  if (rayMode == L"rectangle-area" || rayMode == L"disc-area") return "ShadowAreaPlanar";
  PrintWarning("Light: Unsupported shadow type: " + Narrow(rayMode) + "\n");
  return "ShadowNull";
}

bool CTolvekLightWrapper::SetShadow(IParameter* parameter) {
  const char* className = ShadowClass();
  if (!ReplaceShaderByName(className, m_pShadowShader)) return false;
  bool result = VisitShader(m_pShadowShader, &CTolvekLightWrapper::VisitShadowParameter);
  // A real shadow also needs the scene's default primitive as its accumulator. It is set here and
  // not in the visitor, which merely accepts that name; ShadowNull goes without.
  if (m_pShadowShader->GetClassName() != "ShadowNull") {
    Orvex::Entities::DefaultPrimitive* accumulator = m_pSceneServer->GetDefaultPrimitive();
    if (accumulator == nullptr ||
        !m_pShadowShader->SetParameter(nullptr, "m_hAccumulator", accumulator->GetIQVPrimitive()))
      return false;
  }
  return parameter->Set(m_pShadowShader) && result;
}

bool CTolvekLightWrapper::VisitShadowParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentData == nullptr || parameter == nullptr) return false;
  const bool general = m_bGeneralShadowSettings;
  const bool disc = IsDiscShadow();
  // Default shadows and custom ray shadows keep bias and transparency in separate rows; the flag
  // from ShadowClass picks the pair.
  if (name == "m_fBias") return parameter->Set(Number(general ? Row::kShadowBias : Row::kRayShadowBias));
  if (name == "m_iDoTransparency")
    return parameter->Set(Flag(general ? Row::kShadowTransparency : Row::kRayShadowTransparency) ? 1 : 0);
  // The amount counts only while the object shadow level is on; otherwise the shadow has full
  // strength.
  if (name == "m_fIntensity")
    return parameter->Set(Flag(Row::kObjectShadowLevel) ? Number(Row::kObjectShadowAmount) : 1.0f);
  if (name == "m_fWidthHalf") return parameter->Set(disc ? Number(Row::kAreaScaleX) : 0.5f * Number(Row::kAreaScaleX));
  if (name == "m_fHeightHalf")
    return parameter->Set(disc ? Number(Row::kAreaScaleX) : 0.5f * Number(Row::kAreaScaleY));
  if (name == "m_fBlurPixels") return parameter->Set(Number(Row::kRayShadowBlur));
  if (name == "m_rIntegrator") return SetIntegrator(parameter, disc);
  if (name == "m_hAccumulator" || name == "m_bEmitDifferentials" || name == "m_iMaxSamplesPerShade") return true;
  PrintError("Light: unknown shadow shader parameter: " + name + "\n");
  return false;
}
