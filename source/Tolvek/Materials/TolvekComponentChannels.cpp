/*
 * Fills, replaces and empties shader inputs, and reads the colours that go into them. The set
 * functions fetch the shader an input holds, change or replace it and write it back, so no state
 * is kept here between calls. Release works by visit: TolvekReleaseHeldChannels walks a shader's
 * parameters and passes those not on the keep list to TolvekReleaseInputChannels.
 * TolvekUseShaderClass goes through the same steps before it swaps a shader for one of another
 * class.
 */
#include "Materials/TolvekComponentChannels.h"

#include <string>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxVariant.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Materials/ITolvekMaterialComponent.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTextureChannels.h"

using Orvex::Vector3f;
using Orvex::Vector4f;
using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

// A null list keeps nothing, which is how TolvekUseShaderClass, passing no list, has all held
// channels released.
bool IsKept(const std::string& name, const char* const* keep) {
  for (; keep != nullptr && *keep != nullptr; ++keep)
    if (name == *keep) return true;
  return false;
}

// Carries the scene server and the keep list into the parameter visit, whose callback receives
// just a name and a parameter. Its Visit reports success for kept names too.
class HeldChannelsRelease {
 public:
  HeldChannelsRelease(ITolvekSceneServer* sceneServer, const char* const* keep)
      : m_pSceneServer(sceneServer), m_keep(keep) {}
  bool Visit(const std::string& name, IParameter* parameter) {
    if (!IsKept(name, m_keep)) TolvekReleaseInputChannels(m_pSceneServer, parameter);
    return true;
  }

 private:
  ITolvekSceneServer* m_pSceneServer;
  const char* const* m_keep;
};

}  // namespace

bool TolvekSetChannelInput(ITolvekSceneServer* sceneServer, const CUlMpxContent& content, const wchar_t* childSlot,
                           const Vector4f& value, CTolvekTexture** textureSlot, IParameter* parameter, bool invert) {
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  // The shader variable works both ways: the held shader goes in and the channel to be set comes
  // out.
  if (!SetColorOrTexture(sceneServer, nullptr, content, childSlot, value, invert, false, textureSlot, &shader))
    return false;
  return parameter->Set(shader);
}

bool TolvekSetConstantColorInput(ITolvekSceneServer* sceneServer, IParameter* parameter, const Vector3f& colour) {
  IShader* shader = nullptr;
  if (parameter == nullptr || !parameter->Get(shader)) return false;
  // A shader of the right class stays in place and just gets the new colour.
  if (shader == nullptr || shader->GetClassName() != "TextureConstantColor") {
    TolvekReleaseChannelShader(sceneServer, &shader);
    // The input is emptied before the new shader is made, so a failed creation leaves it null and
    // not pointing at the released shader.
    parameter->Set(static_cast<IShader*>(nullptr));
    if (!SetToShader(sceneServer->GetSession(), shader, "TextureConstantColor")) return false;
    parameter->Set(shader);
  }
  return shader->SetParameter(nullptr, "m_vColor", colour);
}

void TolvekReleaseInputChannels(ITolvekSceneServer* sceneServer, IParameter* parameter) {
  // Inputs of other classes hold no shaders, so the visit can pass on any parameter without
  // sorting them first.
  if (parameter == nullptr || parameter->GetClass() != IParameter::kClass_Interface) return;
  for (int i = 0; i < parameter->GetLength(); ++i) {
    IShader* shader = nullptr;
    // An empty element is skipped and does not end the loop: with a shader, a null and a shader,
    // both shaders are released.
    if (!parameter->Get(shader, i) || shader == nullptr) continue;
    // Cleared before the shader is given back, so the element does not point at a released shader.
    parameter->Set(static_cast<IShader*>(nullptr), i);
    TolvekReleaseChannelShader(sceneServer, &shader);
  }
}

void TolvekReleaseHeldChannels(ITolvekSceneServer* sceneServer, IShader* shader, const char* const* keep) {
  if (shader == nullptr) return;
  // The visitor points at this local object, which has to live until VisitParameters returns.
  HeldChannelsRelease release(sceneServer, keep);
  IShader::VisitorParameter visitor(&release, &HeldChannelsRelease::Visit);
  shader->VisitParameters(visitor);
}

bool TolvekUseShaderClass(ITolvekSceneServer* sceneServer, IShader*& shader, const char* className) {
  if (shader != nullptr && shader->GetClassName() == className) return true;
  CTolvekPalvio* session = sceneServer->GetSession();
  if (shader != nullptr) {
    // The channels go first, because they are found by visiting the shader that holds them.
    TolvekReleaseHeldChannels(sceneServer, shader);
    TolvekReleaseShader(session, shader);
  }
  if (!SetToShader(session, shader, className)) return false;
  CTolvekReleaseComponentDefaults(session).ReleaseComponentDefaults(shader);
  return true;
}

bool TolvekSimulateMaterial(const CUlMpxContent& content, KV_Material& material) {
  const CUlMpxMaterial* host = CUlMpxMaterial::Cast(&content);
  if (host == nullptr) return false;
  host->SimulateMaterial(material);
  return true;
}

Vector4f TolvekFieldColor4(const CUlMpxContent& content, const wchar_t* name) {
  // Preset to zero, so the vector is built from defined values whatever the conversion writes.
  float rgba[4] = {0, 0, 0, 0};
  TolvekVariantToColor4f(rgba, true, content.GetParameter(name));
  return Vector4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

Vector3f TolvekFieldColor3(const CUlMpxContent& content, const wchar_t* name) {
  float rgb[3] = {0, 0, 0};
  TolvekVariantToColor3f(rgb, true, content.GetParameter(name));
  return Vector3f(rgb[0], rgb[1], rgb[2]);
}

Vector3f TolvekLegacyColor3(const KV_Color& colour) {
  // The classic colour becomes a CUlMpxColor first, the type the conversion below is given.
  CUlMpxColor converted(colour);
  float rgb[3] = {0, 0, 0};
  TolvekColorToColor3f(true, converted, rgb);
  return Vector3f(rgb[0], rgb[1], rgb[2]);
}
