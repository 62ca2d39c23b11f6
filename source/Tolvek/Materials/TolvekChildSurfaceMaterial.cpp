/*
 * Keeps child materials, and the shaders that join them to a parent surface, in step with a
 * content. ChildSurface answers a slot with the child's surface or a shared null surface;
 * SetColourBlend makes the same choice and wraps it in a constant-colour blend with an amount.
 * Both change the child entry at the index they are given, so slots in use together need different
 * indices below the child count. ReleaseShared takes everything down in a fixed order, and a flag
 * lets it be called again.
 */
#include "Materials/TolvekChildSurfaceMaterial.h"

#include <ulvane/MpxContent.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekRootComponent.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekChildSurfaceMaterial::CTolvekChildSurfaceMaterial(ITolvekSceneServer* sceneServer,
                                                         CTolvekMaterialWrapper* owner, const KV_UUID& type,
                                                         int childCount, CTolvekRootComponent* root)
    : CTolvekMaterialWrapper(sceneServer, owner), m_aColourBlends(static_cast<size_t>(childCount), nullptr) {
  m_pRootComponent = root;
  // ChildSurface and SetColourBlend index this list directly, so its entries must exist from the
  // start. A count of 0 leaves the child and blend lists empty, and neither method may then be
  // called.
  for (int i = 0; i < childCount; ++i) m_aChildren.Append(nullptr);
  m_bReflectionOn = false;
  m_bRefractionOn = false;
  m_typeId = type;
}

bool CTolvekChildSurfaceMaterial::CreateOfType(const CUlMpxContent& content, const char* surfaceClass) {
  if (content.TypeId() != m_typeId) return false;
  return CreateShared(content, surfaceClass);
}

void CTolvekChildSurfaceMaterial::ReleaseShared() {
  // A derived class's destructor runs it before its base's does.
  if (m_bReleased) return;
  m_bReleased = true;
  // The order follows who refers to whom: the surface can hold the blends and the null surface,
  // and a blend can hold the null surface as its "m_rSurface", so users go before what they use.
  ReleaseSurface();
  CTolvekPalvio* session = SceneServer()->GetSession();
  for (IShader*& blend : m_aColourBlends) TolvekReleaseShader(session, blend);
  TolvekReleaseShader(session, m_pNullSurface);
  DeleteBaseParts();
}

bool CTolvekChildSurfaceMaterial::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  // Checked before the descent, so a kept input that holds an accumulator is not walked either.
  for (const std::string& kept : m_keptInputs)
    if (name == kept) return true;
  if (m_bReleaseDescends) return ReleaseUnlessKept(name, parameter, {}, {"AccumulatorColorStd"});
  return ReleaseUnlessKept(name, parameter, {}, {});
}

IShader* CTolvekChildSurfaceMaterial::NullSurface() {
  // A null result means that the shader could not be made, and both callers pass it on as their
  // own failure.
  if (!SetToShader(SceneServer()->GetSession(), m_pNullSurface, "SurfaceNull")) return nullptr;
  return m_pNullSurface;
}

IShader* CTolvekChildSurfaceMaterial::ChildSurface(const CUlMpxContent& content, const wchar_t* slot, int index,
                                                   const char* warning) {
  const CUlMpxContent* child = content.FindChild(slot);
  // A reference into the list, so creating, replacing or deleting the child changes the stored
  // entry itself.
  CTolvekMaterialWrapper*& entry = m_aChildren[index];
  if (child != nullptr && CUlMpxMaterial::Cast(child) != nullptr) {
    if (!SetChildMaterial(SceneServer(), this, *child, &entry)) return nullptr;
  } else {
    // A texture in the slot brings the warning; an empty slot or another kind of content is
    // dropped silently.
    if (child != nullptr && child->IsKind(L"texture")) Warn(warning);
    delete entry;
    entry = nullptr;
  }
  return entry != nullptr ? entry->GetSurfaceShader() : NullSurface();
}

bool CTolvekChildSurfaceMaterial::SetColourBlend(const CUlMpxContent& content, const wchar_t* colourName,
                                                 const wchar_t* slot, int index, const char* warning) {
  const Vector3f colour = TolvekFieldColor3(content, colourName);
  IShader*& blend = m_aColourBlends[static_cast<size_t>(index)];
  // The blend outlives the update: later calls skip this block and just set its three inputs
  // again.
  if (blend == nullptr) {
    if (!SetToShader(SceneServer()->GetSession(), blend, "SurfaceConstantColorBlend")) return false;
    ReleaseDefaults(blend);
  }
  const CUlMpxContent* child = content.FindChild(slot);
  const bool materialChild = child != nullptr && CUlMpxMaterial::Cast(child) != nullptr;
  const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(slot);
  const bool on = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on").AsBool();
  CTolvekMaterialWrapper*& entry = m_aChildren[index];
  float amount = 0.0f;
  if (!on || !materialChild) {
    // A texture warns here whatever "texture-on" says, while a material that is switched off is
    // dropped without a warning.
    if (child != nullptr && child->IsKind(L"texture")) Warn(warning);
    delete entry;
    entry = nullptr;
  } else {
    // A "texture-amount" of 75 becomes 0.75.
    amount = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-amount").AsFloat() / 100.0f;
    if (!SetChildMaterial(SceneServer(), this, *child, &entry)) return false;
  }
  // Without a child the null surface still fills "m_rSurface", and the amount has stayed at 0.
  IShader* surface = entry != nullptr ? entry->GetSurfaceShader() : NullSurface();
  if (surface == nullptr) return false;
  blend->SetParameter(nullptr, "m_rSurface", surface);
  blend->SetParameter(nullptr, "m_vColor", colour);
  blend->SetParameter(nullptr, "m_fBlendAmount", amount);
  return true;
}

bool CTolvekChildSurfaceMaterial::SetColourBlendArray(const CUlMpxContent& content, IParameter* parameter,
                                                      const std::vector<const wchar_t*>& slots, const char* warning) {
  bool result = true;
  for (size_t k = 0; k < slots.size(); ++k) {
    const int index = static_cast<int>(k);
    if (!SetColourBlend(content, slots[k], slots[k], index, warning)) return false;
    // A refused Set does not end the loop, but a failed blend above does. With three slots and a
    // refusal at index 1, blend 2 is still updated but not placed in the array, and the result
    // stays false.
    if (result) result = parameter->Set(m_aColourBlends[k], index);
  }
  return result;
}

// Without a session or a console the warning is dropped, so callers need not check for either.
void CTolvekChildSurfaceMaterial::Warn(const char* text) const {
  CTolvekPalvio* session = SceneServer()->GetSession();
  if (session != nullptr && session->GetConsole() != nullptr) session->GetConsole()->Warning("%s", text);
}
