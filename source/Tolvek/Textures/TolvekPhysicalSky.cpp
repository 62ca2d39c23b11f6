/*
 * Finds a sun direction, evaluates the sky model for it and copies the results into one sky
 * shader. A visit to the environment texture input leads to SetSkyParameter, which makes the
 * shader and model when first needed and keeps them until destruction. The model is initialised
 * again on each call, and that must happen before its colours and constants are read.
 */
#include "Textures/TolvekPhysicalSky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxSun.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/PhysicalSky.h>

#include "Base/TolvekGeometryConversions.h"
#include "Base/TolvekMaterialTypes.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Utilities/QFTSun.h"

namespace {

// Julian days begin at noon, so a fraction of .5 is midnight. The upper bound stops just short of
// a midnight and so stays within the last day.
constexpr double kFirstJulianDay = 2378496.5;
constexpr double kLastJulianDay = 2524593.499999999;

// Copies the channels unchanged; it also carries xyY triples, which are not red, green and blue.
Orvex::Vector3f ToVector(const Orvex::Color3f& c) { return Orvex::Vector3f(c.r, c.g, c.b); }

}  // namespace

double TolvekSkyTimeZone(float standardMeridian, bool daylightOn, int daylightMinutes) {
  // The earth turns 15 degrees an hour: a meridian of -75 gives -5, and 60 daylight minutes make
  // it -4.
  double zone = static_cast<double>(standardMeridian) / 15.0;
  // The division is done in floating point, so 30 minutes add 0.5 and not 0.
  if (daylightOn) zone += static_cast<float>(daylightMinutes) / 60.0f;
  return zone;
}

CTolvekPhysicalSky::CTolvekPhysicalSky(ITolvekSceneServer* sceneServer) : CTolvekEnvironmentWrapper(sceneServer) {
  SetTypeId(TolvekPalvioContentType(L"palvio-physical-sky"));
}

CTolvekPhysicalSky::~CTolvekPhysicalSky() {
  TolvekReleaseShader(Session(), m_pSky);
  // The model is given back through its own DeleteThis, not with delete.
  if (m_pModel != nullptr) m_pModel->DeleteThis();
}

bool CTolvekPhysicalSky::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  if (name == "m_rEnvironmentTexture") return SetSkyParameter(*CurrentSettings(), parameter);
  PrintError("BasicEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekPhysicalSky::SetSkyParameter(const CTolvekEnvironmentSettings& settings, IParameter* parameter) {
  const CUlMpxEnvironment* environment = settings.Environment();
  if (environment == nullptr || parameter == nullptr) return false;
  if (!SetToShader(Session(), m_pSky, CQFTString(L"TexturePhysicalSky"))) return false;
  if (m_pModel == nullptr) m_pModel = Orvex::Render::CreateNewPhysicalSky();
  if (m_pModel == nullptr) return false;
  const auto value = [environment](const wchar_t* key) { return environment->GetParameter(key); };
  Orvex::IMgrConsole* console = Session() != nullptr ? Session()->GetConsole() : nullptr;

  Orvex::Vector3f d(0.0f, 0.0f, 0.0f);
  // Both switches are needed: asking for the document's sun while it is off falls back to the
  // place, date and time.
  if (value(L"use-doc-sun-on").AsBool() && settings.m_bSunOn) {
    TolvekPointToVector3f(settings.m_sunLight.m_direction, d);
  } else {
    CUlMpxSun sun;
    // With manual control off, the direction follows from the values set below.
    sun.Sun().SetManualControlOn(false);
    sun.Sun().SetLatitude(value(L"latitude").AsDouble());
    sun.Sun().SetLongitude(value(L"longitude").AsDouble());
    sun.Sun().SetNorth(value(L"north").AsDouble());
    double julianDay = value(L"julian-day").AsDouble();
    // Written as a negated range test so that NaN fails it too. Clamping would pass NaN through,
    // so NaN takes the first day, while 2600000 takes the last.
    if (!(julianDay >= kFirstJulianDay && julianDay <= kLastJulianDay)) {
      julianDay = std::isnan(julianDay) ? kFirstJulianDay : std::clamp(julianDay, kFirstJulianDay, kLastJulianDay);
      if (console != nullptr)
        console->Warning("%s", "PhysicalSky: julian-day out of range, clamped into the supported dates\n");
    }
    CQFTSun date;
    date.SetJulianDay(julianDay);
    uint32_t year = 0, month = 0, day = 0;
    // Only the calendar date is taken from the Julian day; the hour comes from the "time"
    // parameter.
    double unusedHours = 0.0;
    date.GetDateTime(year, month, day, unusedHours);
    sun.Sun().SetLocalDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                               value(L"time").AsDouble());
    sun.Sun().SetTimeZone(TolvekSkyTimeZone(value(L"std-meridian").AsFloat(),
                                            value(L"daylight-on").AsSmartBool(false, true),
                                            value(L"daylight-mins").AsInteger()));
    TolvekPointToVector3f(sun.Sun().Light().m_direction, d);
  }

  const float turbidity = value(L"turbidity").AsFloat();
  float energyScale = value(L"energy-scale").AsFloat();
  // The negated comparison also catches NaN. An energy-scale of 0 becomes 0.001, which limits the
  // colour scale below to 100.
  if (!(energyScale >= kMinEnergyScale)) {
    energyScale = kMinEnergyScale;
    if (console != nullptr) console->Warning("%s", "PhysicalSky: energy-scale below 0.001, taken as 0.001\n");
  }
  const bool renderSun = value(L"render-sun-on").AsBool();

  // d is the way the light travels, and the model wants the way towards the sun: light falling
  // along (0, 0, -1) gives (0, 0, 1).
  m_pModel->InitParams(Orvex::Vector3f(-d.x, -d.y, -d.z), turbidity, 0.0f, 0.0f, Orvex::Color3f(0.0f, 0.0f, 0.0f),
                       1.0f, 0.0f);
  Orvex::Color3f perez[5] = {};
  m_pModel->GetPerezConstants_xyY(perez);
  const Orvex::Color3f solar = m_pModel->GetSolarRadiance_rgb();
  // Inverse to the energy scale: 0.1 gives 1 and 1 gives 0.1.
  const float colourScale = 0.1f / energyScale;

  m_pSky->SetParameter(nullptr, "m_fAzimuthOffset", 0.0f);
  m_pSky->SetParameter(nullptr, "m_vSunDir", m_pModel->GetSunDirection());
  m_pSky->SetParameter(nullptr, "m_vZenithColor", ToVector(m_pModel->GetZenithColor_xyY()));
  m_pSky->SetParameter(nullptr, "m_fColorScale", colourScale);
  m_pSky->SetParameter(nullptr, "m_sunColor", ToVector(solar));
  // The indirect colour is scaled here, whereas m_sunColor is passed unscaled.
  m_pSky->SetParameter(nullptr, "m_sunColorIndirect",
                       Orvex::Vector3f(solar.r * colourScale, solar.g * colourScale, solar.b * colourScale));
  // No cosine exceeds 1, so 1.1 is a threshold that no view direction reaches, and the sun's disc
  // stays hidden.
  m_pSky->SetParameter(nullptr, "m_cosSunGamma", renderSun ? std::cos(m_pModel->GetSunAngularRadius()) : 1.1f);
  m_pSky->SetParameter(nullptr, "m_iZenithAxis", 2);
  const char* perezNames[5] = {"m_vPerezA", "m_vPerezB", "m_vPerezC", "m_vPerezD", "m_vPerezE"};
  // The names pair with the model's constants by position, so both arrays must keep the order A to
  // E.
  for (int k = 0; k < 5; ++k) m_pSky->SetParameter(nullptr, perezNames[k], ToVector(perez[k]));
  return parameter->Set(m_pSky);
}
