/*
 * Keeps one material's surface shader, components and child materials in step with a host content.
 * CreateShared makes the surface, creates the components, starts the library material with the
 * root shader and ends in the first Update. Update skips a content it has already translated;
 * otherwise it visits the surface inputs, then CompleteUpdate refreshes the root, the ray probes
 * and the stored checksum. The input visit reads the content from a member that is set only for
 * its duration. Derived classes must release the surface and the parts before the base destructor
 * runs, which only reports what is left.
 */
#include "Materials/TolvekMaterialWrapper.h"

#include <palvio/Palvio.h>
#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekShaders.h"
#include "Materials/ITolvekMaterialComponent.h"
#include "Materials/ITolvekShadowCaster.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekRootComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"

namespace {

// Null for a null component and for one of another class, so callers test the result before using
// root-only calls.
CTolvekRootComponent* AsRoot(ITolvekMaterialComponent* component) {
  return dynamic_cast<CTolvekRootComponent*>(component);
}

// Missing document data reads as a flag that is off.
bool DocumentFlag(const CTolvekPelkDocumentData* data, CTolvekPelkDocumentData::Row row) {
  return data != nullptr && data->Value(row).AsBool();
}

}  // namespace

CTolvekMaterialWrapper::CTolvekMaterialWrapper(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper*)
    : m_pSceneServer(sceneServer) {}

// Parts still held are named in the print but not deleted; DeleteBaseParts and ReleaseSurface must
// have run earlier, from a derived class. The children are different: they belong to this object
// and are deleted here.
CTolvekMaterialWrapper::~CTolvekMaterialWrapper() {
  m_uRenderCRC = 0;
  const struct {
    const void* part;
    const char* name;
  } parts[] = {{m_pSurfaceShader, "Surface shader"},        {m_pRootComponent, "Root component"},
               {m_pHighlightComponent, "Highlight component"}, {m_pHighlightLevelTexture, "Highlight level texture"},
               {m_pBumpComponent, "BumpMap component"},      {m_pReflectionComponent, "Reflect component"},
               {m_pRefractionComponent, "Refract component"}};
  for (const auto& part : parts) {
    if (part.part == nullptr) continue;
    Print(CQFTString("CTolvekMaterialWrapper::~CTolvekMaterialWrapper: Memory leak detected, ") + part.name +
          " was not deleted by derived class\n");
  }
  for (int i = 0; i < m_aChildren.Count(); ++i) {
    CTolvekMaterialWrapper* child = m_aChildren[i];
    if (child == nullptr) continue;
    // A child with an owner calls RemoveSubMaterial on it while being destroyed. Detaching it
    // first keeps that call from reaching this object in the middle of its own destruction.
    child->DetachOwner();
    delete child;
  }
  m_aChildren.Destroy();
  // Empties the owner's entry for this material, so the owner does not later use or delete a
  // pointer to it.
  if (m_pOwner != nullptr) m_pOwner->RemoveSubMaterial(this);
  m_pOwner = nullptr;
}

// Without a session the text is dropped.
void CTolvekMaterialWrapper::Print(const CQFTString& text) const {
  if (CTolvekPalvio* session = m_pSceneServer->GetSession()) session->Print(text);
}

// The checks run from cheap to costly: a root must exist, the content must be new, and its type
// must fit. The result of the input visit is held back until the end, so one failed input does not
// keep the root and the probes from being refreshed.
bool CTolvekMaterialWrapper::Update(const CUlMpxContent& content) {
  if (m_pRootComponent == nullptr) return false;
  if (IsTranslated(content)) return true;
  m_sName = content.InstanceName().c_str();
  if (content.TypeId() != m_typeId) {
    // Advanced materials share one content type and differ by their base shader, so for them the
    // stored id is compared with the id derived from that shader. A content of any other type must
    // match the stored id itself.
    if (content.TypeId() != TolvekPalvioAdvancedMaterialType()) {
      Print("MaterialWrapper::Update: Trying to update a material with another material of different type\n");
      return false;
    }
    if (GetPAMTypeId(content) != m_typeId) {
      Print("MaterialWrapper::Update: Trying to update a Palvio Advanced material with a wrong base shader\n");
      return false;
    }
  }
  const bool visited = VisitSurface(content);
  if (!CompleteUpdate(content)) return false;
  // Stored only once the root and the probes have been updated.
  m_uStructureCRC = TolvekContentCRC(content);
  return visited;
}

// Forces a translation of a content whose checksum has not changed, which Update alone would skip.
bool CTolvekMaterialWrapper::TranslateAgain(const CUlMpxContent& content) {
  MarkForTranslation();
  return Update(content);
}

// The children are marked too, because each one makes its own checksum test and would otherwise
// skip the content its parent passes on. Every material clears its own mark in CompleteUpdate.
void CTolvekMaterialWrapper::MarkForTranslation() {
  m_bTranslateAgain = true;
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] != nullptr) m_aChildren[i]->MarkForTranslation();
}

bool CTolvekMaterialWrapper::IsTranslated(const CUlMpxContent& content) const {
  return !m_bTranslateAgain && content.RenderCRC() == m_uRenderCRC;
}

// Runs the input visit with the content as current content. The member is reset afterwards, since
// the pointer must not outlive the caller's content.
bool CTolvekMaterialWrapper::VisitSurface(const CUlMpxContent& content) {
  if (m_pSurfaceShader == nullptr) return false;
  m_pCurrentContent = &content;
  Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekMaterialWrapper::ParameterVisitor);
  const bool visited = m_pSurfaceShader->VisitParameters(visitor);
  m_pCurrentContent = nullptr;
  return visited;
}

// The checksum and the mark change only after every step has succeeded. After a failure the same
// content is therefore not taken as translated, and the next Update tries again.
bool CTolvekMaterialWrapper::CompleteUpdate(const CUlMpxContent& content) {
  if (m_pRootComponent == nullptr || !m_pRootComponent->Update(content)) return false;
  if (!UpdateRayProbes()) return false;
  if (CTolvekRootComponent* root = AsRoot(m_pRootComponent)) root->SetSurfaceShader(m_pSurfaceShader);
  // The class name is needed here: the Update with a content in this class hides the library's
  // version without arguments.
  Orvex::Entities::MaterialEffect::Update();
  m_uRenderCRC = content.RenderCRC();
  m_bTranslateAgain = false;
  return true;
}

// Empties each element of a shader input and releases what it held. Inputs of other kinds hold no
// shader and are left alone.
void CTolvekMaterialWrapper::ReleaseInputShaders(Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr || parameter->GetClass() != Orvex::Effects::IParameter::kClass_Interface) return;
  for (int i = 0; i < parameter->GetLength(); ++i) {
    Orvex::Effects::IShader* shader = nullptr;
    if (!parameter->Get(shader, i) || shader == nullptr) continue;
    // Asked before the element is cleared, while it still holds the shader. A library default is
    // only taken out of the input and not released.
    const bool libraryDefault = parameter->IsDefault(i);
    parameter->Set(static_cast<Orvex::Effects::IShader*>(nullptr), i);
    if (!libraryDefault) TolvekReleaseChannelShader(m_pSceneServer, &shader);
  }
}

// Reads the document's effect switches, then brings the probes and the shadow state of the
// instances in line with them. The children come first, because IsReflective and IsRefractive
// below also ask the children, whose answers depend on flags set by this same method.
bool CTolvekMaterialWrapper::UpdateRayProbes() {
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] != nullptr) m_aChildren[i]->UpdateRayProbes();
  using Row = CTolvekPelkDocumentData::Row;
  const CTolvekPelkDocumentData* document = m_pSceneServer->LockPelkDocumentData();
  const bool secondary = DocumentFlag(document, Row::kSecondaryEffects);
  // Each effect needs its own switch and the one for secondary effects: with reflections on and
  // secondary effects off, reflections are not allowed.
  m_bReflectionsAllowed = DocumentFlag(document, Row::kReflections) && secondary;
  m_bRefractionsAllowed = DocumentFlag(document, Row::kRefractions) && secondary;
  // The values needed have been copied into members, so the data is not held locked during the
  // component calls and the instance visit.
  m_pSceneServer->UnlockPelkDocumentData();
  if (m_pRootComponent != nullptr) m_pRootComponent->ApplyRenderSettings();
  ApplyProbe(m_pReflectionComponent, "m_rReflectProbe", "m_iDoReflect", IsReflective());
  ApplyProbe(m_pRefractionComponent, "m_rRefractProbe", "m_iDoRefract", IsRefractive());
  // Comes after the flags are set, since the occluder state of each instance depends on
  // IsRefractive.
  Orvex::Entities::IMaterial::VisitorReference visitor(this, &CTolvekMaterialWrapper::VisitInstance);
  return VisitPrimInstanceReferences(visitor);
}

// Puts the component's probe and its on/off switch into the surface. Either input may be missing
// from a surface class, so each is looked up before it is set.
void CTolvekMaterialWrapper::ApplyProbe(ITolvekMaterialComponent* component, const char* probeInput,
                                        const char* switchInput, bool enabled) {
  if (component == nullptr) return;
  component->ApplyRenderSettings();
  if (m_pSurfaceShader == nullptr) return;
  // Read after the settings are applied, so that the surface gets the probe the component holds
  // from then on.
  Orvex::Effects::IShader* probe = component->GetShader();
  if (m_pSurfaceShader->GetParameter(probeInput) != nullptr) m_pSurfaceShader->SetParameter(nullptr, probeInput, probe);
  if (m_pSurfaceShader->GetParameter(switchInput) != nullptr) {
    // A null probe class has nothing to trace, so the switch is 0 even when the effect is enabled.
    const bool nullProbe = probe != nullptr && probe->GetClassName() == "RayProbeNull";
    m_pSurfaceShader->SetParameter(nullptr, switchInput, (enabled && !nullProbe) ? 1 : 0);
  }
}

bool CTolvekMaterialWrapper::VisitInstance(Orvex::Entities::IPrimitiveInstance* instance, int partition) {
  return UpdateOccluder(instance, partition);
}

// The atmosphere goes to the root only if it is a CTolvekRootComponent, but the children are
// updated in either case.
void CTolvekMaterialWrapper::UpdateAtmosphere() {
  if (CTolvekRootComponent* root = AsRoot(m_pRootComponent)) root->SetAtmosphere(m_pSceneServer->Atmosphere());
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] != nullptr) m_aChildren[i]->UpdateAtmosphere();
}

// The entry is emptied and not removed, so the other children keep their indices. This is why the
// loops over the children test for null.
void CTolvekMaterialWrapper::RemoveSubMaterial(CTolvekMaterialWrapper* material) {
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] == material) m_aChildren[i] = nullptr;
}

Orvex::Effects::IShader* CTolvekMaterialWrapper::GetRootShader() {
  return m_pRootComponent != nullptr ? m_pRootComponent->GetShader() : nullptr;
}

// True if this material or any child refracts, so a blend with one glass child counts as
// refractive though its own switch is off. The answer follows the document flags as of the last
// UpdateRayProbes.
bool CTolvekMaterialWrapper::IsRefractive() {
  bool refractive = m_bRefractionOn && m_bRefractionsAllowed;
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] != nullptr && m_aChildren[i]->IsRefractive()) refractive = true;
  return refractive;
}

// Follows the same rule as IsRefractive, with the reflection switch and permission.
bool CTolvekMaterialWrapper::IsReflective() {
  bool reflective = m_bReflectionOn && m_bReflectionsAllowed;
  for (int i = 0; i < m_aChildren.Count(); ++i)
    if (m_aChildren[i] != nullptr && m_aChildren[i]->IsReflective()) reflective = true;
  return reflective;
}

// A bump component of another class counts as no bump, as does a missing one.
bool CTolvekMaterialWrapper::HasBump() {
  const auto* bump = dynamic_cast<const CTolvekBumpComponent*>(m_pBumpComponent);
  return bump != nullptr && bump->IsBumpOn();
}

bool CTolvekMaterialWrapper::UpdateOccluder(Orvex::Entities::IPrimitiveInstance* instance, int) {
  if (instance == nullptr) return true;
  // An instance that casts no shadow stays no occluder.
  const auto* mesh = dynamic_cast<const ITolvekShadowCaster*>(instance);
  // Set in both directions, so an instance becomes an occluder again once its material stops
  // refracting. An instance without the shadow caster interface is treated as casting shadows.
  instance->SetIsOccluder(!IsRefractive() && (mesh == nullptr || mesh->CastsShadows()), 0);
  return true;
}

// The component is updated before its shader is read, because an update can replace the shader, as
// the highlight component does when the shape changes. A missing component fails the input.
bool CTolvekMaterialWrapper::Connect(ITolvekMaterialComponent* component, const CUlMpxContent& content,
                                     Orvex::Effects::IParameter* parameter) {
  if (component == nullptr || parameter == nullptr) return false;
  if (!component->Update(content)) return false;
  return parameter->Set(component->GetShader());
}

bool CTolvekMaterialWrapper::ConnectHighlight(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) {
  return Connect(m_pHighlightComponent, content, parameter);
}

bool CTolvekMaterialWrapper::ConnectReflection(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) {
  return Connect(m_pReflectionComponent, content, parameter);
}

bool CTolvekMaterialWrapper::ConnectRefraction(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) {
  return Connect(m_pRefractionComponent, content, parameter);
}

bool CTolvekMaterialWrapper::ConnectBump(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) {
  return Connect(m_pBumpComponent, content, parameter);
}

// Brings a level given in percent to a fraction: 80 becomes 0.8 in all four components. The scale
// is an argument of the method below, so another material can use its own.
bool CTolvekMaterialWrapper::SetHighlightLevel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) {
  return SetHighlightLevelChannel(content, parameter, 0.01f);
}

bool CTolvekMaterialWrapper::SetHighlightLevelChannel(const CUlMpxContent& content,
                                                      Orvex::Effects::IParameter* parameter, float scale) {
  const float level = content.GetParameter(GetHighlightLevelName()).AsFloat() * scale;
  return TolvekSetChannelInput(m_pSceneServer, content, GetHighlightLevelTextureName(),
                               Orvex::Vector4f(level, level, level, level), &m_pHighlightLevelTexture, parameter);
}

bool CTolvekMaterialWrapper::SetLightManager(const CUlMpxContent&, Orvex::Effects::IParameter* parameter) {
  return parameter != nullptr && parameter->Set(m_pSceneServer->GetLightManager());
}

// Goes through the partitions in order and returns the first reference effect found. Null means
// that the instance has no mesh, no mesh server or no partition with an effect.
Orvex::Effects::IReferenceEffect* CTolvekMaterialWrapper::FindInstanceShader(Orvex::Entities::IPrimitiveInstance* instance) {
  if (instance == nullptr || instance->GetIMeshPrimitive() == nullptr) return nullptr;
  Orvex::Entities::IMeshPrimitiveServer* server = instance->GetIMeshPrimitive()->GetMeshPrimitiveServer();
  if (server == nullptr) return nullptr;
  const int partitions = server->GetPartitionCount();
  for (int partition = 0; partition < partitions; ++partition)
    if (Orvex::Effects::IReferenceEffect* reference = GetReferenceEffect(instance, partition)) return reference;
  return nullptr;
}

bool CTolvekMaterialWrapper::ReleaseDefaultsVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr) return true;
  // The accumulation inputs keep the shaders they came with; the other inputs are emptied for the
  // components and channels to fill.
  if (name == "m_rAccumNormal" || name == "m_rAccumPosition" || name == "m_rAccumColor") return true;
  TolvekReleaseParameterShaders(m_pSceneServer->GetSession(), parameter);
  return true;
}

bool CTolvekMaterialWrapper::ReleaseDefaults(Orvex::Effects::IShader* shader) {
  if (shader == nullptr) return true;
  Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekMaterialWrapper::ReleaseDefaultsVisitor);
  return shader->VisitParameters(visitor);
}

// The steps depend on each other: the defaults are released before anything is connected, and Init
// needs the root shader from the created components as well as the name. A failure before the
// first Update releases the surface again.
bool CTolvekMaterialWrapper::CreateShared(const CUlMpxContent& content, const char* surfaceClass) {
  CTolvekPalvio* session = m_pSceneServer->GetSession();
  if (!SetToShader(session, m_pSurfaceShader, surfaceClass)) return false;
  ReleaseDefaults(m_pSurfaceShader);
  bool created = CreateComponents(content);
  if (created) PrepareSurface();
  m_sName = content.InstanceName().c_str();
  if (created) created = Init(session->GetMgrEffects(), GetRootShader(), m_sName.AsMBCSString());
  // The first translation goes through the same path as later ones, so its result is also the
  // result of the creation.
  if (created) return Update(content);
  ReleaseSurface();
  return false;
}

bool CTolvekMaterialWrapper::CreateComponents(const CUlMpxContent& content) {
  return CreateInOrder(content, {m_pRootComponent, m_pHighlightComponent, m_pReflectionComponent,
                                 m_pRefractionComponent, m_pBumpComponent});
}

// Null entries are skipped, as not every material has every component, but a missing root refuses
// the whole list. The first failure ends the loop, and components created before it are not undone
// here.
bool CTolvekMaterialWrapper::CreateInOrder(const CUlMpxContent& content,
                                           std::initializer_list<ITolvekMaterialComponent*> components) {
  if (m_pRootComponent == nullptr) return false;
  for (ITolvekMaterialComponent* component : components)
    if (component != nullptr && !component->Create(content)) return false;
  return true;
}

// The coordinate shader for vertex colours has a different name under the older renderer, so the
// binding depends on which one is current.
void CTolvekMaterialWrapper::BindVertexColors(bool olderRendererCurrent) {
  if (m_pSurfaceShader == nullptr) return;
  m_pSurfaceShader->SetCoord(nullptr, "m_vVertexColors",
                             olderRendererCurrent ? "_______CoordVertexColors" : "CoordVertexColors");
}

// The library material is shut down first, even without a surface. The inputs are then released
// before the shader, since they can be reached only through it.
void CTolvekMaterialWrapper::ReleaseSurface() {
  Shutdown();
  if (m_pSurfaceShader == nullptr) return;
  Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekMaterialWrapper::ReleaseVisitor);
  m_pSurfaceShader->VisitParameters(visitor);
  TolvekReleaseShader(m_pSceneServer->GetSession(), m_pSurfaceShader);
}

// The return value tells whether the name is one of the shared inputs, and result tells whether
// setting it worked. For "m_rBump" without a bump component the method returns true with result
// false. For an unknown name result stays untouched, and the caller can try its own inputs.
bool CTolvekMaterialWrapper::VisitBaseInput(const std::string& name, const CUlMpxContent& content,
                                            Orvex::Effects::IParameter* parameter, bool& result) {
  if (name == "m_rAccumColor") result = true;
  else if (name == "m_rBRDFHighlight") result = ConnectHighlight(content, parameter);
  else if (name == "m_rHighlightLevel") result = SetHighlightLevel(content, parameter);
  else if (name == "m_rReflectProbe") result = ConnectReflection(content, parameter);
  else if (name == "m_rRefractProbe") result = ConnectRefraction(content, parameter);
  else if (name == "m_rBump") result = ConnectBump(content, parameter);
  else if (name == "m_rLightManager") result = SetLightManager(content, parameter);
  else return false;
  return true;
}

// The result is fixed at false, so a visitor can print and fail in one return statement.
bool CTolvekMaterialWrapper::UnknownInput(const char* owner, const std::string& name) const {
  Print(CQFTString(owner) + "::ParameterVisitor: Unknown shader parameter: " + name.c_str() + "\n");
  return false;
}

bool CTolvekMaterialWrapper::SetDefaultInput(Orvex::Effects::IParameter* parameter, const char* className) {
  return SetDefaultShader(m_pSceneServer->GetSession(), parameter, className);
}

// Releases the shaders of one input unless its name is in the keep list. The descend list names
// shader classes that hold further shaders in their own inputs.
bool CTolvekMaterialWrapper::ReleaseUnlessKept(const std::string& name, Orvex::Effects::IParameter* parameter,
                                               std::initializer_list<const char*> keep,
                                               std::initializer_list<const char*> descend) {
  if (parameter == nullptr || parameter->GetClass() != Orvex::Effects::IParameter::kClass_Interface) return true;
  for (const char* kept : keep)
    if (name == kept) return true;
  for (int i = 0; i < parameter->GetLength(); ++i) {
    Orvex::Effects::IShader* shader = nullptr;
    if (!parameter->Get(shader, i) || shader == nullptr) continue;
    const std::string className = shader->GetClassName();
    for (const char* holder : descend) {
      if (className != holder) continue;
      // A holder's inputs are visited before the holder itself is released below, as they could
      // not be reached afterwards. The visit uses the same release visitor as the surface.
      Orvex::Effects::IShader::VisitorParameter visitor(this, &CTolvekMaterialWrapper::ReleaseVisitor);
      shader->VisitParameters(visitor);
    }
  }
  ReleaseInputShaders(parameter);
  return true;
}

// Deletes the components and the level texture and clears their pointers, which keeps the
// destructor from reporting them. A second call does nothing, since by then all of them are null.
void CTolvekMaterialWrapper::DeleteBaseParts() {
  for (ITolvekMaterialComponent** component : {&m_pRootComponent, &m_pHighlightComponent, &m_pReflectionComponent,
                                               &m_pRefractionComponent, &m_pBumpComponent}) {
    delete *component;
    *component = nullptr;
  }
  delete m_pHighlightLevelTexture;
  m_pHighlightLevelTexture = nullptr;
}
