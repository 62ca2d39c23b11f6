/*
 * Builds the utility surface as a small graph of blends, one for each sub-node, and keeps its
 * parts between updates. Create makes the outer surface, the shared null surface and the root,
 * then runs Update; ParameterVisitor fills the inputs by name while a content is current. The
 * surfaces input goes through SetSubNode, which brings the child wrapper, the mix and the blend of
 * one sub-node in step, while the multipliers and the GI receive level are left to the helper
 * functions. The base blend must exist before the others, which take it as their lower surface.
 */
#include "Materials/TolvekUtilityMaterial.h"

#include <string>

#include <ulvane/MpxContent.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Materials/TolvekMaterialFactory.h"
#include "Materials/TolvekRootComponent.h"
#include "Materials/TolvekUtilitySubNodes.h"
#include "Textures/TolvekTexture.h"

using Orvex::Vector3f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// The sub-nodes in the order they are built: the base first, since every
// other sub-node blends over it.
constexpr int kBuildOrder[CTolvekUtilityMaterial::kSubNodeCount] = {5, 0, 1, 2, 3, 4, 6};

}  // namespace

CTolvekUtilityMaterial::CTolvekUtilityMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner)
    : CTolvekMaterialWrapper(sceneServer, owner) {
  m_pRootComponent = new CTolvekUtilityRootComponent(sceneServer);
  // The sub-node children take a fixed run of entries behind whatever the list already holds, so
  // sub-node i is found at m_iFirstChild + i; null marks a sub-node without a child.
  m_iFirstChild = m_aChildren.Count();
  for (int i = 0; i < kSubNodeCount; ++i) m_aChildren.Append(nullptr);
  m_typeId = TolvekPalvioContentType(L"palvio-utility");
}

CTolvekUtilityMaterial::~CTolvekUtilityMaterial() {
  CTolvekPalvio* session = SceneServer()->GetSession();
  // The surface goes first, since its input still refers to the blends released below.
  ReleaseSurface();
  for (int i = 0; i < kSubNodeCount; ++i) {
    TolvekReleaseShader(session, m_apBlends[i]);
    TolvekReleaseShader(session, m_apMixes[i]);
  }
  TolvekReleaseShader(session, m_pBaseColorSurface);
  TolvekReleaseShader(session, m_pNullSurface);
  delete m_pGIReceiveTexture;
  m_pGIReceiveTexture = nullptr;
  DeleteBaseParts();
}

bool CTolvekUtilityMaterial::Create(const CUlMpxContent& content) {
  if (content.TypeId() != m_typeId) return false;
  CTolvekPalvio* session = SceneServer()->GetSession();
  bool created = SetToShader(session, m_pSurfaceShader, "SurfaceUtility") &&
                 SetToShader(session, m_pNullSurface, "SurfaceNull") && m_pRootComponent->Create(content);
  m_sName = content.InstanceName().c_str();
  if (created) created = Init(session->GetMgrEffects(), GetRootShader(), m_sName.AsMBCSString());
  // A failure up to this point gives the surface back; from here the result is that of Update.
  if (created) return Update(content);
  ReleaseSurface();
  return false;
}

bool CTolvekUtilityMaterial::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_aSurfaces") return SetSurfacesParameter(*content, parameter);
  if (name == "m_aMultipliers") return TolvekResetUtilitySubNodes(*this, *content, parameter);
  if (name == "m_rGIReceiveMultiplier") return TolvekApplyUtilitySubNode(*this, *content, parameter);
  return UnknownInput("Utility", name);
}

bool CTolvekUtilityMaterial::SetSurfacesParameter(const CUlMpxContent& content, IParameter* parameter) {
  bool result = true;
  for (int index : kBuildOrder) {
    if (!SetSubNode(content, index)) return false;
    // The element is the sub-node's own index, not its place in the build order. Once a Set fails
    // no further element is set, but the remaining sub-nodes are still built; a failing SetSubNode
    // ends the loop at once.
    if (result) result = parameter->Set(m_apBlends[index], index);
  }
  return result;
}

bool CTolvekUtilityMaterial::SetSubNode(const CUlMpxContent& content, int index) {
  CQFTString name;
  TolvekUtilitySubNodeName(name, index);
  const std::wstring node(static_cast<const wchar_t*>(name));
  const CUlMpxContent* child = content.FindChild(node.c_str());
  const CUlMpxContent* material = CUlMpxMaterial::Cast(child);
  float amount = content.GetParameter((node + L"-subnode-amount").c_str()).AsFloat();
  const bool on = content.GetParameter((node + L"-subnode-on").c_str()).AsBool();
  // A reference into the child list, so that deleting or replacing the wrapper below changes the
  // list itself.
  CTolvekMaterialWrapper*& entry = m_aChildren[m_iFirstChild + index];
  // A sub-node that is off, empty or holds something other than a material loses its wrapper, and
  // its amount becomes 0 whatever the content says.
  if (!on || material == nullptr) {
    CTolvekPalvio* session = SceneServer()->GetSession();
    if (child != nullptr && child->IsKind(L"texture") && session != nullptr && session->GetConsole() != nullptr)
      session->GetConsole()->Warning("%s", "Utility Material: Textures in child slot are not supported\n");
    if (entry != nullptr) entry->DetachOwner();
    delete entry;
    entry = nullptr;
    amount = 0.0f;
  } else if (!SetChildMaterial(SceneServer(), this, *material, &entry)) {
    return false;
  }

  CTolvekPalvio* session = SceneServer()->GetSession();
  IShader*& blend = m_apBlends[index];
  if (blend == nullptr) {
    if (!SetToShader(session, blend, "SurfaceBlend")) return false;
    // Defaults are released only when the blend is new; on later updates the same inputs hold the
    // material's own mix and surfaces.
    ReleaseDefaults(blend);
  }
  if (!SetToShader(session, m_apMixes[index], "TextureConstantColor")) return false;
  // The amount goes into all three channels as it is: 0.4 gives the colour (0.4, 0.4, 0.4).
  m_apMixes[index]->SetParameter(nullptr, "m_vColor", Vector3f(amount, amount, amount));
  blend->SetParameter(nullptr, "m_rMixTexture", m_apMixes[index]);

  // For index 0 the lower surface is blend 5, already made; blend 5 itself cannot lie over itself
  // and takes the constant colour instead.
  IShader* under = m_apBlends[kBaseSubNode];
  if (index == kBaseSubNode) {
    if (!SetToShader(session, m_pBaseColorSurface, "SurfaceConstantColor")) return false;
    m_pBaseColorSurface->SetParameter(nullptr, "m_vColor", TolvekFieldColor3(content, L"bp-color"));
    under = m_pBaseColorSurface;
  }
  IParameter* surfaces = blend->GetParameter("m_aSurfaces");
  if (surfaces == nullptr) return false;
  surfaces->Set(under, 0);
  surfaces->Set(entry != nullptr ? entry->GetSurfaceShader() : m_pNullSurface, 1);
  return true;
}

bool CTolvekUtilityMaterial::ReleaseVisitor(const std::string& name, IParameter* parameter) {
  return ReleaseUnlessKept(name, parameter, {"m_aSurfaces"}, {});
}
