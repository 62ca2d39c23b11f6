/*
 * Turns texture contents into translators and shaders held in slots that the caller owns. Texture
 * requests end in SetTextureIn, which updates the translator in the slot or replaces it. Colour
 * channels are built in two steps: first the texture at full weight without a colour, then the
 * caller's colour and amount laid over it. Since the slots persist between calls, a repeated call
 * adjusts what is there, and the class name of the shader in the slot tells which state the
 * channel is in.
 */
#include "Textures/TolvekMaterialHelpers.h"

#include <memory>
#include <string>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "Textures/TolvekTextureFactory.h"
#include "Textures/TolvekTextureTypes.h"

using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// Lets the helpers below run without a scene server: they see a null session and skip their
// message or return false.
CTolvekPalvio* SessionOf(ITolvekSceneServer* sceneServer) {
  return sceneServer != nullptr ? sceneServer->GetSession() : nullptr;
}

// The translator in the slot is kept (and updated) when it translates the
// content's type; with an override also when the content's type is used
// directly and the slot holds the evaluating fall-back translator.
bool KeepsTranslator(const CTolvekTexture* held, const KV_UUID& type, bool overrideForm) {
  if (held == nullptr) return false;
  if (held->TypeId() == type) return true;
  // For example, a slot holding the evaluating translator is kept for a directly used type when an
  // override is given; the same pair without an override gets a new translator.
  return overrideForm && CTolvekTexture::UseRootShaderDirectly(type) && held->TypeId() == TolvekEvaluatedTextureType();
}

// Common body of both SetTexture overloads. `overrideForm` tells whether the two projection
// arguments count; when it is false they are ignored and the translator's own projection setting
// is not touched.
bool SetTextureIn(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& texture, bool invert,
                  bool environment, bool overrideForm, bool projectionOverride, int overrideProjection,
                  CTolvekTexture** slot) {
  if (slot == nullptr) return false;
  bool result = false;
  if (KeepsTranslator(*slot, texture.TypeId(), overrideForm)) {
    (*slot)->SetIsEnvironment(environment);
    (*slot)->SetInvert(invert);
    if (overrideForm) (*slot)->SetProjectionOverride(projectionOverride, overrideProjection);
    // A kept translator already has its shader and is only updated, while a new one goes through
    // CreateShader. In both branches the environment, invert and projection settings come first,
    // so that they are in place when the shader is filled.
    result = (*slot)->Update(texture);
  } else {
    delete *slot;
    *slot = CreateTextureWrapper(texture.TypeId(), sceneServer, owner);
    if (*slot != nullptr) {
      (*slot)->SetIsEnvironment(environment);
      (*slot)->SetInvert(invert);
      if (overrideForm) (*slot)->SetProjectionOverride(projectionOverride, overrideProjection);
      result = (*slot)->CreateShader(texture);
    }
  }
  // Covers a failed update, a failed creation and a type without a translator alike. The emptied
  // slot makes the next call start afresh, and callers may take a true result to mean that the
  // slot is filled.
  if (!result) {
    delete *slot;
    *slot = nullptr;
    CTolvekPalvio* session = SessionOf(sceneServer);
    if (session != nullptr && session->GetConsole() != nullptr) {
      const std::string text = std::string("SetTexture Texture ") + CQFTString(texture.InstanceName().c_str()).AsMBCSString() +
                               " failed to initialize\n";
      // The text goes through "%s" because a texture name may itself contain percent signs.
      session->GetConsole()->Warning("%s", text.c_str());
    }
  }
  return result;
}

// The caller's colour and amount on the channel in the slot: a constant
// channel takes the colour, a wrapper takes both, and a fresh texture blend
// is wrapped in a "TolvekTextureAlphaBlend" that carries them.
bool ApplyChannelColour(ITolvekSceneServer* sceneServer, float amount, const Vector4f& colour, IShader** shaderSlot) {
  IShader* channel = *shaderSlot;
  // Without a channel there is nothing to colour, which counts as success.
  if (channel == nullptr) return true;
  const std::string className = channel->GetClassName();
  // A constant channel has no texture to weigh, so the amount is dropped.
  if (className == "TextureConstantColor4") {
    channel->SetParameter(nullptr, "m_vColor", colour);
    return true;
  }
  // The slot was wrapped by an earlier call. Changing the wrapper in place keeps repeated updates
  // from stacking one wrapper on another.
  if (className == "TolvekTextureAlphaBlend") {
    channel->SetParameter(nullptr, "m_fAmount", amount);
    channel->SetParameter(nullptr, "m_vColor", colour);
    return true;
  }
  CTolvekPalvio* session = SessionOf(sceneServer);
  if (session == nullptr || session->GetMgrEffects() == nullptr) return false;
  IShader* wrapper = session->GetMgrEffects()->CreateShader("TolvekTextureAlphaBlend");
  if (wrapper == nullptr) return false;  // the slot keeps the plain channel
  // The new wrapper's own default texture shader is given back before the channel takes its place
  // in m_rTexture.
  TolvekReleaseParameterShaders(session, wrapper->GetParameter("m_rTexture"));
  wrapper->SetParameter(nullptr, "m_fAmount", amount);
  wrapper->SetParameter(nullptr, "m_vColor", colour);
  wrapper->SetParameter(nullptr, "m_rTexture", channel);
  *shaderSlot = wrapper;
  return true;
}

// The texture-only channel (amount 1, no colour of its own), then the
// caller's colour and amount on it.
bool SetWeightedChannel(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent* texture, float amount,
                        const Vector4f& colour, bool invert, bool environment, CTolvekTexture** textureSlot,
                        IShader** shaderSlot) {
  if (shaderSlot == nullptr) return false;
  // Amount 1 and a zero colour are placeholders here, as ApplyChannelColour puts in the real
  // values. When this step fails, the colour step is not run.
  if (!SetColorAndTextureEx(sceneServer, owner, texture, 1.0f, Vector4f(0, 0, 0, 0), invert, environment, false, 0,
                            textureSlot, shaderSlot))
    return false;
  return ApplyChannelColour(sceneServer, amount, colour, shaderSlot);
}

}  // namespace

bool SetDefaultShader(CTolvekPalvio* session, IParameter* parameter, const char* className, int index) {
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader, index)) return false;
  // SetToShader may exchange the pointer in the local variable, so the result has to be written
  // back to the same element afterwards.
  if (!SetToShader(session, shader, CQFTString(className))) return false;
  return parameter->Set(shader, index);
}

bool SetTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& texture, bool invert,
                bool environment, CTolvekTexture** textureSlot) {
  return SetTextureIn(sceneServer, owner, texture, invert, environment, false, false, 0, textureSlot);
}

bool SetTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& texture, bool invert,
                bool environment, bool projectionOverride, int overrideProjection, CTolvekTexture** textureSlot) {
  return SetTextureIn(sceneServer, owner, texture, invert, environment, true, projectionOverride, overrideProjection,
                      textureSlot);
}

bool SetColorOrTexture(ITolvekSceneServer* sceneServer, void* owner, const CUlMpxContent& content,
                       const wchar_t* childSlot, const Vector4f& colour, bool invert, bool environment,
                       CTolvekTexture** textureSlot, IShader** shaderSlot) {
  float percent = 0.0f;
  const CUlMpxContent* texture = TolvekEnabledChildTexture(content, childSlot, percent);
  // The slot stores percent and the shader takes a fraction: 50 becomes 0.5.
  return SetWeightedChannel(sceneServer, owner, texture, percent / 100.0f, colour, invert, environment, textureSlot,
                            shaderSlot);
}

bool SetColorOrTextureWithFallback(ITolvekSceneServer* sceneServer, const CUlMpxContent& content,
                                   const KV_Material& legacyMaterial, const wchar_t* childSlot, const Vector4f& colour,
                                   KV_Texture::Type legacyKind, bool invert, bool environment,
                                   CTolvekTexture** textureSlot, IShader** shaderSlot) {
  const CUlMpxContent* texture = nullptr;
  // Owns the texture made from the legacy file name until the channel has been set, then deletes
  // it on return.
  std::unique_ptr<CUlMpxTexture> temporary;
  float amount = 0.0f;
  const CUlMpxContent* child = content.FindChild(childSlot);
  // A child texture in the slot decides alone. If it is switched off, `texture` stays null and the
  // colour is used by itself, without a look at the legacy material.
  if (child != nullptr && CUlMpxTexture::Cast(child) != nullptr) {
    float percent = 0.0f;
    texture = TolvekEnabledChildTexture(content, childSlot, percent);
    amount = percent / 100.0f;
  } else {
    const int index = legacyMaterial.FindTexture(legacyKind);
    if (index >= 0) {
      const KV_Texture& legacy = legacyMaterial.m_textures[index];
      temporary.reset(UlMpxNewBasicTexture(legacy.m_image_file_name.Array()));
      // The blend constant is taken as it is, without the division by 100 that the child's
      // percentage gets. A legacy texture that is off still supplies the amount, but no texture.
      amount = static_cast<float>(legacy.m_blend_constant_A);
      if (legacy.m_bOn) texture = temporary.get();
    }
  }
  return SetWeightedChannel(sceneServer, nullptr, texture, amount, colour, invert, environment, textureSlot,
                            shaderSlot);
}

// With a = 0.3 and b = 0.8, x = 0.2 gives about 0.467, x = 0.6 gives 0.4 + 0.45 = 0.85, and x =
// 0.8 gives 1. An x equal to a is already on the second line, which reaches 1 at b. Nothing clamps
// the lower end, so a negative x gives a negative result.
float TolvekPiecewiseRamp(double x, float a, float b) {
  if (a > x) return static_cast<float>(x * 2.33333f);
  if (b > x) return static_cast<float>((1.0 - 0.75 * b) + 0.75 * x);
  return 1.0f;
}
