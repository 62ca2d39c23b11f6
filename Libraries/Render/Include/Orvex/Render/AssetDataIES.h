#pragma once
// A goniophotometric table read from a photometric light file: luminous
// intensity over a grid of vertical and horizontal angles (radians).
#include <cstdint>
#include <vector>

#include <Orvex/IAsset.h>

namespace Orvex::Render {

class IAssetDataIES : public IAssetData {
 public:
  // Horizontal symmetry classes.
  enum SymmetryHorz : uint32_t {
    kNoSymmetry = 0,   // full circle (type C) or type B not covering 0 to 90
    kConstant = 1,     // one horizontal angle: rotationally symmetric
    kQuad = 2,         // 0 to 90
    kHalf = 3,         // 0 to 180
    kHalfQuarter = 4,  // 90 to 270
    kTypeBQuad = 5,    // type B, 0 to 90
  };
  enum PhotometricType { kTypeC = 1, kTypeB = 2, kTypeA = 3 };

  size_t GetSize() override { return 0; }
  const char* GetData() override { return nullptr; }
  void Release() override { delete this; }

  virtual int GetPhotometricType() const = 0;
  virtual uint32_t GetSymmetryHorz() const = 0;
  virtual float GetPeakIntensity() const = 0;
  virtual float GetTotalLumens() const = 0;
  virtual int GetNumAnglesVert() const = 0;
  virtual int GetNumAnglesHorz() const = 0;
  virtual const float* GetAnglesVert() const = 0;
  virtual const float* GetAnglesHorz() const = 0;
  // Nv × Nh values; those of horizontal angle h start at h × Nv.
  virtual const float* GetIntensities() const = 0;
};

// The table as the translator fills it.
class AssetDataIES : public IAssetDataIES {
 public:
  enum FileFormat { kLM63_1986 = 0, kLM63_1991 = 1, kLM63_1995 = 2, kLM63_2002 = 3 };
  enum TiltType { kTiltUnknown = -1, kTiltNone = 0, kTiltIncluded = 1, kTiltFromFile = 2 };

  int GetPhotometricType() const override { return photometricType; }
  uint32_t GetSymmetryHorz() const override { return symmetryHorz; }
  float GetPeakIntensity() const override { return peakIntensity; }
  float GetTotalLumens() const override { return totalLumens; }
  int GetNumAnglesVert() const override { return numAnglesVert; }
  int GetNumAnglesHorz() const override { return numAnglesHorz; }
  const float* GetAnglesVert() const override { return anglesVert.empty() ? nullptr : anglesVert.data(); }
  const float* GetAnglesHorz() const override { return anglesHorz.empty() ? nullptr : anglesHorz.data(); }
  const float* GetIntensities() const override { return intensities.empty() ? nullptr : intensities.data(); }

  int fileFormat = kLM63_1986;
  int tiltType = kTiltUnknown;
  int lampToLuminaireGeometry = 0;
  int numTiltPairs = 0;
  int numLamps = 0;
  float lumensPerLamp = 0.0f;
  float candelaMultiplier = 0.0f;
  int numAnglesVert = 0;
  int numAnglesHorz = 0;
  int photometricType = 0;
  int unitsType = 0;
  float width = 0.0f;
  float length = 0.0f;
  float height = 0.0f;
  float ballastFactor = 0.0f;
  float inputWatts = 0.0f;
  std::vector<float> anglesVert;
  std::vector<float> anglesHorz;
  std::vector<float> intensities;
  uint32_t symmetryHorz = kNoSymmetry;
  float peakIntensity = 0.0f;
  float totalLumens = 0.0f;
};

}  // namespace Orvex::Render
