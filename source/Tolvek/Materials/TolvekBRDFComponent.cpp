/*
 * Builds the diffuse shader of a material and feeds its inputs from content fields. Create chooses
 * the shader class; Update then visits the shader's inputs with the content held as current, and
 * ParameterVisitor sends the colour to the virtual SetColor, so a subclass can change the source
 * of the colour without touching the visit. The shader must exist before Update, and the texture
 * translators behind its channels live as long as the component.
 */
#include "Materials/TolvekBRDFComponent.h"

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/TolvekComponentChannels.h"
#include "Textures/TolvekMultipliedTexture.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "Utilities/QFTString.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

CTolvekBRDFComponent::~CTolvekBRDFComponent() {
  delete m_pColorTexture;
  m_pColorTexture = nullptr;
  // No shader exists if Create was never called or failed. Otherwise the channels go before the
  // shader, because they are reached through its inputs.
  if (m_pBRDFShader == nullptr) return;
  TolvekReleaseHeldChannels(m_pSceneServer, m_pBRDFShader);
  TolvekReleaseShader(m_pSceneServer->GetSession(), m_pBRDFShader);
}

bool CTolvekBRDFComponent::UseClass(const char* className) {
  return TolvekUseShaderClass(m_pSceneServer, m_pBRDFShader, className);
}

bool CTolvekBRDFComponent::Create(const CUlMpxContent&) { return UseClass("BRDFLambert"); }

// Needs a successful Create first. The content is borrowed for the visit only and the pointer is
// cleared afterwards, so a visit outside Update fails instead of reading a stale content. The
// visitor is virtual, so a subclass's version receives the inputs.
bool CTolvekBRDFComponent::Update(const CUlMpxContent& content) {
  if (m_pBRDFShader == nullptr) return false;
  m_pCurrentContent = &content;
  IShader::VisitorParameter visitor(this, &CTolvekBRDFComponent::ParameterVisitor);
  const bool result = m_pBRDFShader->VisitParameters(visitor);
  m_pCurrentContent = nullptr;
  return result;
}

bool CTolvekBRDFComponent::Unknown(const char* owner, const std::string& name) const {
  m_pSceneServer->GetSession()->Print(CQFTString(owner) + "::ParameterVisitor: Unknown shader parameter: " +
                                      name.c_str() + "\n");
  return false;
}

bool CTolvekBRDFComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  if (m_pCurrentContent == nullptr || parameter == nullptr) return false;
  if (name == "m_rColor") return SetColor(*m_pCurrentContent, parameter);
  return Unknown("BRDF", name);
}

bool CTolvekBRDFComponent::SetColor(const CUlMpxContent& content, IParameter* parameter) {
  return TolvekSetChannelInput(m_pSceneServer, content, GetColorTextureName(), TolvekFieldColor4(content, GetColorName()),
                               &m_pColorTexture, parameter);
}

CTolvekPAMBRDFComponent::~CTolvekPAMBRDFComponent() {
  delete m_pMultipliedTexture;
  m_pMultipliedTexture = nullptr;
}

// Writes to the shader by input name, so it needs the shader but not the visited parameter. The
// single amount is spread over four components: 0.8 becomes (0.8, 0.8, 0.8, 0.8). On failure the
// shader's colour input keeps what it had.
bool CTolvekPAMBRDFComponent::SetColor(const CUlMpxContent& content, IParameter*) {
  if (m_pBRDFShader == nullptr) return false;
  const Vector4f colour = TolvekFieldColor4(content, GetColorName());
  const float amount = content.GetParameter(GetAmountName()).AsFloat();
  const Vector4f amounts(amount, amount, amount, amount);
  bool result = false;
  if (m_pMultipliedTexture == nullptr) {
    m_pMultipliedTexture = new CTolvekMultipliedTexture(SceneServer());
    result = m_pMultipliedTexture->Create(content, GetColorTextureName(), colour, false, false, GetAmountTextureName(),
                                          amounts, false, false);
    // A texture whose creation failed is made afresh by the next update.
    if (!result) {
      delete m_pMultipliedTexture;
      m_pMultipliedTexture = nullptr;
    }
  } else {
    // An existing texture is refreshed in place, and it is kept even if the refresh fails.
    result = m_pMultipliedTexture->SetInputs(content, GetColorTextureName(), colour, false, false,
                                             GetAmountTextureName(), amounts, false, false);
  }
  if (!result) return false;
  return m_pBRDFShader->SetParameter(nullptr, "m_rColor", m_pMultipliedTexture->GetRootShader());
}

// The update runs only if the shader could be made, and a failed update fails the creation too.
bool CTolvekPaperBRDFComponent::Create(const CUlMpxContent& content) {
  return UseClass("BRDFPaper") && Update(content);
}

// Runs before the base destructors, so the BRDF shader is still alive and its roughness input can
// be emptied here, before the translator behind that channel is deleted.
CTolvekPAMBRDFOrenNayarComponent::~CTolvekPAMBRDFOrenNayarComponent() {
  if (m_pBRDFShader != nullptr) TolvekReleaseInputChannels(SceneServer(), m_pBRDFShader->GetParameter("m_rRoughness"));
  delete m_pRoughnessTexture;
  m_pRoughnessTexture = nullptr;
}

bool CTolvekPAMBRDFOrenNayarComponent::Create(const CUlMpxContent& content) {
  return UseClass("BRDFOrenNayar") && Update(content);
}

bool CTolvekPAMBRDFOrenNayarComponent::ParameterVisitor(const std::string& name, IParameter* parameter) {
  const CUlMpxContent* content = CurrentContent();
  if (content == nullptr || parameter == nullptr) return false;
  if (name == "m_rColor") return SetColor(*content, parameter);
  if (name == "m_rRoughness") {
    return TolvekSetChannelInput(SceneServer(), *content, L"ams-oren-nayar-roughness",
                                 TolvekFieldColor4(*content, L"ams-oren-nayar-roughness"), &m_pRoughnessTexture,
                                 parameter);
  }
  return Unknown("OrenNayer", name);
}
