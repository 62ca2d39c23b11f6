/*
 * Fills a light snapshot with one value per setting key, taking stored settings from the link and
 * deriving the rest from the light held in m_light. The reading and SetFrom methods set m_light
 * first, then go through the reading-order table to the virtual GetDefault, so the sun can
 * translate its prefixed keys. The table points into the object's own values; constructors build
 * it and assignment leaves it alone. Corrections that must beat stored settings, for a dragged
 * light or the sun, are written after the keys are read.
 */
#include "Scene/TolvekPelkLightData.h"

#include <cmath>
#include <cwchar>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneObject.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekPelkKeys.h"
#include "Base/TolvekPelkLink.h"
#include "Utilities/QFTGeometryCompare.h"
#include "Utilities/QFTServices.h"

namespace {

using Data = CTolvekPelkLightData;

#define KEY(k) L"palvio-data/p2-light/" k
// Indexed by Row, so the order must match the enum exactly; a swapped pair would read one setting
// into the other's value. A missing entry would compile and leave a null pointer at the end.
constexpr const wchar_t* kKeys[Data::kRowCount] = {
    KEY("features/shadow"), KEY("features/focus"), KEY("features/decay"), KEY("base-params/enabled"),
    KEY("base-params/geometry"), KEY("color/col"), KEY("color/mult"), KEY("color/use-sun-color"),
    KEY("focus/on"), KEY("focus/hotspot"), KEY("focus/falloff"), KEY("focus/hotspot-cyl"),
    KEY("focus/falloff-cyl"), KEY("focus/type"), KEY("shadow/on"), KEY("shadow/mode"), KEY("shadow/type"),
    KEY("shadow/bias"), KEY("shadow/transparency-on"), KEY("shadow/object-shadows/level"),
    KEY("shadow/object-shadows/level-amount"), KEY("ray-shadow/general/mode"),
    KEY("ray-shadow/general/transparency-on"), KEY("ray-shadow/general/bias"), KEY("ray-shadow/general/blur"),
    KEY("ray-shadow/area-light-scale/x-param"), KEY("ray-shadow/area-light-scale/y-param"), KEY("decay/on"),
    KEY("decay/start-dist"), KEY("decay/scale"), KEY("decay/limit-intensity"), KEY("decay/type"),
    KEY("area-params/shape"), KEY("area-params/dimensions/width"), KEY("area-params/dimensions/length"),
    KEY("area-params/sampling-quality/min-samples"),
};
#undef KEY

// Rows in reading order: the ray-shadow group is read transparency, blur,
// bias, mode.
constexpr int kReadingOrder[Data::kRowCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 23,
                                                21, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

int RowOf(const wchar_t* key) {
  for (int row = 0; row < Data::kRowCount; ++row)
    if (TolvekPelkSameKey(key, kKeys[row])) return row;
  return -1;
}

bool CastsShadow(const KV_Light& light) { return !QFTIsFuzzyEqual(light.m_shadow_intensity, 0.0, 2); }

// The first matching test decides. Spot lights share "point" with point lights; the focus switches
// tell them apart, defaulting to 1 for a spot light and 0 otherwise.
const wchar_t* GeometryOf(const KV_Light& light) {
  if (light.IsPointLight() || light.IsSpotLight()) return L"point";
  if (light.IsDirectionalLight()) return L"parallel";
  if (light.IsRectangularLight()) return L"area";
  if (light.IsLinearLight()) return L"linear";
  return L"";
}

// A length of the light in the model units of its own document, whichever
// document is active: a number without units is read as it is.
void SetModelLength(CUlMpxVariant& value, const KV_3dVector& v) {
  value.SetAsModelFloat(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), UL_no_unit);
}

bool OlderRendererIsCurrent() {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  return plugIn && plugIn->RenderEngineIsPalvio2();
}

}  // namespace

CTolvekPelkLightData::CTolvekPelkLightData() { RegisterKeys(L""); }

// m_aKeys is left out of the initializers because its copied pointers would lead into the other
// object's values. m_keys is copied, so a prefix survives, and BindKeys then builds the table for
// this object.
CTolvekPelkLightData::CTolvekPelkLightData(const CTolvekPelkLightData& other)
    : m_bViewBased(other.m_bViewBased), m_values(other.m_values), m_light(other.m_light), m_keys(other.m_keys) {
  BindKeys();
}

// Neither m_keys nor m_aKeys is assigned: the target keeps its own prefix, and its table stays
// valid because the values are overwritten in place.
CTolvekPelkLightData& CTolvekPelkLightData::operator=(const CTolvekPelkLightData& other) {
  m_values = other.m_values;
  m_light = other.m_light;
  m_bViewBased = other.m_bViewBased;
  return *this;
}

// The colour, intensity and spot angle in m_light are not compared themselves; they count only as
// far as they have reached m_values.
bool CTolvekPelkLightData::operator==(const CTolvekPelkLightData& other) const {
  return m_values == other.m_values && QFTIsFuzzyEqual(m_light.m_location, other.m_light.m_location) &&
         QFTIsFuzzyEqual(m_light.m_direction, other.m_light.m_direction) &&
         QFTIsFuzzyEqual(m_light.m_width, other.m_light.m_width) &&
         QFTIsFuzzyEqual(m_light.m_length, other.m_light.m_length) && m_bViewBased == other.m_bViewBased;
}

// Rebinding must follow a change of m_keys, since the table holds copies of the strings. For a sun
// this runs a second time, replacing the keys the base constructor registered.
void CTolvekPelkLightData::RegisterKeys(const wchar_t* prefix) {
  for (int row = 0; row < kRowCount; ++row) m_keys[row] = std::wstring(prefix) + kKeys[row];
  BindKeys();
}

void CTolvekPelkLightData::BindKeys() {
  // Position and row differ only within 21 to 24: position 21 serves row 22, the ray-shadow
  // transparency, and position 24 serves row 21, its mode.
  for (int position = 0; position < kRowCount; ++position) {
    const int row = kReadingOrder[position];
    m_aKeys[position] = KeyEntry{m_keys[row], &m_values[row]};
  }
}

const wchar_t* CTolvekPelkLightData::KeyInReadingOrder(int position) const {
  return position >= 0 && position < kRowCount ? m_aKeys[position].key.c_str() : nullptr;
}

const wchar_t* CTolvekPelkLightData::LightKey(Row row) { return row >= 0 && row < kRowCount ? kKeys[row] : nullptr; }

void CTolvekPelkLightData::ApplyDefaults() {
  for (const KeyEntry& entry : m_aKeys) GetDefault(entry.key.c_str(), *entry.value);
}

void CTolvekPelkLightData::ReadKeys(const std::function<void(const wchar_t*, CUlMpxVariant&)>& get) {
  // The fallback goes through a lambda on this object so that the virtual GetDefault runs and a
  // sun key loses its prefix before the lookup.
  TolvekPelkReadKeys(m_aKeys, get, [this](const wchar_t* key, CUlMpxVariant& value) { GetDefault(key, value); });
}

void CTolvekPelkLightData::SetFromLight(const KV_Light& light) {
  m_light = light;
  ApplyDefaults();
}

void CTolvekPelkLightData::Read(const CUlvaneLight& light) { Read(light, CTolvekPelkLink::Get()); }

void CTolvekPelkLightData::Read(const CUlvaneLight& light, const CTolvekPelkLink& link) {
  // Must come before the keys are read, because their defaults are computed from m_light.
  const bool dragged = light.GetDynamicLightLocation(m_light);
  ReadKeys([&](const wchar_t* key, CUlMpxVariant& value) { link.GetLightParameter(light, key, value); });
  if (!dragged) return;
  if (TolvekPelkSameKey(m_values[kFocusType].AsString().c_str(), L"point"))
    for (Row row : {kHotspot, kFalloff}) GetDefault(m_keys[row].c_str(), m_values[row]);
  // The value just read decides here, not the light's own style: a stored "area" or "linear" has
  // both sizes replaced from m_light.
  const std::wstring geometry = m_values[kGeometry].AsString();
  if (TolvekPelkSameKey(geometry.c_str(), L"area") || TolvekPelkSameKey(geometry.c_str(), L"linear"))
    for (Row row : {kAreaWidth, kAreaLength}) GetDefault(m_keys[row].c_str(), m_values[row]);
}

void CTolvekPelkLightData::GetDefault(const wchar_t* key, CUlMpxVariant& value) const {
  const KV_Light& light = m_light;
  // The angle is doubled, and the hotspot is a fraction of the result: a spot angle of 30 with
  // m_hotspot 0.5 gives falloff 60 and hotspot 30.
  const float cone = static_cast<float>(light.m_spot_angle * 2.0);
  switch (RowOf(key)) {
    case kFeatureShadow:
    case kShadowOn: value.SetValue(CastsShadow(light)); break;
    case kFeatureFocus:
    case kFocusOn: value.SetValue(light.IsSpotLight() ? 1 : 0); break;
    case kFeatureDecay:
    case kDecayOn: value.SetValue(false); break;
    case kEnabled: value.SetValue(light.m_bOn ? 1 : 0); break;
    case kGeometry: value.SetValue(GeometryOf(light)); break;
    case kColor: value.SetValue(CUlMpxColor(light.m_diffuse)); break;
    case kMultiplier: value.SetValue(light.m_intensity); break;
    case kHotspot: value.SetValue(light.m_hotspot * static_cast<double>(cone)); break;
    case kFalloff: value.SetValue(cone); break;
    case kHotspotCyl:
    case kFalloffCyl:
    case kRayShadowBlur:
    case kDecayStart:
    case kDecayScale:
    case kDecayLimit: value.SetValue(0.0f); break;
    case kFocusType: value.SetValue(L"point"); break;
    case kShadowMode: value.SetValue(L"default"); break;
    case kShadowType: value.SetValue(L"p2-ray-shadows"); break;
    case kShadowBias:
    case kRayShadowBias: value.SetValue(0.01f); break;
    case kShadowTransparency:
    case kObjectShadowLevel:
    case kRayShadowTransparency: value.SetValue(true); break;
    case kObjectShadowAmount: value.SetValue(light.m_shadow_intensity); break;
    case kRayShadowMode: value.SetValue(L"sharp"); break;
    case kAreaScaleX:
    case kAreaScaleY: value.SetValue(1.0f); break;
    case kDecayType: value.SetValue(L"inverse"); break;
    case kAreaShape: value.SetValue(L"rectangle"); break;
    case kAreaWidth: SetModelLength(value, light.m_width); break;
    case kAreaLength: SetModelLength(value, light.m_length); break;
    case kAreaMinSamples: value.SetValue(2); break;
    default: break;  // use-sun-color and unknown keys have none
  }
}

void CTolvekPelkDefaultLightData::SetFromDefaultLight() {
  SetFromLight(CUlvaneAppSettings::DefaultLight());
  // Overrides only the shadow/on row, after the defaults are in place; features/shadow keeps what
  // the light's shadow intensity gave.
  if (OlderRendererIsCurrent()) m_values[kShadowOn].SetValue(false);
}

CTolvekPelkSunLightData::CTolvekPelkSunLightData() { RegisterKeys(L"sun-settings/"); }

CTolvekPelkSunLightData::CTolvekPelkSunLightData(const CTolvekPelkSunLightData& other) = default;

void CTolvekPelkSunLightData::GetDefault(const wchar_t* key, CUlMpxVariant& value) const {
  if (!key) return;
  // Cuts at the first slash, so "sun-settings/" goes and the light key remains. A key passed
  // without that prefix would lose its own first part, match no row and leave the value alone.
  const wchar_t* slash = std::wcschr(key, L'/');
  if (slash) CTolvekPelkLightData::GetDefault(slash + 1, value);
}

void CTolvekPelkSunLightData::ReadSun(const CUlvaneDoc* doc) { ReadSun(doc, CTolvekPelkLink::Get()); }

void CTolvekPelkSunLightData::ReadSun(const CUlvaneDoc* doc, const CTolvekPelkLink& link) {
  m_light = doc ? doc->Sun().Light() : KV_Light();
  ReadKeys([&](const wchar_t* key, CUlMpxVariant& value) { link.GetDocumentParameter(key, value); });
  // This write and the next must follow ReadKeys, which would otherwise overwrite them. The
  // enabled value that was read is replaced in every case, the colour only when use-sun-color is
  // on.
  if (m_values[kUseSunColor].AsSmartBool(false, false)) m_values[kColor].SetValue(CUlMpxColor(m_light.m_diffuse));
  m_values[kEnabled].SetValue(doc && doc->Sun().On());
}
