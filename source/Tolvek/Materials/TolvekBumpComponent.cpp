/*
 * Chooses which of three shaders supplies a material's bump and keeps the choice in step with the
 * content. Update reads the slot and its "texture-on" setting, tries the texture's own root shader
 * for bump source types, then an analytic bump over the texture, and ends with the black texture.
 * The analytic shader is filled by a parameter visit that calls back into ParameterVisitor.
 * GetShader answers from the mode and the texture wrapper, so these two must change together.
 */
#include "Materials/TolvekBumpComponent.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekBumpCoordinates.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureTypes.h"
#include "Utilities/QFTString.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// The texture in the slot; another kind of content does not count.
const CUlMpxContent* ChildTexture(const CUlMpxContent& content, const std::wstring& slot) {
  const CUlMpxContent* child = content.FindChild(slot.c_str());
  return child != nullptr && CUlMpxTexture::Cast(child) != nullptr ? child : nullptr;
}

// One requirement of the slot's parameter ("texture-on", "texture-amount").
CUlMpxVariant SlotSetting(const CUlMpxContent& content, const std::wstring& slot, const wchar_t* name) {
  const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(slot.c_str());
  return content.GetExtraRequirementParameter(parameter.c_str(), name);
}

bool IsBumpSourceType(const KV_UUID& type) {
  return type == TolvekAnalyticBumpTextureType() || type == TolvekNormalMapTextureType();
}

}  // namespace

CTolvekBumpComponent::~CTolvekBumpComponent() {
  delete m_pTexture;
  m_pTexture = nullptr;
  ReleaseAnalyticBump();
  TolvekReleaseShader(m_pSceneServer->GetSession(), m_apModeShaders[kNoBump]);
}

IShader* CTolvekBumpComponent::GetShader() {
  // The root shader is asked for on each call and not stored. Without a wrapper this mode falls
  // through to index 2, which is null.
  if (m_iMode == kOwnShader && m_pTexture != nullptr) return m_pTexture->GetRootShader();
  return m_apModeShaders[m_iMode];
}

bool CTolvekBumpComponent::Update(const CUlMpxContent& content) {
  const std::wstring slot = GetBumpSlotName();
  const CUlMpxContent* texture = ChildTexture(content, slot);
  // A slot that is empty or holds something other than a texture loses its wrapper here; a texture
  // that is merely switched off loses it in UseNoBump.
  if (texture == nullptr) {
    delete m_pTexture;
    m_pTexture = nullptr;
  }
  if (texture != nullptr && SlotSetting(content, slot, L"texture-on").AsBool()) {
    // The order of the conditions matters: SetTexture must fill the wrapper before UseOwnShader
    // can test its type. A failure in either moves on to the analytic bump.
    if (IsBumpSourceType(texture->TypeId()) &&
        SetTexture(m_pSceneServer, this, *texture, false, false, &m_pTexture) && UseOwnShader())
      return true;
    if (!MakeAnalyticBump()) return false;
    // The visitor callback receives just a name and a parameter, so the content reaches it through
    // this member. It is set for the length of the visit and cleared before the result is used; a
    // callback at another time returns false.
    m_pCurrentContent = &content;
    IShader::VisitorParameter visitor(this, &CTolvekBumpComponent::ParameterVisitor);
    const bool visited = VisitAnalyticBump(visitor);
    m_pCurrentContent = nullptr;
    if (visited) return true;
  }
  return UseNoBump();
}

bool CTolvekBumpComponent::UseOwnShader() {
  if (m_pTexture == nullptr || !IsBumpSourceType(m_pTexture->TypeId())) return false;
  ReleaseAnalyticBump();
  m_iMode = kOwnShader;
  return true;
}

bool CTolvekBumpComponent::MakeAnalyticBump() {
  IShader*& shader = m_apModeShaders[kAnalyticBump];
  if (shader != nullptr) return true;
  if (!SetToShader(m_pSceneServer->GetSession(), shader, "TextureAnalyticBump")) return false;
  // Done once, straight after creation, so the default sub-shaders are gone before a visit sets
  // "m_rSource".
  CTolvekReleaseComponentDefaults(m_pSceneServer->GetSession()).ReleaseComponentDefaults(shader);
  return true;
}

bool CTolvekBumpComponent::VisitAnalyticBump(IShader::VisitorParameter& visitor) {
  IShader* shader = m_apModeShaders[kAnalyticBump];
  // Set before the visit, so the mode reads as analytic even when the visit fails; Update then
  // resets it through UseNoBump.
  m_iMode = kAnalyticBump;
  const bool visited = shader->VisitParameters(visitor);
  TolvekBindBumpCoordinates(m_pSceneServer->GetSession(), shader);
  return visited;
}

bool CTolvekBumpComponent::UseNoBump() {
  delete m_pTexture;
  m_pTexture = nullptr;
  ReleaseAnalyticBump();
  m_iMode = kNoBump;
  return SetToShader(m_pSceneServer->GetSession(), m_apModeShaders[kNoBump], "TextureBlack");
}

void CTolvekBumpComponent::ReleaseAnalyticBump() {
  IShader*& shader = m_apModeShaders[kAnalyticBump];
  // Callers release without checking the mode, so a shader that was never made has to be accepted
  // here.
  if (shader == nullptr) return;
  // The source belongs to the texture wrapper.
  shader->SetParameter(nullptr, "m_rSource", static_cast<IShader*>(nullptr));
  TolvekReleaseShader(m_pSceneServer->GetSession(), shader);
}

bool CTolvekBumpComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  if (m_pCurrentContent == nullptr || parameter == nullptr) return false;
  const std::wstring slot = GetBumpSlotName();
  if (name == "m_rSource") {
    const CUlMpxContent* texture = ChildTexture(*m_pCurrentContent, slot);
    // Uses the same wrapper slot as Update's first attempt, so both textured modes share one
    // wrapper and UseNoBump has a single object to delete.
    if (texture == nullptr || !SetTexture(m_pSceneServer, this, *texture, false, false, &m_pTexture)) return false;
    return parameter->Set(m_pTexture->GetRootShader());
  }
  // A "texture-amount" of 100 becomes 0.2, and 500 becomes 1.
  if (name == "m_fAmount") return parameter->Set(SlotSetting(*m_pCurrentContent, slot, L"texture-amount").AsFloat() / 500.0f);
  m_pSceneServer->GetSession()->Print(CQFTString("BumpComponent::ParameterVisitor: Unknown shader parameter: ") +
                                      name.c_str() + "\n");
  return false;
}
