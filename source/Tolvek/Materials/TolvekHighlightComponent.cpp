/*
 * Turns the highlight fields of a material content into the inputs of one BRDF shader. An update
 * first settles the shader class with UseClass, then FillInputs visits the shader's inputs, and
 * ParameterVisitor sends each known name to its setter. The setters read the content through the
 * virtual field names, so a subclass can change the names, a scale or the choice of class without
 * touching the rest. The content is borrowed for the length of one visit, while the shader and the
 * texture translators live on between updates.
 */
#include "Materials/TolvekHighlightComponent.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekTexture.h"
#include "Utilities/QFTString.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Compared without regard to case. A value a variant lacks is the empty
// name, which an empty (or absent) shape matches: chrome's sheen.
bool MatchesName(const std::wstring& value, const wchar_t* name) {
  // A null name counts as the empty one. The match is on the whole name, so "Blinn" equals "blinn"
  // but "blinn2" does not.
  return CQFTString(value.c_str()).CompareNoCase(name != nullptr ? name : L"") == 0;
}

}  // namespace

CTolvekHighlightComponent::~CTolvekHighlightComponent() {
  if (m_pHighlightShader != nullptr) {
    // The channels go first, because they are reached through the inputs of the shader released
    // next.
    TolvekReleaseHeldChannels(m_pSceneServer, m_pHighlightShader);
    TolvekReleaseShader(m_pSceneServer->GetSession(), m_pHighlightShader);
  }
  // The addresses of the members are listed, not their values, so that each pointer can be cleared
  // after its delete. A translator that was never made is null, and deleting null does nothing.
  for (CTolvekTexture** texture : {&m_pSpecularColorTexture, &m_pGlossinessTexture, &m_pBackscatterTexture,
                                   &m_pEdginessTexture, &m_pRoughnessTexture, &m_pSheenLevelTexture}) {
    delete *texture;
    *texture = nullptr;
  }
}

// The shader pointer can change here, so a caller must read GetShader after an update and not keep
// an earlier result.
bool CTolvekHighlightComponent::UseClass(const char* className) {
  return TolvekUseShaderClass(m_pSceneServer, m_pHighlightShader, className);
}

bool CTolvekHighlightComponent::FillInputs(const CUlMpxContent& content) {
  if (m_pHighlightShader == nullptr) return false;
  // ParameterVisitor receives only a name and an input, so the content reaches it through this
  // member. It is cleared after the visit because the pointer is valid only as long as the
  // caller's content; a visitor call outside a visit then returns false.
  m_pCurrentContent = &content;
  IShader::VisitorParameter visitor(this, &CTolvekHighlightComponent::ParameterVisitor);
  const bool result = m_pHighlightShader->VisitParameters(visitor);
  m_pCurrentContent = nullptr;
  return result;
}

// The names are tried in the order none, blinn, phong, sheen, and the first match wins. With the
// advanced material's names, a shape of "Phong" fails the first two tests and gives "BRDFPhong".
bool CTolvekHighlightComponent::Update(const CUlMpxContent& content) {
  const std::wstring shape = content.GetParameter(GetShapeName()).AsSmartString();
  const char* className = "BRDFNull";
  if (MatchesName(shape, GetNoneName())) {
    className = "BRDFNull";
  } else if (MatchesName(shape, GetBlinnName())) {
    className = "BRDFBlinn";
  } else if (MatchesName(shape, GetPhongName())) {
    className = "BRDFPhong";
  } else if (MatchesName(shape, GetSheenName())) {
    className = "BRDFSheen";
  } else {
    // The class keeps its starting value here, so an unknown shape still gets a shader and its
    // inputs are still filled.
    m_pSceneServer->GetSession()->Print("HighlightComponent::Update: Unknown highlight shape\n");
  }
  if (!UseClass(className)) return false;
  return FillInputs(content);
}

// The five shape names of this class are all empty, so the base selection could only end in
// "BRDFNull"; the class is therefore named outright. The inputs are not visited when it cannot be
// made.
bool CTolvekPorcelainHighlightComponent::Update(const CUlMpxContent& content) {
  return UseClass("BRDFPhong") && FillInputs(content);
}

// Skips the shape choice for the same reason as the porcelain component: its shape names are empty
// and could never select the sheen class.
bool CTolvekVelvetBRDFSheen::Update(const CUlMpxContent& content) {
  return UseClass("BRDFSheen") && FillInputs(content);
}

bool CTolvekHighlightComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  if (m_pCurrentContent == nullptr || parameter == nullptr) return false;
  const CUlMpxContent& content = *m_pCurrentContent;
  using Handler = bool (CTolvekHighlightComponent::*)(const CUlMpxContent&, IParameter*);
  // The handlers are pointers to virtual methods, so a call through the table still reaches an
  // override such as CTolvekPAMHighlightComponent::SetGloss. Both gain input names lead to the
  // same setter. The table is static and holds no object, so all instances can share it.
  static const struct {
    const char* input;
    Handler handler;
  } kInputs[] = {{"m_rColor", &CTolvekHighlightComponent::SetColor},
                 {"m_rGloss", &CTolvekHighlightComponent::SetGloss},
                 {"m_fSpecularSoften", &CTolvekHighlightComponent::SetSpecularSoften},
                 {"m_fSpecularGain", &CTolvekHighlightComponent::SetSpecularGain},
                 {"m_rBackscatter", &CTolvekHighlightComponent::SetBackscatter},
                 {"m_rEdginess", &CTolvekHighlightComponent::SetEdginess},
                 {"m_rRoughness", &CTolvekHighlightComponent::SetRoughness},
                 {"m_rSheenLevel", &CTolvekHighlightComponent::SetSheenLevel},
                 {"m_fGain", &CTolvekHighlightComponent::SetSpecularGain}};
  for (const auto& input : kInputs)
    if (name == input.input) return (this->*input.handler)(content, parameter);
  // An input without a table entry is printed and fails, so a shader class with further inputs
  // needs an entry here as well.
  m_pSceneServer->GetSession()->Print(CQFTString("HighlightComponent::ParameterVisitor: Unknown shader parameter: ") +
                                      name.c_str() + "\n");
  return false;
}

bool CTolvekHighlightComponent::ReleaseVisitor(const std::string&, IParameter* parameter) {
  TolvekReleaseInputChannels(m_pSceneServer, parameter);
  return true;
}

// The texture slot is the address of the member that holds this channel's translator, so each
// channel must pass its own. With field value 40 and scale 0.01 the channel colour is (0.4, 0.4,
// 0.4, 0.4).
bool CTolvekHighlightComponent::SetScalarChannel(const CUlMpxContent& content, const wchar_t* field,
                                                 const wchar_t* childSlot, float scale, CTolvekTexture** textureSlot,
                                                 IParameter* parameter) {
  const float value = content.GetParameter(field).AsFloat() * scale;
  return TolvekSetChannelInput(m_pSceneServer, content, childSlot, Vector4f(value, value, value, value), textureSlot,
                               parameter);
}

bool CTolvekHighlightComponent::SetColor(const CUlMpxContent& content, IParameter* parameter) {
  return TolvekSetChannelInput(m_pSceneServer, content, GetSpecularColorTextureName(),
                               TolvekFieldColor4(content, GetSpecularColorName()), &m_pSpecularColorTexture,
                               parameter);
}

// Brings a glossiness given in percent to a fraction, so 25 becomes 0.25.
bool CTolvekHighlightComponent::SetGloss(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetGlossinessName(), GetGlossinessTextureName(), 0.01f, &m_pGlossinessTexture,
                          parameter);
}

// Same channel and texture slot as the base, but with scale 1, so a field value of 0.25 stays
// 0.25. The slot comes from an accessor because the member is private to the base.
bool CTolvekPAMHighlightComponent::SetGloss(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetGlossinessName(), GetGlossinessTextureName(), 1.0f, GlossinessTextureSlot(),
                          parameter);
}

bool CTolvekHighlightComponent::SetSpecularSoften(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(content.GetParameter(GetSoftenName()).AsFloat());
}

bool CTolvekHighlightComponent::SetSpecularGain(const CUlMpxContent& content, IParameter* parameter) {
  return parameter->Set(content.GetParameter(GetGainName()).AsFloat());
}

// Reached for either gain input. The content is not read, as this class has an empty gain field
// name.
bool CTolvekVelvetBRDFSheen::SetSpecularGain(const CUlMpxContent&, IParameter* parameter) {
  return parameter->Set(0.5f);
}

bool CTolvekHighlightComponent::SetBackscatter(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetBackscatterName(), GetBackscatterTextureName(), 1.0f, &m_pBackscatterTexture,
                          parameter);
}

// A field value of 0.5 reaches the shader as 5.
bool CTolvekHighlightComponent::SetEdginess(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetEdginessName(), GetEdginessTextureName(), 10.0f, &m_pEdginessTexture, parameter);
}

bool CTolvekHighlightComponent::SetRoughness(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetRoughnessName(), GetRoughnessTextureName(), 1.0f, &m_pRoughnessTexture,
                          parameter);
}

bool CTolvekHighlightComponent::SetSheenLevel(const CUlMpxContent& content, IParameter* parameter) {
  return SetScalarChannel(content, GetSheenLevelName(), GetSheenLevelTextureName(), 1.0f, &m_pSheenLevelTexture,
                          parameter);
}

// Null covers three cases: no highlight shader yet, a class without this input, and an input whose
// value cannot be read as a shader. The result still belongs to the input and goes with it when
// UseClass replaces the shader, so it must not be released or kept.
IShader* CTolvekHighlightComponent::HeldShader(const char* input) const {
  if (m_pHighlightShader == nullptr) return nullptr;
  IParameter* parameter = m_pHighlightShader->GetParameter(input);
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return nullptr;
  return shader;
}

IShader* CTolvekHighlightComponent::GetBackscatterShader() const { return HeldShader("m_rBackscatter"); }
IShader* CTolvekHighlightComponent::GetEdginessShader() const { return HeldShader("m_rEdginess"); }
IShader* CTolvekHighlightComponent::GetRoughnessShader() const { return HeldShader("m_rRoughness"); }
