// The exposure tone map and its work unit on the image-operation pool.

#include <Orvex/Render/ToneMapExposure.h>

#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Render/ImgOpWorkDispatch.h>

namespace Orvex::Render {

// One band of rows of one exposure mapping; its fields are copied from the
// tone map when MapColors starts.
class ExposureWorkUnit : public IImgOpWorkUnit {
 public:
  ExposureWorkUnit(ToneMapExposure* owner, int width, int height)
      : m_owner(owner), m_width(width), m_height(height) {}

  // The band's inputs are plain copies, so Execute reads nothing from the tone map; Set has to run
  // on a unit before it is dispatched.
  void Set(Color4fSSE* source, Color4fSSE* destination, int pass, float exposure, float blackPoint,
           float whitePoint) {
    m_source = source;
    m_destination = destination;
    m_pass = pass;
    m_exposure = exposure;
    m_blackPoint = blackPoint;
    m_whitePoint = whitePoint;
  }

  // Maps the first pixel of every block in this unit's band.
  void Execute(int first, int step) override {
    if (m_source == nullptr || m_destination == nullptr) return;
    const int block = PassBlockSize(m_pass);
    int start = 0, end = 0;
    ComputeImageBand(m_height, first, step, m_pass, start, end);
    const float range = m_whitePoint - m_blackPoint;
    // A white point at or below the black point gives scale 0 instead of a division by zero or a
    // negative scale. With exposure 2, black 0.25 and white 0.75 the range is 0.5 and the scale 4,
    // so a channel of 0.5 becomes (0.5 - 0.25) * 4 = 1.
    const float scale = range > 0.0f ? m_exposure / range : 0.0f;
    // The last component is 0 so that the black point is not subtracted from alpha.
    const Color4fSSE offset(m_blackPoint, m_blackPoint, m_blackPoint, 0.0f);
    for (int y = start; y < end; y += block) {
      // Both factors are widened before the product, since y * width can pass the int range in a
      // very large image.
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(m_width);
      for (int x = 0; x < m_width; x += block) {
        Color4fSSE c = m_source[row + x];
        c -= offset;
        c *= scale;
        m_destination[row + x] = c;
      }
    }
  }

 private:
  [[maybe_unused]] ToneMapExposure* m_owner;
  Color4fSSE* m_source = nullptr;
  Color4fSSE* m_destination = nullptr;
  int m_width;
  int m_height;
  int m_pass = 0;
  float m_exposure = 1.0f;
  float m_blackPoint = 0.0f;
  float m_whitePoint = 1.0f;
};

ToneMapExposure::~ToneMapExposure() { Shutdown(); }

void ToneMapExposure::DeleteUnits() {
  for (IImgOpWorkUnit* unit : m_units) delete unit;
  m_units.clear();
}

void ToneMapExposure::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
  // The pool is acquired once and kept across sessions, so the single release in Shutdown matches
  // it.
  if (m_pool == nullptr) m_pool = AcquireImgOpWorkDispatch();
  ORVEX_ASSERT_AT(m_pool != nullptr, "_pImgOpWorkDispatcher", __FILE__, __LINE__, nullptr);
  // Units hold the size they were built with, so each session builds new ones.
  DeleteUnits();
  if (m_pool == nullptr) return;
  const int count = m_pool->GetNumThreads();
  for (int i = 0; i < count; ++i) {
    ExposureWorkUnit* unit = new (std::nothrow) ExposureWorkUnit(this, width, height);
    if (unit == nullptr) {
      // One failed allocation drops the units already built, and MapColors then returns without
      // writing the output.
      DeleteUnits();
      return;
    }
    m_units.push_back(unit);
  }
}

void ToneMapExposure::MapColors(Color4fSSE* in, Color4fSSE* out) {
  if (m_units.empty() || m_pool == nullptr) return;
  const float exposure = m_exposure, black = m_blackPoint, white = m_whitePoint;
  for (IImgOpWorkUnit* unit : m_units)
    static_cast<ExposureWorkUnit*>(unit)->Set(in, out, m_pass, exposure, black, white);
  m_pool->Dispatch(m_units.data(), static_cast<int>(m_units.size()));
}

void ToneMapExposure::Shutdown() {
  // Clearing m_pool keeps a repeated call, such as the destructor's, from releasing the pool
  // twice.
  if (m_pool != nullptr) {
    ReleaseImgOpWorkDispatch();
    m_pool = nullptr;
  }
  DeleteUnits();
}

}  // namespace Orvex::Render
