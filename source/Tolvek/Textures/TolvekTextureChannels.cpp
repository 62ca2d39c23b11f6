/*
 * Keeps a channel's shader slot matched to its texture: a constant colour without a translator, a
 * blend of colour and texture with one. The child-slot and parameter forms work out which child
 * counts and by how much, then go through SetColorAndTextureEx, which settles the translator slot
 * first and then has SetColorTextureBlend refresh the shader slot. A shader whose class already
 * fits is reused, so a repeated call only rewrites its inputs. The blend refers to a root shader
 * that the translator releases, so the owner has to keep the two slots in step.
 */
#include "Textures/TolvekTextureChannels.h"

#include <string>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"

using Orvex::Vector4f;
using Orvex::Effects::IShader;

namespace {

// kBlend and kConstant serve both to create shaders and to recognise them in a slot; kAlphaBlend
// is only recognised here, never created.
constexpr const char* kAlphaBlend = "TolvekTextureAlphaBlend";
constexpr const char* kBlend = "TolvekTextureConstantColorBlend_WithAlphaSupport";
constexpr const char* kConstant = "TextureConstantColor4";

CTolvekPalvio* SessionOf(ITolvekSceneServer* sceneServer) {
  return sceneServer != nullptr ? sceneServer->GetSession() : nullptr;
}

bool HasClass(IShader* shader, const char* className) { return shader != nullptr && shader->GetClassName() == className; }

// The shader an input holds, or null.
IShader* HeldShader(IShader* shader, const char* input) {
  IShader* held = nullptr;
  Orvex::Effects::IParameter* parameter = shader != nullptr ? shader->GetParameter(input) : nullptr;
  if (parameter == nullptr || !parameter->Get(held)) return nullptr;
  return held;
}

// Makes the slot hold a fresh shader of the class unless it holds one
// already; what it held is released as a channel.
bool MakeChannelShader(ITolvekSceneServer* sceneServer, const char* className, IShader** slot) {
  if (HasClass(*slot, className)) return true;
  TolvekReleaseChannelShader(sceneServer, slot);
  CTolvekPalvio* session = SessionOf(sceneServer);
  return SetToShader(session, *slot, CQFTString(className));
}

}  // namespace

void TolvekReleaseChannelShader(ITolvekSceneServer* sceneServer, IShader** shaderSlot) {
  if (shaderSlot == nullptr || *shaderSlot == nullptr) return;
  CTolvekPalvio* session = SessionOf(sceneServer);
  // The inner blend is read out first, because the wrapper can no longer be asked for it once
  // released.
  IShader* inner = HasClass(*shaderSlot, kAlphaBlend) ? HeldShader(*shaderSlot, "m_rTexture") : nullptr;
  TolvekReleaseShader(session, *shaderSlot);
  TolvekReleaseShader(session, inner);
}

bool SetColorTextureBlend(ITolvekSceneServer* sceneServer, CTolvekTexture* texture, float amount,
                          const Vector4f& colour, IShader** shaderSlot) {
  if (shaderSlot == nullptr) return false;
  // Without a translator the amount plays no part. A slot that held a blend, wrapped or not, is
  // released and gets a fresh constant; one that is already constant just takes the new colour.
  if (texture == nullptr) {
    if (!MakeChannelShader(sceneServer, kConstant, shaderSlot)) return false;
    (*shaderSlot)->SetParameter(nullptr, "m_vColor", colour);
    return true;
  }

  // A wrapper stays in the slot; the blend inside it is the channel.
  IShader* wrapper = nullptr;
  IShader* blend = *shaderSlot;
  if (HasClass(blend, kAlphaBlend)) {
    wrapper = blend;
    blend = HeldShader(wrapper, "m_rTexture");
  }
  if (!HasClass(blend, kBlend)) {
    // Reached with an empty slot, a constant colour, or a wrapper that holds something other than
    // the blend.
    TolvekReleaseShader(SessionOf(sceneServer), blend);
    if (!SetToShader(SessionOf(sceneServer), blend, CQFTString(kBlend))) {
      // Without a channel the wrapper has nothing to wrap.
      TolvekReleaseShader(SessionOf(sceneServer), wrapper);
      *shaderSlot = nullptr;
      return false;
    }
    // A new blend's default texture is given back here, before the translator's root shader takes
    // over the input.
    TolvekReleaseParameterShaders(SessionOf(sceneServer), blend->GetParameter("m_rTexture"));
  }
  blend->SetParameter(nullptr, "m_fAmount", amount);
  blend->SetParameter(nullptr, "m_vColor", colour);
  // Set on each call, since the translator may have been replaced since the last one. For a
  // wrapped type this is the adjustment wrapper's shader, not the class's own.
  blend->SetParameter(nullptr, "m_rTexture", texture->GetRootShader());
  if (wrapper != nullptr) {
    wrapper->SetParameter(nullptr, "m_rTexture", blend);
    *shaderSlot = wrapper;
  } else {
    *shaderSlot = blend;
  }
  return true;
}

bool SetColorAndTextureEx(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent* texture, float amount,
                          const Vector4f& colour, bool invert, bool environment, bool projectionOverride,
                          int overrideProjection, CTolvekTexture** textureSlot, IShader** shaderSlot) {
  if (textureSlot == nullptr) return false;
  if (texture != nullptr) {
    // A failing texture reports itself and leaves the slot empty.
    SetTexture(sceneServer, parent, *texture, invert, environment, projectionOverride, overrideProjection, textureSlot);
  } else {
    delete *textureSlot;
    *textureSlot = nullptr;
  }
  // The translator is null here after a failed texture as well as without one. The result speaks
  // for the shader slot alone: a failed texture still gives true if the constant colour could be
  // made.
  return SetColorTextureBlend(sceneServer, *textureSlot, amount, colour, shaderSlot);
}

bool SetColorAndTexture(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent* texture, float amount,
                        const Vector4f& colour, bool invert, bool environment, CTolvekTexture** textureSlot,
                        IShader** shaderSlot) {
  return SetColorAndTextureEx(sceneServer, parent, texture, amount, colour, invert, environment, false, 0, textureSlot,
                              shaderSlot);
}

const CUlMpxContent* TolvekEnabledChildTexture(const CUlMpxContent& content, const wchar_t* childSlot, float& percent) {
  const CUlMpxContent* child = content.FindChild(childSlot);
  const std::wstring parameter = CUlMpxContent::ParamNameFromChildSlotName(childSlot);
  const CUlMpxVariant on = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-on");
  const CUlMpxVariant amount = content.GetExtraRequirementParameter(parameter.c_str(), L"texture-amount");
  // Written even when the child is off or absent, so percent alone does not say that a texture is
  // in use.
  percent = amount.IsNull() ? 0.0f : amount.AsFloat();
  return !on.IsNull() && on.AsBool() ? child : nullptr;
}

bool SetColorOrTextureFromChild(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent& content,
                                const wchar_t* childSlot, const Vector4f& colour, bool invert, bool environment,
                                CTolvekTexture** textureSlot, IShader** shaderSlot) {
  float percent = 0.0f;
  const CUlMpxContent* child = TolvekEnabledChildTexture(content, childSlot, percent);
  // The requirement is a percentage and the blend takes a fraction: 50 becomes 0.5, and a missing
  // amount gives 0.
  return SetColorAndTextureEx(sceneServer, parent, child, percent / 100.0f, colour, invert, environment, false, 0,
                              textureSlot, shaderSlot);
}

bool SetColorOrTextureFromParameters(ITolvekSceneServer* sceneServer, void* parent, const CUlMpxContent& content,
                                     const wchar_t* childSlot, const wchar_t* switchParameter,
                                     const wchar_t* amountParameter, const Vector4f& colour, bool invert,
                                     bool environment, CTolvekTexture** textureSlot, IShader** shaderSlot) {
  const CUlMpxContent* child = content.GetParameter(switchParameter).AsBool() ? content.FindChild(childSlot) : nullptr;
  // Passed on undivided, unlike the percentage form: 0.5 stays 0.5. With the switch off the child
  // is null, so the translator in the slot is deleted and the amount has no effect.
  const float amount = content.GetParameter(amountParameter).AsFloat();
  return SetColorAndTextureEx(sceneServer, parent, child, amount, colour, invert, environment, false, 0, textureSlot,
                              shaderSlot);
}
