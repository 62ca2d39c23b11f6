/*
 * Keeps a sorted list of colour stops and feeds it to one gradient shader. Update reads the stops
 * from the settings; a later visit to the environment texture input runs SetGradient, which gets
 * the shader, fills it through a second visitor and binds it. Update has to come first, since the
 * visits send whatever m_stops holds, black at angle 0 by default.
 */
#include "Textures/TolvekPalvioGradientEnvironment.h"

#include <algorithm>
#include <string>

#include <ulvane/MpxContent.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekColorConversions.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Textures/TolvekEnvironmentSettings.h"

// The count is clamped before use: 1 becomes 2 and 7 becomes 3. This keeps every loop within
// m_stops, and the type id follows the clamped count.
CTolvekPalvioGradientEnvironment::CTolvekPalvioGradientEnvironment(ITolvekSceneServer* sceneServer, int stopCount)
    : CTolvekEnvironmentWrapper(sceneServer), m_iStopCount(std::clamp(stopCount, 2, kMaxStops)) {
  SetTypeId(TolvekPalvioContentType(m_iStopCount == 2 ? L"palvio-gradient-2" : L"palvio-gradient-3"));
}

CTolvekPalvioGradientEnvironment::~CTolvekPalvioGradientEnvironment() { TolvekReleaseShader(Session(), m_pGradient); }

bool CTolvekPalvioGradientEnvironment::Update(const CTolvekEnvironmentSettings& settings) {
  const CUlMpxEnvironment* environment = settings.Environment();
  if (environment == nullptr) return false;
  for (int i = 0; i < m_iStopCount; ++i) {
    // Parameter names count from 1 and the array from 0, so m_stops[0] reads "color-1" and
    // "angle-1".
    const std::wstring number = std::to_wstring(i + 1);
    TolvekVariantToColor3f(m_stops[i].colour, true, environment->GetParameter((L"color-" + number).c_str()));
    m_stops[i].angle = environment->GetParameter((L"angle-" + number).c_str()).AsFloat();
  }
  // Whole stops are swapped, so each colour stays with its angle: 90, -90, 0 becomes -90, 0, 90.
  // Afterwards index i no longer matches parameter number i + 1. Stops with equal angles may come
  // out in either order.
  std::sort(m_stops, m_stops + m_iStopCount, [](const Stop& a, const Stop& b) { return a.angle < b.angle; });
  return CTolvekEnvironmentWrapper::Update(settings);
}

bool CTolvekPalvioGradientEnvironment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  if (name == "m_rEnvironmentTexture") return SetGradient(parameter);
  PrintError("GradientEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPalvioGradientEnvironment::SetGradient(IParameter* input) {
  if (CurrentSettings()->Environment() == nullptr) return false;
  // Must succeed before m_pGradient is used below.
  if (!SetToShader(Session(), m_pGradient, CQFTString(L"TextureEnvironmentGradientColor"))) return false;
  IShader::VisitorParameter visitor(this, &CTolvekPalvioGradientEnvironment::VisitGradientParameter);
  // The inputs are filled before the shader is bound, so a failed visit leaves the caller's input
  // unchanged.
  if (!m_pGradient->VisitParameters(visitor)) return false;
  return input->Set(m_pGradient);
}

bool CTolvekPalvioGradientEnvironment::VisitGradientParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  if (name == "m_vColors") {
    for (int i = 0; i < m_iStopCount; ++i) {
      const float* c = m_stops[i].colour;
      if (!parameter->Set(Orvex::Vector3f(c[0], c[1], c[2]), i)) return false;
    }
    return true;
  }
  if (name == "m_fAngle") {
    for (int i = 0; i < m_iStopCount; ++i)
      if (!parameter->Set(m_stops[i].angle, i)) return false;
    return true;
  }
  // Tells the shader how many array elements count; with two stops the third element is not
  // written.
  if (name == "m_iColorCount") return parameter->Set(m_iStopCount);
  PrintError("GradientEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}
