#pragma once
// Maps a black point and a white point to 0 and 1 and multiplies by an
// exposure, in all four channels, with the per-pixel work spread over the
// image-operation pool. In sub-sampled passes only block corners are mapped.

#include <atomic>
#include <vector>

#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

class IImgOpWorkDispatch;
class IImgOpWorkUnit;

class ToneMapExposure : public IToneMap {
 public:
  ToneMapExposure() = default;
  ~ToneMapExposure() override;
  ToneMapExposure(const ToneMapExposure&) = delete;
  ToneMapExposure& operator=(const ToneMapExposure&) = delete;

  void SetWhitePoint(float value) { m_whitePoint = value; }
  float GetWhitePoint() const { return m_whitePoint; }
  void SetBlackPoint(float value) { m_blackPoint = value; }
  float GetBlackPoint() const { return m_blackPoint; }
  void SetExposure(float value) { m_exposure = value; }
  float GetExposure() const { return m_exposure; }

  // Takes a reference to the image-operation pool (once) and makes one work
  // unit per pool thread for the new size.
  void InitSession(int width, int height) override;
  void InitPass(int pass) override { m_pass = pass; }
  // Releases the pool and the work units.
  void Shutdown() override;
  // Nothing happens before the first InitSession.
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  void DeleteUnits();

  int m_width = 0;
  int m_height = 0;
  int m_pass = 0;
  std::atomic<float> m_whitePoint{1.0f};
  std::atomic<float> m_blackPoint{0.0f};
  std::atomic<float> m_exposure{1.0f};
  IImgOpWorkDispatch* m_pool = nullptr;
  // One ExposureWorkUnit per pool thread.
  std::vector<IImgOpWorkUnit*> m_units;
};

}  // namespace Orvex::Render
