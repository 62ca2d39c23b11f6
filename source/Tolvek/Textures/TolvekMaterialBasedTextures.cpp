/*
 * Feeds three blend shaders from a material content. An update stores the content for the length
 * of one visit of the root shader, and during it VisitShaderParameter fills the inputs by name,
 * the colour inputs through Input. Child texture translators sit in Children() and the colour
 * shaders in members under the same indices, so a later update finds and refreshes both. One black
 * shader per object stands in for a colour or index-of-refraction shader that cannot be made.
 */
#include "Textures/TolvekMaterialBasedTextures.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekCustomCurveTexture.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTextureChannels.h"
#include "Textures/TolvekTextureTypes.h"

CTolvekMaterialBasedTexture::CTolvekMaterialBasedTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {}

// The derived destructors have already run ReleaseShaders here, so the root shader is given back
// before the fallback that may be set on its inputs.
CTolvekMaterialBasedTexture::~CTolvekMaterialBasedTexture() { TolvekReleaseShader(Session(), m_pFallbackShader); }

bool CTolvekMaterialBasedTexture::Update(const CUlMpxContent& content) {
  if (RootShader() == nullptr) return false;
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  // The flag must be settled before the visit, because Input converts its colours by it. A content
  // that is not a CUlMpxTexture clears it.
  SetUsesLinearWorkflow(texture != nullptr && TolvekIsBumpTexture(*texture));
  // The content is borrowed for this one visit. Resetting the pointer afterwards makes
  // VisitShaderParameter refuse any visit outside an update instead of reading a content that may
  // be gone.
  m_pCurrent = &content;
  const bool visited = VisitRootShader();
  m_pCurrent = nullptr;
  return visited;
}

CTolvekTexture::IShader* CTolvekMaterialBasedTexture::Black() {
  if (m_pFallbackShader == nullptr && !SetToShader(Session(), m_pFallbackShader, CQFTString(L"TextureBlack")))
    return nullptr;
  return m_pFallbackShader;
}

// The colour is read from the parameter with the same name as the child slot. Both the translator
// entry and `shader` are passed by address, so what this call makes is there to be reused by the
// next update.
CTolvekTexture::IShader* CTolvekMaterialBasedTexture::Input(const CUlMpxContent& content, const wchar_t* slot,
                                                            int entry, IShader*& shader) {
  float colour[4];
  TolvekVariantToColor4f(colour, UsesLinearWorkflow(), content.GetParameter(slot));
  if (SetColorOrTextureFromChild(SceneServer(), this, content, slot,
                                 Orvex::Vector4f(colour[0], colour[1], colour[2], colour[3]), false, false,
                                 &Children()[entry], &shader))
    return shader;
  // `shader` is not overwritten with the fallback, so the caller's member never holds the black
  // shader and ReleaseShaders does not give it back a second time.
  return Black();
}

bool CTolvekMaterialBasedTexture::SetInputArray(const CUlMpxContent& content, const wchar_t* const* slots,
                                                IShader** shaders, int count, IParameter* parameter) {
  // After a refused set the loop still makes the later inputs but no longer sets them. With three
  // slots and a refusal at element 1, element 2 is built, not set, and the result is false. A null
  // input ends the loop at once, and the elements set before it stay set.
  bool allSet = true;
  for (int i = 0; i < count; ++i) {
    IShader* input = Input(content, slots[i], i, shaders[i]);
    if (input == nullptr) return false;
    if (allSet) allSet = parameter->Set(input, i);
  }
  return allSet;
}

void CTolvekMaterialBasedTexture::ReleaseShaders(IShader** shaders, int count) {
  TolvekReleaseShader(Session(), RootShader());
  for (int i = 0; i < count; ++i) TolvekReleaseShader(Session(), shaders[i]);
}

namespace {

// Reports an input name no branch has handled. The message needs a session, but the result is
// false with or without one.
bool UnknownInput(CTolvekPalvio* session, const char* prefix, const std::string& name) {
  if (session != nullptr) session->Print(CQFTString(prefix) + CQFTString(name.c_str()) + L"\n");
  return false;
}

}  // namespace

CTolvekAngularBlendTexture::CTolvekAngularBlendTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMaterialBasedTexture(sceneServer, parent) {
  SetTypeId(TolvekAngularBlendTextureType());
  // SetInputArray uses the element number as the child entry, so these entries must exist before
  // the first visit and keep the order of kSlots.
  Children().Append(nullptr);  // 0: "Cs1"'s texture
  Children().Append(nullptr);  // 1: "Cs2"'s texture
}

CTolvekAngularBlendTexture::~CTolvekAngularBlendTexture() {
  ReleaseShaders(m_pInputShaders, 2);
  // The curve exists only once SetCustomCurveParameter has filled the member, so Release needs the
  // null check, while delete accepts null.
  if (m_pCustomCurve != nullptr) m_pCustomCurve->Release();
  delete m_pCustomCurve;
}

bool CTolvekAngularBlendTexture::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureAngularBlend", content);
}

bool CTolvekAngularBlendTexture::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (Current() == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *Current();
  // The position in this list is at once the shader's array element, the child entry and the index
  // in m_pInputShaders.
  static const wchar_t* const kSlots[] = {L"Cs1", L"Cs2"};
  // Accepted without being set: true keeps the name from reaching the unknown-input message.
  if (name == "m_rAccumColor") return true;
  if (name == "m_aTextures") return SetInputArray(content, kSlots, m_pInputShaders, 2, parameter);
  if (name == "m_fStartAngleRads") return SetStartAngleParameter(content, parameter);
  if (name == "m_fEndAngleRads") return SetEndAngleParameter(content, parameter);
  if (name == "m_fDecay") return parameter->Set(content.GetParameter(L"A_Decay").AsFloat());
  if (name == "m_iAdditive") return parameter->Set(content.GetParameter(L"B_Additive").AsBool() ? 1 : 0);
  if (name == "m_iDoCustomCurve") return SetDoCustomCurveParameter(content, parameter);
  if (name == "m_sCustomCurve") return SetCustomCurveParameter(content, SceneServer(), parameter, &m_pCustomCurve);
  return UnknownInput(Session(), "AngularBlend::ParameterVisitor: Unknown shader parameter: ", name);
}

CTolvekWorldAngularBlendTexture::CTolvekWorldAngularBlendTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMaterialBasedTexture(sceneServer, parent) {
  SetTypeId(TolvekWorldAngularBlendTextureType());
  // One entry for each of the three slots that SetInputArray walks, in the order of kSlots.
  for (int i = 0; i < 3; ++i) Children().Append(nullptr);  // "CsX", "CsY", "CsZ"'s textures
}

CTolvekWorldAngularBlendTexture::~CTolvekWorldAngularBlendTexture() { ReleaseShaders(m_pInputShaders, 3); }

bool CTolvekWorldAngularBlendTexture::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureWorldAngularBlend", content);
}

bool CTolvekWorldAngularBlendTexture::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (Current() == nullptr || parameter == nullptr) return false;
  static const wchar_t* const kSlots[] = {L"CsX", L"CsY", L"CsZ"};
  if (name == "m_rAccumColor") return true;
  if (name == "m_aTextures") return SetInputArray(*Current(), kSlots, m_pInputShaders, 3, parameter);
  return UnknownInput(Session(), "WorldAngularBlend::ParameterVisitor: Unknown shader parameter: ", name);
}

CTolvekFresnelBlendTexture::CTolvekFresnelBlendTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMaterialBasedTexture(sceneServer, parent) {
  SetTypeId(TolvekFresnelBlendTextureType());
  Children().Append(nullptr);  // 0: the front colour's texture
  Children().Append(nullptr);  // 1: the side colour's texture
  Children().Append(nullptr);  // 2: the index of refraction's texture
}

// Two shaders are given back here, not three: the index of refraction uses the root shader of the
// translator in child entry 2, which has no member of its own.
CTolvekFresnelBlendTexture::~CTolvekFresnelBlendTexture() { ReleaseShaders(m_pColorShaders, 2); }

bool CTolvekFresnelBlendTexture::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureFresnelAdvanced", content);
}

bool CTolvekFresnelBlendTexture::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (Current() == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *Current();
  if (name == "m_rFrontColor") return SetFrontColorParameter(content, parameter);
  if (name == "m_rSideColor") return SetSideColorParameter(content, parameter);
  if (name == "m_rFresnelIOR") return SetFresnelIORParameter(content, parameter);
  // Map amount and map mode are fixed at 1 and 0, whatever the content says. The numeric "inIOR"
  // goes to the base value, and the child texture of the same name to m_rFresnelIOR.
  if (name == "m_fIORMapAmt") return parameter->Set(1.0f);
  if (name == "m_fIORBase") return parameter->Set(content.GetParameter(L"inIOR").AsFloat());
  if (name == "m_fIORSecondary") return true;
  if (name == "m_iIORMapMode") return parameter->Set(0);
  return UnknownParameter(name);
}

bool CTolvekFresnelBlendTexture::SetFrontColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  // The front colour owns entry 0 and shader 0 although its slot name ends in 2; the side colour
  // is the reverse. Exchanging the indices in one method alone would make both colours share an
  // entry.
  IShader* input = Input(content, L"inColor2", 0, m_pColorShaders[0]);
  return input != nullptr && parameter->Set(input);
}

bool CTolvekFresnelBlendTexture::SetSideColorParameter(const CUlMpxContent& content, IParameter* parameter) {
  IShader* input = Input(content, L"inColor1", 1, m_pColorShaders[1]);
  return input != nullptr && parameter->Set(input);
}

bool CTolvekFresnelBlendTexture::SetFresnelIORParameter(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxContent* child = content.FindChild(L"inIOR");
  // SetTexture returns true only with a translator in the entry, so the entry can be dereferenced.
  // When it fails it has emptied the entry, and the input falls through to black.
  if (child != nullptr && SetTexture(SceneServer(), this, *child, false, false, &Children()[2]))
    return parameter->Set(Children()[2]->GetRootShader());
  IShader* black = Black();
  return black != nullptr && parameter->Set(black);
}
