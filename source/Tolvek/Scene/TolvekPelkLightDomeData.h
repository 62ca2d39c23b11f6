#pragma once
// The older renderer's settings of one light-dome object: one value per
// "light-dome/..." key, read through the older-renderer link's object
// getter with a fixed default for each key it does not deliver, a copy of
// the dome's texture (named by instance id) and the projection the light
// dome converts that texture from.

#include <array>
#include <memory>
#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/MpxVariant.h>

class CUlMpxTexture;
class CUlvaneObject;
class CTolvekPelkLink;

class CTolvekPelkLightDomeData {
 public:
  // Rows of the settings, in the order of the values (and of reading).
  enum Row {
    kOn, kColor, kMultiplier, kTextureOn, kTextureInstance, kFilteringOn, kFilteringAmount, kResolution,
    kUseEnvironment, kShadowsOn, kShadowsTransparency, kShadowsBias, kMinSamples,
    kRowCount
  };

  // Every value null, a nil dome id, no texture copy, projection 1.
  CTolvekPelkLightDomeData();
  // Id, values and projection copied, the texture copied afresh; the key
  // table is the object's own.
  CTolvekPelkLightDomeData(const CTolvekPelkLightDomeData& other);
  CTolvekPelkLightDomeData& operator=(const CTolvekPelkLightDomeData& other);
  ~CTolvekPelkLightDomeData();

  // Same dome, values and projection, and the texture copies render alike
  // (a side without a copy does not make the pair unequal by itself).
  bool operator==(const CTolvekPelkLightDomeData& other) const;
  bool operator!=(const CTolvekPelkLightDomeData& other) const { return !(*this == other); }

  // Takes the object's id, reads every key through the process's link (or
  // the given one) and keeps a copy of the named texture while the texture
  // is on and the instance is a texture.
  void Read(const CUlvaneObject& object);
  void Read(const CUlvaneObject& object, const CTolvekPelkLink& link);

  // The default of a key (without regard to case); keys without a default
  // leave the value untouched.
  static void GetDefault(const wchar_t* key, CUlMpxVariant& value);
  static const wchar_t* Key(Row row);
  // The key read at this position (0 first), or null.
  const wchar_t* KeyInReadingOrder(int position) const;

  const CUlMpxVariant& Value(Row row) const { return m_values[row]; }
  CUlMpxVariant& Value(Row row) { return m_values[row]; }
  const CUlMpxTexture* Texture() const { return m_pTexture.get(); }
  // The data owns the texture it is given (null: none).
  void SetTexture(std::unique_ptr<CUlMpxTexture> texture);

  KV_UUID m_uuidDome;
  // The projection of the dome texture that the light dome converts from.
  int m_iProjection = 1;

 private:
  struct KeyEntry {
    std::wstring key;
    CUlMpxVariant* value;
  };
  void RegisterKeys();

  std::array<CUlMpxVariant, kRowCount> m_values;
  std::unique_ptr<CUlMpxTexture> m_pTexture;
  std::array<KeyEntry, kRowCount> m_aKeys{};
};
