/*
 * Builds the "Background" primitive and keeps the inputs of its surface shader in step with the
 * settings, the document data and the scene's atmosphere. Init makes the lasting parts once and
 * ends in Update, which prepares the display background, lets the subclass fill the surface inputs
 * through a visitor and then has UpdateTextures choose what the rays see. The override slots are
 * shared state: UpdateViewBackground and SetupOverrideTexture fill or empty them, and
 * UpdateTextures reads their root shaders. An amount of -1 stands for an empty slot all the way
 * through, so the wrapper's own texture shows. Init must succeed before Update can do its work.
 */
#include "Textures/TolvekEnvironmentWrapper.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureFactory.h"
#include "Utilities/QFTServices.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// The settings being applied, for the length of one input visit.
class CurrentSettingsScope {
 public:
  CurrentSettingsScope(const CTolvekEnvironmentSettings*& current, const CTolvekEnvironmentSettings& settings)
      : m_current(current) {
    m_current = &settings;
  }
  // Resets to null and not to an earlier value, so two scopes over the same pointer must not be
  // nested.
  ~CurrentSettingsScope() { m_current = nullptr; }
  CurrentSettingsScope(const CurrentSettingsScope&) = delete;
  CurrentSettingsScope& operator=(const CurrentSettingsScope&) = delete;

 private:
  const CTolvekEnvironmentSettings*& m_current;
};

// Holds the older renderer's document data for the length of a scope.
class DocumentDataLock {
 public:
  explicit DocumentDataLock(ITolvekSceneServer* server)
      : m_server(server), m_data(server != nullptr ? server->LockPelkDocumentData() : nullptr) {}
  // The unlock pairs with the call to lock and not with its result: it also runs when the server
  // handed out null data.
  ~DocumentDataLock() {
    if (m_server != nullptr) m_server->UnlockPelkDocumentData();
  }
  DocumentDataLock(const DocumentDataLock&) = delete;
  DocumentDataLock& operator=(const DocumentDataLock&) = delete;
  const CTolvekPelkDocumentData* Data() const { return m_data; }

 private:
  ITolvekSceneServer* m_server;
  const CTolvekPelkDocumentData* m_data;
};

// An amount strictly between 0 and 1 blends; one within a thousandth of 1
// is the override alone.
bool Blends(float amount) { return amount > 0.0f && amount < 1.0f; }
bool IsWhole(float amount) { return QFTIsFuzzyEqual(amount, 1.0, 3); }

}  // namespace

CTolvekEnvironmentWrapper::CTolvekEnvironmentWrapper(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {
  // Slots 0 to 3 must exist, empty, before a subclass constructor appends its own, or the enum
  // values would no longer match the positions.
  for (int slot = 0; slot < kBaseSlots; ++slot) m_overrideTextures.Append(nullptr);
}

// Takes things down from user to used: first the primitive, then the shaders, then the override
// textures whose root shaders the mixes may still refer to.
CTolvekEnvironmentWrapper::~CTolvekEnvironmentWrapper() {
  if (m_pEnvironmentPrimitive != nullptr) {
    m_pEnvironmentPrimitive->Shutdown();
    delete m_pEnvironmentPrimitive;
    m_pEnvironmentPrimitive = nullptr;
  }
  CTolvekPalvio* session = Session();
  // The atmosphere is released here although a subclass makes it, so a subclass that passed one to
  // SetAtmosphereMember must not release it as well.
  for (IShader** shader :
       {&m_pBackgroundMix, &m_pBackgroundMask, &m_pReflectionMix, &m_pReflectionMask, &m_pBlackTexture,
        &m_pViewBackground, &m_pViewColourA, &m_pViewColourB, &m_pViewColourC, &m_pViewColourD, &m_pViewColourM,
        &m_pViewCoordGen, &m_pAtmosphere})
    TolvekReleaseShader(session, *shader);
  for (CTolvekTexture* texture : m_overrideTextures) delete texture;
  m_overrideTextures.Destroy();
}

CTolvekPalvio* CTolvekEnvironmentWrapper::Session() const {
  return m_pSceneServer != nullptr ? m_pSceneServer->GetSession() : nullptr;
}

void CTolvekEnvironmentWrapper::PrintError(const std::string& text) const {
  if (Session() != nullptr) Session()->Print(CQFTString(text.c_str()));
}

IShader* CTolvekEnvironmentWrapper::GetSurfaceShader() const {
  return m_pEnvironmentPrimitive != nullptr ? m_pEnvironmentPrimitive->GetShader() : nullptr;
}

// Reads the input back from the surface shader, so the answer is whatever was set last, be it a
// mix, an override or the display background.
IShader* CTolvekEnvironmentWrapper::GetEnvironmentTexture() {
  IShader* surface = GetSurfaceShader();
  IParameter* input = surface != nullptr ? surface->GetParameter("m_rEnvironmentTexture") : nullptr;
  IShader* texture = nullptr;
  if (input == nullptr || !input->Get(texture)) return nullptr;
  return texture;
}

CTolvekTexture* CTolvekEnvironmentWrapper::OverrideTexture(int slot) const {
  return slot >= 0 && slot < m_overrideTextures.Count() ? m_overrideTextures[slot] : nullptr;
}

IShader* CTolvekEnvironmentWrapper::OverrideRootShader(int slot) const {
  CTolvekTexture* texture = OverrideTexture(slot);
  return texture != nullptr ? texture->GetRootShader() : nullptr;
}

void CTolvekEnvironmentWrapper::DeleteOverrideTexture(int slot) {
  if (slot < 0 || slot >= m_overrideTextures.Count()) return;
  delete m_overrideTextures[slot];
  m_overrideTextures[slot] = nullptr;
}

// The primitive doubles as the mark of a first build, so it is checked before anything is made.
bool CTolvekEnvironmentWrapper::Init(const CTolvekEnvironmentSettings& settings) {
  CTolvekPalvio* session = Session();
  if (m_pEnvironmentPrimitive != nullptr || session == nullptr) return false;
  m_pEnvironmentPrimitive = new Orvex::Entities::DefaultPrimitive;
  if (!m_pEnvironmentPrimitive->Init(session->GetQuarvelContext(), session->GetMgrEffects(), "Background"))
    return false;
  if (!m_pEnvironmentPrimitive->ApplyShader("SurfaceEnvironmentPalvioGI") || GetSurfaceShader() == nullptr) {
    PrintError("EnvironmentWrapper::Init: Could not create the surface shader SurfaceEnvironmentPalvioGI\n");
    return false;
  }
  // Made before Update because subclasses can ask for BlackTexture while their inputs are visited.
  if (!SetToShader(session, m_pBlackTexture, CQFTString(L"TextureBlack"))) return false;
  // Runs before Update, so it meets only what the new surface shader came with and not the shaders
  // the wrapper attaches later.
  TolvekReleaseDefaultShaders(session, GetSurfaceShader());
  return Update(settings);
}

// The order matters. UpdateTextures reads the view background and the display slot, so
// UpdateViewBackground comes first, and it overwrites texture inputs the visit may have set, so it
// comes last. Only a missing surface shader or a failed visit makes the result false.
bool CTolvekEnvironmentWrapper::Update(const CTolvekEnvironmentSettings& settings) {
  if (m_pEnvironmentPrimitive == nullptr || GetSurfaceShader() == nullptr) {
    PrintError("EnvironmentWrapper::Update called before Init\n");
    return false;
  }
  UpdateViewBackground(settings);
  IShader::VisitorParameter visitor(this, &CTolvekEnvironmentWrapper::VisitShaderParameter);
  if (!VisitParametersWith(settings, *GetSurfaceShader(), visitor)) return false;
  UpdateTextures();
  return true;
}

// The return value says whether the name was recognised, and result says whether its set worked;
// for an unknown name result stays untouched.
bool CTolvekEnvironmentWrapper::VisitCommonSurfaceInput(const std::string& name, IParameter* parameter, bool& result) {
  // These count as handled without being set. UpdateTextures writes four of them after the visit,
  // while m_fGIEnvMultiplier keeps the value the shader has.
  if (name == "m_fGIEnvMultiplier" || name == "m_iDoLocalGIBackgroundColor" || name == "m_vLocalGIBackgroundColor" ||
      name == "m_rGITexture" || name == "m_rReflectionTexture")
    result = true;
  else if (name == "m_rAtmosphereShader")
    result = SetAtmosphereShader(parameter);
  else if (name == "m_iDoAtmosphere")
    result = SetDoAtmosphere(parameter);
  else if (name == "m_iRefractionUsesReflectionTexture")
    result = parameter->Set(1);
  else if (name == "m_bOpaqueAlpha")
    result = parameter->Set(!CTolvekVispundLink::Get().IsEnabled());
  else
    return false;
  return true;
}

bool CTolvekEnvironmentWrapper::VisitParametersWith(const CTolvekEnvironmentSettings& settings, IShader& shader,
                                                    IShader::VisitorParameter& visitor) {
  const CurrentSettingsScope scope(m_pCurrentSettings, settings);
  return shader.VisitParameters(visitor);
}

// The mix is made once and reused, while the mask takes the new amount on each call. An amount of
// 0.25 gives a mask of (0.25, 0.25, 0.25), a quarter of the way from texture 0, the own one, to
// texture 1, the override.
bool CTolvekEnvironmentWrapper::SetMix(IShader*& mix, IShader*& mask, float amount, IShader* own, IShader* override) {
  if (mix == nullptr) {
    if (!SetToShader(Session(), mix, CQFTString(L"TextureMix"))) return false;
    TolvekReleaseDefaultShaders(Session(), mix);
  }
  if (!SetToShader(Session(), mask, CQFTString(L"TextureConstantColor"))) return false;
  mask->SetParameter(nullptr, "m_vColor", Orvex::Vector3f(amount, amount, amount));
  mix->SetParameter(nullptr, "m_rTextureMask", mask);
  mix->SetParameter(nullptr, "m_aTextures", own, 0);
  mix->SetParameter(nullptr, "m_aTextures", override, 1);
  return true;
}

bool CTolvekEnvironmentWrapper::WithOverride(float amount, int slot, IShader* own, IShader*& mix, IShader*& mask,
                                             IShader*& shown) {
  // The blend test comes first, so 0.9995 still mixes and an amount of exactly 1 shows the
  // override alone. An amount of 0, or the -1 of an empty slot, shows the own texture, and the mix
  // and mask are left as they are.
  if (Blends(amount)) {
    if (!SetMix(mix, mask, amount, own, OverrideRootShader(slot))) return false;
    shown = mix;
  } else {
    shown = IsWhole(amount) ? OverrideRootShader(slot) : own;
  }
  return true;
}

bool CTolvekEnvironmentWrapper::UpdateTextures() {
  IShader* surface = GetSurfaceShader();
  const int background = GetOverrideSlotIndex(L"background_override");
  const int reflection = GetOverrideSlotIndex(L"reflect_override");
  const int gi = GetOverrideSlotIndex(L"gi_override");
  if (surface == nullptr || background < 0 || reflection < 0 || gi < 0) return false;

  // The slot is brought up to date even when the display mode's background hides it below.
  const float b = SetupOverrideTexture(L"background_override", 0);
  IShader* environment = OverrideRootShader(kDisplayOverride);
  // For camera rays a wallpaper wins over a colour or gradient, and either one wins over the
  // environment with its override. Reflection rays further down ignore the display mode.
  if (environment == nullptr) environment = m_pViewBackground;
  if (environment == nullptr &&
      !WithOverride(b, background, GetBackgroundTexture(), m_pBackgroundMix, m_pBackgroundMask, environment))
    return false;
  surface->SetParameter(nullptr, "m_rEnvironmentTexture", environment);

  const float r = SetupOverrideTexture(L"reflect_override", m_iReflectionProjection);
  IShader* reflected = nullptr;
  if (!WithOverride(r, reflection, GetReflectionTexture(), m_pReflectionMix, m_pReflectionMask, reflected)) return false;
  surface->SetParameter(nullptr, "m_rReflectionTexture", reflected);
  surface->SetParameter(nullptr, "m_rGITexture", GetGITexture());
  surface->SetParameter(nullptr, "m_iDoLocalGIBackgroundColor", 1);
  surface->SetParameter(nullptr, "m_vLocalGIBackgroundColor", Orvex::Vector3f(0.0f, 0.0f, 0.0f));
  return true;
}

// The lock covers the whole call because the texture comes from the locked data and is still read
// when SetOverrideTexture translates it.
float CTolvekEnvironmentWrapper::SetupOverrideTexture(const std::wstring& slot, int projection) {
  const DocumentDataLock lock(m_pSceneServer);
  const CTolvekPelkDocumentData* data = lock.Data();
  const CUlMpxTexture* texture = nullptr;
  float amount = -1.0f;
  if (data != nullptr && slot == L"background_override") {
    if (data->Value(CTolvekPelkDocumentData::kPlanarBackgroundOn).AsBool()) texture = data->PlanarBackground();
    amount = data->Value(CTolvekPelkDocumentData::kPlanarBackgroundAmount).AsFloat();
  } else if (data != nullptr && slot == L"reflect_override") {
    if (data->Value(CTolvekPelkDocumentData::kReflectionMapOn).AsBool()) texture = data->ReflectionMap();
    amount = data->Value(CTolvekPelkDocumentData::kReflectionMapAmount).AsFloat();
  }
  const int index = GetOverrideSlotIndex(slot);
  if (index < 0 || index >= m_overrideTextures.Count()) {
    if (Session() != nullptr && Session()->GetConsole() != nullptr)
      Session()->GetConsole()->Warning("%s", "EnvironmentWrapper::SetupOverrideTexture: Unknown slot number\n");
    return -1.0f;
  }
  // A switched-off map leaves texture null whatever its amount: off with an amount of 0.4 still
  // empties the slot and answers -1.
  if (texture == nullptr) {
    DeleteOverrideTexture(index);
    return -1.0f;
  }
  return SetOverrideTexture(index, *texture, projection) ? amount : -1.0f;
}

// A translator is reused only while its type equals the texture's. CTolvekEvaluatedTexture has a
// type that no content shares, so it is made anew each time.
bool CTolvekEnvironmentWrapper::SetOverrideTexture(int slot, const CUlMpxTexture& texture, int projection) {
  if (slot < 0 || slot >= m_overrideTextures.Count()) return false;
  CTolvekTexture*& wrapper = m_overrideTextures[slot];
  bool ok = false;
  if (wrapper != nullptr && wrapper->TypeId() == texture.TypeId()) {
    wrapper->SetProjectionOverride(true, projection);
    ok = wrapper->Update(texture);
  } else {
    delete wrapper;
    wrapper = CreateTextureWrapper(texture.TypeId(), m_pSceneServer, this);
    if (wrapper != nullptr) {
      // The projection is set ahead of the first build, just as it is set ahead of Update for a
      // translator that is kept.
      wrapper->SetProjectionOverride(true, projection);
      ok = wrapper->CreateShader(texture);
    }
  }
  // Covers a factory that returned null as well as a failed build, so a slot never keeps a
  // translator whose last update failed.
  if (!ok) DeleteOverrideTexture(slot);
  return ok;
}

// Works outside the visit, where CurrentSettings is null, so overrides of the two setters it calls
// must not depend on it.
bool CTolvekEnvironmentWrapper::UpdateAtmosphere() {
  IShader* surface = GetSurfaceShader();
  IParameter* atmosphere = surface != nullptr ? surface->GetParameter("m_rAtmosphereShader") : nullptr;
  if (atmosphere == nullptr) {
    PrintError("EnvironmentWrapper::UpdateAtmosphere: Could not get Atmosphere shader\n");
    return false;
  }
  const bool ok = SetAtmosphereShader(atmosphere);
  IParameter* doAtmosphere = surface->GetParameter("m_iDoAtmosphere");
  if (doAtmosphere == nullptr) {
    PrintError("EnvironmentWrapper::UpdateAtmosphere: Could not get Atmosphere shader\n");
    return false;
  }
  return ok && SetDoAtmosphere(doAtmosphere);
}

bool CTolvekEnvironmentWrapper::SetAtmosphereShader(IParameter* parameter) {
  return parameter != nullptr && m_pSceneServer != nullptr && parameter->Set(m_pSceneServer->Atmosphere());
}

bool CTolvekEnvironmentWrapper::SetDoAtmosphere(IParameter* parameter) {
  if (parameter == nullptr || m_pSceneServer == nullptr) return false;
  IShader* atmosphere = m_pSceneServer->Atmosphere();
  // A missing atmosphere counts like "AtmosphereNull", and both give 0.
  const bool real = atmosphere != nullptr && atmosphere->GetClassName() != "AtmosphereNull";
  return parameter->Set(real ? 1 : 0);
}

// Virtual so that subclasses can name the slots they append; an index must match the position in
// the override list, since callers use it directly.
int CTolvekEnvironmentWrapper::GetOverrideSlotIndex(const std::wstring& name) {
  if (name == L"background_override") return kBackgroundOverride;
  if (name == L"reflect_override") return kReflectOverride;
  if (name == L"gi_override") return kGIOverride;
  if (name == L"display_override") return kDisplayOverride;
  return -1;
}
