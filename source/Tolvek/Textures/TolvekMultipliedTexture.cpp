/*
 * Multiplies two colour-or-texture channels of a content in one shader. Create makes the
 * multiplying shader and SetInputs builds the channels and plugs them in; later changes need
 * SetInputs alone. The texture translators and channel shaders stay in members between calls,
 * passed by address so the helper can update them, and the destructor gives them up.
 */
#include "Textures/TolvekMultipliedTexture.h"

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"

using Orvex::Vector4f;

CTolvekMultipliedTexture::~CTolvekMultipliedTexture() {
  TolvekReleaseChannelShader(m_pSceneServer, &m_pFirstChannel);
  TolvekReleaseChannelShader(m_pSceneServer, &m_pSecondChannel);
  if (m_pSceneServer != nullptr) TolvekReleaseShader(m_pSceneServer->GetSession(), m_pRootShader);
  delete m_pFirstTexture;
  m_pFirstTexture = nullptr;
  delete m_pSecondTexture;
  m_pSecondTexture = nullptr;
}

bool CTolvekMultipliedTexture::Create(const CUlMpxContent& content, const wchar_t* firstChannel,
                                      const Vector4f& firstColour, bool firstInvert, bool firstEnvironment,
                                      const wchar_t* secondChannel, const Vector4f& secondColour, bool secondInvert,
                                      bool secondEnvironment) {
  CTolvekPalvio* session = m_pSceneServer != nullptr ? m_pSceneServer->GetSession() : nullptr;
  if (session == nullptr || session->GetMgrEffects() == nullptr) return false;
  // An earlier root is given back first, so calling Create again does not leak it. Owners must
  // then fetch GetRootShader anew.
  TolvekReleaseShader(session, m_pRootShader);
  m_pRootShader = session->GetMgrEffects()->CreateShader("TextureMultiply");
  if (m_pRootShader == nullptr) return false;
  // The defaults have to go before SetInputs plugs in the channels.
  TolvekReleaseDefaultShaders(session, m_pRootShader);
  // If this fails the root shader stays, so SetInputs can be tried again without another Create.
  return SetInputs(content, firstChannel, firstColour, firstInvert, firstEnvironment, secondChannel, secondColour,
                   secondInvert, secondEnvironment);
}

bool CTolvekMultipliedTexture::SetInputs(const CUlMpxContent& content, const wchar_t* firstChannel,
                                         const Vector4f& firstColour, bool firstInvert, bool firstEnvironment,
                                         const wchar_t* secondChannel, const Vector4f& secondColour,
                                         bool secondInvert, bool secondEnvironment) {
  // Covers a call before Create as well as one after the root shader could not be made.
  if (m_pRootShader == nullptr) return false;
  if (!SetColorOrTexture(m_pSceneServer, nullptr, content, firstChannel, firstColour, firstInvert, firstEnvironment,
                         &m_pFirstTexture, &m_pFirstChannel))
    return false;
  if (!SetColorOrTexture(m_pSceneServer, nullptr, content, secondChannel, secondColour, secondInvert,
                         secondEnvironment, &m_pSecondTexture, &m_pSecondChannel))
    return false;
  // Both channels are ready by now, so the root is not left with one new and one old input by a
  // failed build. They are plugged in again each time because the helper may have replaced the
  // shaders.
  m_pRootShader->SetParameter(nullptr, "m_rTexture", m_pFirstChannel);
  m_pRootShader->SetParameter(nullptr, "m_rFactor", m_pSecondChannel);
  return true;
}
