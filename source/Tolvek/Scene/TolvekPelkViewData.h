#pragma once
// The older renderer's depth-of-field settings of one view: five values,
// each read through the older-renderer link's view getter and falling back to
// its default when the older renderer gives none (it is not loaded, or not
// the document's render engine).

#include <array>

#include <ulvane/MpxVariant.h>

class KV_Viewport;
class CTolvekPelkLink;

class CTolvekPelkViewData {
 public:
  static constexpr int kValueCount = 5;

  // Five empty values.
  CTolvekPelkViewData();
  // The values are copied; the key table is the object's own.
  CTolvekPelkViewData(const CTolvekPelkViewData& other);
  CTolvekPelkViewData& operator=(const CTolvekPelkViewData& other);
  bool operator==(const CTolvekPelkViewData& other) const;
  bool operator!=(const CTolvekPelkViewData& other) const { return !(*this == other); }

  // Reads every key for the viewport in order; a key the link gives no value
  // for takes its default.
  void Read(const KV_Viewport& viewport, const CTolvekPelkLink& link);
  // Read through the process's link.
  void Read(const KV_Viewport& viewport);

  // Writes the default of a known key (keys compare without regard to case);
  // an unknown key leaves the value untouched.
  static void GetDefault(const wchar_t* key, CUlMpxVariant& value);

  // The value of a key (without regard to case), or null for an unknown key.
  CUlMpxVariant* Find(const wchar_t* key);
  const CUlMpxVariant* Find(const wchar_t* key) const;
  // The key of the index-th value, in the order they are read.
  static const wchar_t* Key(int index);

  const CUlMpxVariant& DofOn() const { return m_vDofOn; }
  const CUlMpxVariant& UseViewTarget() const { return m_vUseViewTarget; }
  const CUlMpxVariant& FocusDistance() const { return m_vFocusDistance; }
  const CUlMpxVariant& FocusRadius() const { return m_vFocusRadius; }
  const CUlMpxVariant& FStop() const { return m_vFStop; }

 private:
  struct KeyEntry {
    const wchar_t* key;
    CUlMpxVariant* value;
  };
  void RegisterKeys();

  CUlMpxVariant m_vDofOn;
  CUlMpxVariant m_vUseViewTarget;
  CUlMpxVariant m_vFocusDistance;
  CUlMpxVariant m_vFocusRadius;
  CUlMpxVariant m_vFStop;
  std::array<KeyEntry, kValueCount> m_aKeys{};
};
