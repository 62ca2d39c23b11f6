/*
 * Feeds the inputs of a "TextureMpxAdjustment" shader from a texture content. VisitShaderParameter
 * dispatches each input name to a setter, and the setters share one switch, m_bWrapping, that
 * picks where a value comes from: the host texture's getters when wrapping, the content's named
 * parameters when standalone. CreateForTexture sets that switch and the wrapped translator before
 * it creates the root shader, and CreateShader is the same path with nothing wrapped. The shader's
 * input is the wrapped translator's shader, the translated child or a fallback shader.
 */
#include "Textures/TolvekMpxAdjustment.h"

#include <cmath>

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekShaders.h"
#include "Textures/TolvekMaterialHelpers.h"

using Orvex::Effects::IParameter;
using Orvex::Effects::IShader;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wrapping translator reads the texture's adjustment settings through the
// host's getters; a standalone one reads the content's parameter.
bool ReadBool(bool wrapping, const CUlMpxContent& content, bool (CUlMpxTexture::*getter)() const, const wchar_t* name) {
  // The cast is needed only for the wrapping branch, where content that is not a texture reads as
  // false. Standalone, the getter is ignored and only the parameter name counts.
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  if (wrapping) return texture != nullptr && (texture->*getter)();
  return content.GetParameter(name).AsBool();
}

double ReadNumber(bool wrapping, const CUlMpxContent& content, double (CUlMpxTexture::*getter)() const,
                  const wchar_t* name) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  // Content that is not a texture gives 0.0 for every number here, not a neutral value such as 1.0
  // for a multiplier.
  if (wrapping) return texture != nullptr ? (texture->*getter)() : 0.0;
  return content.GetParameter(name).AsDouble();
}

// Flags travel as the integers 1 and 0, numbers as single-precision floats, so a double loses
// precision on the way to the shader.
bool SetFlag(IParameter* parameter, bool on) { return parameter->Set(on ? 1 : 0); }
bool SetFloat(IParameter* parameter, double value) { return parameter->Set(static_cast<float>(value)); }

}  // namespace

// The child slot has to exist from the start, because SetTextureParameter passes the address of
// Children()[0] without checking the count. It stays null while wrapping.
CTolvekMpxAdjustment::CTolvekMpxAdjustment(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidTextureAdjustmentTextureType);
  Children().Append(nullptr);  // the "input-texture" child
}

CTolvekMpxAdjustment::~CTolvekMpxAdjustment() {
  // The wrapped translator is only borrowed, so its pointer is dropped, while the fallback shader
  // was obtained by this object and is given back.
  m_pWrapped = nullptr;
  TolvekReleaseShader(Session(), m_pFallbackShader);
}

bool CTolvekMpxAdjustment::CreateShader(const CUlMpxContent& content) { return CreateForTexture(content, nullptr); }

bool CTolvekMpxAdjustment::CreateForTexture(const CUlMpxContent& content, CTolvekTexture* wrapped) {
  // A null argument leaves the mode as it is: nothing in this class clears m_bWrapping, so a
  // translator that has wrapped once stays wrapping. The wrapped translator must outlive every
  // later visit of "m_rTexture".
  if (wrapped != nullptr) {
    m_bWrapping = true;
    m_pWrapped = wrapped;
  }
  return CreateRootShader("TextureMpxAdjustment", content);
}

bool CTolvekMpxAdjustment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  // This check has to come first, because the current content is dereferenced right after it.
  if (!CanVisit(parameter)) return false;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_rCoordGen") return SetCoordGen(content, parameter);
  if (name == "m_rTexture") return SetTextureParameter(content, parameter);
  if (name == "m_iTreatAsHDR") return SetTreatAsHDRParameter(content, parameter);
  if (name == "m_iInvert") return SetInvertParameter(content, parameter);
  if (name == "m_iGrayScale") return SetGrayScaleParameter(content, parameter);
  if (name == "m_fMultiplier") return SetMultiplierParameter(content, parameter);
  if (name == "m_iClamp") return SetClampParameter(content, parameter);
  if (name == "m_iScaleToClamp") return SetScaleToClampParameter(content, parameter);
  if (name == "m_fClampMin") return SetClampMinParameter(content, parameter);
  if (name == "m_fClampMax") return SetClampMaxParameter(content, parameter);
  if (name == "m_fGain") return SetGainParameter(content, parameter);
  if (name == "m_fGamma") return SetGammaParameter(content, parameter);
  if (name == "m_fSaturation") return SetSaturationParameter(content, parameter);
  if (name == "m_fHueShift") return SetHueShiftParameter(content, parameter);
  if (name == "m_iFlipU") return SetFlipUParameter(content, parameter);
  if (name == "m_iFlipV") return SetFlipVParameter(content, parameter);
  return UnknownParameter(name);
}

bool CTolvekMpxAdjustment::GetLocalTransform(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  // Standalone content that is not a texture also gets the identity.
  const KV_Xform xform = m_bWrapping || texture == nullptr ? KV_Xform::Identity() : texture->LocalMappingTransform();
  return SetTransformParameter(xform, parameter);
}

bool CTolvekMpxAdjustment::SetTextureParameter(const CUlMpxContent& content, IParameter* parameter) {
  // This takes the wrapped translator's shader without its adjustments, as this shader is what
  // applies them. There is no red fallback in this mode: without a wrapped translator the input
  // fails.
  if (m_bWrapping) return m_pWrapped != nullptr && parameter->Set(m_pWrapped->GetUnadjustedRootShader());
  const CUlMpxContent* child = content.FindChild(L"input-texture");
  // SetTexture fills the child slot through the pointer, so the slot may be dereferenced only
  // after it succeeded; the && order guarantees that.
  if (child != nullptr && CUlMpxTexture::Cast(child) != nullptr &&
      SetTexture(SceneServer(), this, *child, false, false, &Children()[0]))
    return parameter->Set(Children()[0]->GetRootShader());
  // A missing or failing input renders red rather than failing the texture.
  if (!SetToShader(Session(), m_pFallbackShader, CQFTString(L"TextureRed"))) return false;
  return parameter->Set(m_pFallbackShader);
}

// The HDR flag is asked of the texture itself in both modes, and content that is not a texture
// counts as not HDR.
bool CTolvekMpxAdjustment::SetTreatAsHDRParameter(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  return SetFlag(parameter, texture != nullptr && texture->IsHDRCapable());
}

bool CTolvekMpxAdjustment::SetFlipUParameter(const CUlMpxContent& content, IParameter* parameter) {
  // Wrapping forces the flip to 0 without looking at the content's parameter; SetFlipVParameter
  // does the same.
  return SetFlag(parameter, !m_bWrapping && content.GetParameter(L"flip-horizontally").AsBool());
}

bool CTolvekMpxAdjustment::SetFlipVParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFlag(parameter, !m_bWrapping && content.GetParameter(L"flip-vertically").AsBool());
}

bool CTolvekMpxAdjustment::SetInvertParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFlag(parameter, ReadBool(m_bWrapping, content, &CUlMpxTexture::AdjustmentInvert, L"invert"));
}

bool CTolvekMpxAdjustment::SetGrayScaleParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFlag(parameter, ReadBool(m_bWrapping, content, &CUlMpxTexture::AdjustmentGrayscale, L"grayscale"));
}

bool CTolvekMpxAdjustment::SetMultiplierParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentMultiplier, L"multiplier"));
}

bool CTolvekMpxAdjustment::SetClampParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFlag(parameter, ReadBool(m_bWrapping, content, &CUlMpxTexture::AdjustmentClamp, L"clamp"));
}

bool CTolvekMpxAdjustment::SetClampMinParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentClampMin, L"clamp-min"));
}

bool CTolvekMpxAdjustment::SetClampMaxParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentClampMax, L"clamp-max"));
}

bool CTolvekMpxAdjustment::SetScaleToClampParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFlag(parameter, ReadBool(m_bWrapping, content, &CUlMpxTexture::AdjustmentScaleToClamp, L"scale-to-clamp"));
}

bool CTolvekMpxAdjustment::SetGainParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentGain, L"gain"));
}

bool CTolvekMpxAdjustment::SetGammaParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentGamma, L"gamma"));
}

bool CTolvekMpxAdjustment::SetSaturationParameter(const CUlMpxContent& content, IParameter* parameter) {
  return SetFloat(parameter, ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentSaturation, L"saturation"));
}

bool CTolvekMpxAdjustment::SetHueShiftParameter(const CUlMpxContent& content, IParameter* parameter) {
  // The host's value is in radians and the shader input takes degrees, so this is the one number
  // that is converted before it is set.
  return parameter->Set(
      HueShiftDegrees(ReadNumber(m_bWrapping, content, &CUlMpxTexture::AdjustmentHueShift, L"hue-shift")));
}

float CTolvekMpxAdjustment::HueShiftDegrees(double radians) {
  double turn = std::fmod(radians, 2.0 * kPi);
  // std::fmod keeps the sign of its first argument, so a negative shift needs a whole turn added:
  // -pi/2 becomes 3pi/2 and gives 270, while 5pi leaves pi and gives 180. The test looks at the
  // input and not the remainder, so exactly -2pi gives 360 whereas 2pi gives 0.
  if (radians < 0.0) turn += 2.0 * kPi;
  return static_cast<float>(turn / kPi * 180.0);
}
