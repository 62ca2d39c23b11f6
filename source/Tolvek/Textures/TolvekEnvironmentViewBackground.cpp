// The display mode's own background as camera rays see it: a solid colour,
// a two-colour gradient (three stops, the middle one the average), a
// four-colour gradient over the screen's corners, or a wallpaper texture,
// each placed by the renderer's capture transform when it has one.

#include <ulvane/MpxTexture.h>

#include <Orvex/Matrix.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Textures/TolvekEnvironmentWrapper.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekShaderDefaults.h"
#include "Textures/TolvekTexture.h"

using Orvex::Effects::IShader;

namespace {

// A settings colour as linear RGB.
void LinearColour(const CUlMpxColor& colour, float out[3]) {
  // The settings arrive const, so the conversion is given a local copy to work on.
  CUlMpxColor copy = colour;
  TolvekColorToColor3f(true, copy, out);
}

}  // namespace

// False both without a scene server and when the server has no capture transform; callers then
// leave the placement as it is.
bool CTolvekEnvironmentWrapper::GetCaptureTransform(KV_Xform& xform) const {
  return m_pSceneServer != nullptr && m_pSceneServer->GetCaptureTransform(xform);
}

bool CTolvekEnvironmentWrapper::SetColourShader(IShader*& shader, const float colour[3]) {
  if (!SetToShader(Session(), shader, CQFTString(L"TextureConstantColor"))) return false;
  shader->SetParameter(nullptr, "m_vColor", Orvex::Vector3f(colour[0], colour[1], colour[2]));
  return true;
}

// The solid colour becomes the view background itself and needs no coordinate generator. Only the
// first of the four colours counts here.
bool CTolvekEnvironmentWrapper::SetViewColour(const CTolvekEnvironmentSettings& settings) {
  float colour[3];
  LinearColour(settings.m_colors[0], colour);
  return SetColourShader(m_pViewBackground, colour);
}

// Builds the colour shaders and the screen coordinates first and the gradient last, so a failed
// part returns before the gradient is touched. UpdateViewBackground then releases whatever
// background is left.
bool CTolvekEnvironmentWrapper::SetViewGradient(const CTolvekEnvironmentSettings& settings, bool fourPoints) {
  float colours[4][3];
  for (int i = 0; i < 4; ++i) LinearColour(settings.m_colors[i], colours[i]);
  bool ok = true;
  if (fourPoints) {
    // Colours 1 to 4 are the corners A, C, B and D.
    ok = SetColourShader(m_pViewColourA, colours[0]) && SetColourShader(m_pViewColourC, colours[1]) &&
         SetColourShader(m_pViewColourB, colours[2]) && SetColourShader(m_pViewColourD, colours[3]);
  } else {
    float middle[3];
    // The average is taken after the conversion, so it is the middle in linear light: linear 0.2
    // and 0.6 give 0.4.
    for (int c = 0; c < 3; ++c) middle[c] = 0.5f * colours[0][c] + 0.5f * colours[1][c];
    ok = SetColourShader(m_pViewColourA, colours[0]) && SetColourShader(m_pViewColourB, colours[1]) &&
         SetColourShader(m_pViewColourM, middle);
  }
  ok = ok && SetToShader(Session(), m_pViewCoordGen, CQFTString(L"CoordGenMpxScreen"));
  if (!ok) return false;
  KV_Xform capture;
  if (GetCaptureTransform(capture)) {
    Orvex::Matrix44f matrix;
    TolvekXformToMatrix44f(capture, matrix);
    // The detour through Matrix34f drops the part of the transform that a 3 by 4 matrix cannot
    // hold.
    m_pViewCoordGen->SetParameter(nullptr, "m_mLocalTransform", Orvex::Matrix44f(Orvex::Matrix34f(matrix)));
  }
  const char* className = fourPoints ? "TolvekFourpointGradient" : "TextureGradient";
  // A gradient of the right class is kept and only gets new inputs. A solid colour or the other
  // kind of gradient, as after a change from mode 3 to mode 4, is released and replaced.
  if (m_pViewBackground == nullptr || m_pViewBackground->GetClassName() != className) {
    TolvekReleaseShader(Session(), m_pViewBackground);
    if (!SetToShader(Session(), m_pViewBackground, CQFTString(className))) return false;
    TolvekReleaseDefaultShaders(Session(), m_pViewBackground);
  }
  IShader* const stops[] = {m_pViewColourA, m_pViewColourM, m_pViewColourB};
  // The element order differs from the settings order: elements 0 to 3 take B, D, A and C, which
  // are settings colours 3, 4, 1 and 2.
  IShader* const corners[] = {m_pViewColourB, m_pViewColourD, m_pViewColourA, m_pViewColourC};
  IShader* const* elements = fourPoints ? corners : stops;
  for (int i = 0; i < (fourPoints ? 4 : 3); ++i) m_pViewBackground->SetParameter(nullptr, "m_aTextures", elements[i], i);
  m_pViewBackground->SetParameter(nullptr, "m_rCoordGen", m_pViewCoordGen);
  return true;
}

bool CTolvekEnvironmentWrapper::SetViewBitmap(const CTolvekEnvironmentSettings& settings) {
  if (const CUlMpxTexture* bitmap = settings.BackgroundBitmap()) {
    // The wallpaper lives in the display override slot, which UpdateTextures looks at before the
    // view background.
    CTolvekTexture** slot = &m_overrideTextures[kDisplayOverride];
    if (!SetTexture(m_pSceneServer, nullptr, *bitmap, false, false, slot)) return false;
    KV_Xform capture;
    // SetTexture has already translated the bitmap without the capture transform, so a second
    // Update follows once the transform is set.
    if (GetCaptureTransform(capture)) {
      (*slot)->SetExtraTransform(capture);
      (*slot)->Update(*bitmap);
    }
  }
  // The wallpaper texture stands in for the view background.
  TolvekReleaseShader(Session(), m_pViewBackground);
  return true;
}

bool CTolvekEnvironmentWrapper::UpdateViewBackground(const CTolvekEnvironmentSettings& settings) {
  const int mode = settings.m_iBackgroundFillMode;
  // Returns at once because the end of this method empties the display override slot, which
  // SetViewBitmap has just filled.
  if (mode == 5) return SetViewBitmap(settings);
  bool ok = true;
  switch (mode) {
    case 1:
    case 2:
      // A colour that cannot be made ends here, display override and all.
      if (!SetViewColour(settings)) return false;
      break;
    case 3:
    case 4:
      ok = SetViewGradient(settings, mode == 4);
      if (!ok) TolvekReleaseShader(Session(), m_pViewBackground);
      break;
    // With no view background and no display override, as for kNoFill, UpdateTextures falls back
    // to the environment's own background.
    default: TolvekReleaseShader(Session(), m_pViewBackground); break;
  }
  // A wallpaper left from an earlier mode 5 would otherwise still win over the new colour or
  // gradient in UpdateTextures.
  DeleteOverrideTexture(kDisplayOverride);
  return ok;
}
