#pragma once
// The older renderer's settings of one host light: one value per key, read
// through the older-renderer link's light getter, with defaults derived
// from the light itself. The document's default light and the document sun
// have their own forms (the sun's keys begin with "sun-settings/").

#include <array>
#include <functional>
#include <string>

#include <ulvane/KvLight.h>
#include <ulvane/MpxVariant.h>

class CUlvaneDoc;
class CUlvaneLight;
class CTolvekPelkLink;

class CTolvekPelkLightData {
 public:
  // Rows of the settings, in the order of the values.
  enum Row {
    kFeatureShadow, kFeatureFocus, kFeatureDecay, kEnabled, kGeometry, kColor, kMultiplier, kUseSunColor,
    kFocusOn, kHotspot, kFalloff, kHotspotCyl, kFalloffCyl, kFocusType,
    kShadowOn, kShadowMode, kShadowType, kShadowBias, kShadowTransparency, kObjectShadowLevel, kObjectShadowAmount,
    kRayShadowMode, kRayShadowTransparency, kRayShadowBias, kRayShadowBlur, kAreaScaleX, kAreaScaleY,
    kDecayOn, kDecayStart, kDecayScale, kDecayLimit, kDecayType,
    kAreaShape, kAreaWidth, kAreaLength, kAreaMinSamples,
    kRowCount
  };

  // Every value empty, a default light, not view-based.
  CTolvekPelkLightData();
  CTolvekPelkLightData(const CTolvekPelkLightData& other);
  CTolvekPelkLightData& operator=(const CTolvekPelkLightData& other);
  virtual ~CTolvekPelkLightData() = default;

  // Values equal, the light's location, direction, width and length equal
  // within 1e-10, and the same view-based mark.
  bool operator==(const CTolvekPelkLightData& other) const;
  bool operator!=(const CTolvekPelkLightData& other) const { return !(*this == other); }

  // The light becomes the source of the defaults; every key takes its default.
  virtual void SetFromLight(const KV_Light& light);
  // Reads the light as it is drawn now and every key through the process's
  // link (or the given one). While the light is dragged its cone (for point
  // focus) and its size (area and linear lights) win over stored settings.
  // Default lengths are in the model units of the light's own document.
  virtual void Read(const CUlvaneLight& light);
  void Read(const CUlvaneLight& light, const CTolvekPelkLink& link);
  // The default of a key for the held light (first matching row); keys
  // without a default leave the value untouched.
  virtual void GetDefault(const wchar_t* key, CUlMpxVariant& value) const;

  const CUlMpxVariant& Value(Row row) const { return m_values[row]; }
  CUlMpxVariant& Value(Row row) { return m_values[row]; }
  // The key of a row as this snapshot reads it.
  const wchar_t* Key(Row row) const { return m_keys[row].c_str(); }
  // The key read at this position (0 first), or null.
  const wchar_t* KeyInReadingOrder(int position) const;
  // The plain light key of a row.
  static const wchar_t* LightKey(Row row);

  const KV_Light& Light() const { return m_light; }
  // The light to move, for lights placed relative to the camera.
  KV_Light& Light() { return m_light; }
  bool m_bViewBased = false;

 protected:
  // Builds the key table: every row's key with the prefix in front.
  void RegisterKeys(const wchar_t* prefix);
  void ApplyDefaults();
  // Every key in reading order through the getter, null answers giving the
  // key's default.
  void ReadKeys(const std::function<void(const wchar_t*, CUlMpxVariant&)>& get);

  std::array<CUlMpxVariant, kRowCount> m_values;
  KV_Light m_light;

 private:
  struct KeyEntry {
    std::wstring key;
    CUlMpxVariant* value;
  };
  // Points the reading-order table at the object's own keys and values.
  void BindKeys();

  std::array<std::wstring, kRowCount> m_keys;
  std::array<KeyEntry, kRowCount> m_aKeys{};
};

// The host application's default light.
class CTolvekPelkDefaultLightData : public CTolvekPelkLightData {
 public:
  // The defaults of the application's default light; while the older
  // renderer is the current engine it casts no shadow.
  virtual void SetFromDefaultLight();
};

// The document sun: keys with "sun-settings/" in front, read from the
// document.
class CTolvekPelkSunLightData : public CTolvekPelkLightData {
 public:
  CTolvekPelkSunLightData();
  CTolvekPelkSunLightData(const CTolvekPelkSunLightData& other);
  CTolvekPelkSunLightData& operator=(const CTolvekPelkSunLightData& other) = default;

  // The light default of the text after the first "/"; none without one.
  void GetDefault(const wchar_t* key, CUlMpxVariant& value) const override;
  // The document's sun light and switch, and the older renderer's sun
  // settings (its getter has no document to ask for: it answers for the
  // active one); the colour is the sun's when "use-sun-color" is on, and the
  // enabled value the sun's switch. The document is the scene's own, which
  // need not be the active one; without one the sun is off.
  virtual void ReadSun(const CUlvaneDoc* doc);
  void ReadSun(const CUlvaneDoc* doc, const CTolvekPelkLink& link);
};
