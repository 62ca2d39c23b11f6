#pragma once
// The older renderer's document settings the plug-in honours: one value per
// key, read through the older-renderer link, with a fixed default for each
// key the link does not deliver, and copies of the three textures the
// settings name by instance id (planar background, reflection map and
// skylight map).

#include <array>
#include <memory>
#include <string>

#include <ulvane/MpxVariant.h>

class CUlMpxTexture;
class CTolvekPelkLink;

class CTolvekPelkDocumentData {
 public:
  // Rows of the settings, in the order of the values.
  enum Row {
    kForce2Sided, kDepthReflected, kDepthRefracted, kDepthTotal, kCutoffThreshold,
    kSecondaryEffects, kReflections, kRefractions, kReflectionsGlossy, kRefractionsGlossy,
    kEnvInUse, kEnvSelected, kPlanarBackgroundOn, kPlanarBackgroundAmount, kPlanarBackground,
    kReflectionMapOn, kReflectionMapAmount, kReflectionMap,
    kDefaultLighting, kShadows, kDirectOn, kPointLights, kAreaLights, kDirectSkyLight,
    kSkyLightColor, kSkyLightUseEnvironment, kSkyLightMultiplier, kSkylightMapOn, kSkylightMapAmount,
    kSkylightMap, kSkyLightTransparentShadows,
    kGIOn, kGIBounces, kGISampleRate, kGIMultiplier,
    kRowCount
  };

  // Every value null, no texture copies; the key table is built.
  CTolvekPelkDocumentData();
  // Values copied, texture copies copied afresh; the key table is the
  // object's own.
  CTolvekPelkDocumentData(const CTolvekPelkDocumentData& other);
  CTolvekPelkDocumentData& operator=(const CTolvekPelkDocumentData& other);
  virtual ~CTolvekPelkDocumentData();

  // Values equal and, where both sides hold a texture copy, the copies
  // render alike.
  bool operator==(const CTolvekPelkDocumentData& other) const;
  bool operator!=(const CTolvekPelkDocumentData& other) const { return !(*this == other); }

  // Reads every key in reading order through the process's link (or the one
  // given), then refreshes the texture copies.
  virtual void Read();
  void Read(const CTolvekPelkLink& link);

  // The default of a key (without regard to case); keys without a default
  // leave the value untouched.
  static void GetDefault(const wchar_t* key, CUlMpxVariant& value);

  const CUlMpxVariant& Value(Row row) const { return m_values[row]; }
  CUlMpxVariant& Value(Row row) { return m_values[row]; }
  // The value of a key, or null for an unknown key.
  const CUlMpxVariant* Find(const wchar_t* key) const;
  static const wchar_t* Key(Row row);
  // The key read at this position (0 first), or null.
  const wchar_t* KeyInReadingOrder(int position) const;

  // Takes fresh copies of the three textures the values name (Read does
  // this after reading; values set by hand need it too).
  void RefreshTextures();
  const CUlMpxTexture* PlanarBackground() const { return m_pPlanarBackground.get(); }
  const CUlMpxTexture* ReflectionMap() const { return m_pReflectionMap.get(); }
  const CUlMpxTexture* SkylightMap() const { return m_pSkylightMap.get(); }

 private:
  struct KeyEntry {
    std::wstring key;
    CUlMpxVariant* value;
  };
  void RegisterKeys();

  std::array<CUlMpxVariant, kRowCount> m_values;
  std::unique_ptr<CUlMpxTexture> m_pPlanarBackground;
  std::unique_ptr<CUlMpxTexture> m_pReflectionMap;
  std::unique_ptr<CUlMpxTexture> m_pSkylightMap;
  std::array<KeyEntry, kRowCount> m_aKeys{};
};
