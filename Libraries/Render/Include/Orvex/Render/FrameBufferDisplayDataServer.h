#pragma once
// The display data server of a frame buffer: a normalised float copy of the
// shown attachment, refreshed after every pass on the calling thread, and its
// conversion to display bytes and floats on the image-operation pool.

#include <cstdint>
#include <vector>

#include <Orvex/Render/IDisplayDataServer.h>

namespace Orvex::Render {

class IFrameBuffer;
class IImgOpWorkDispatch;
class IImgOpWorkUnit;

class FrameBufferDisplayDataServer : public IDisplayDataServer {
 public:
  FrameBufferDisplayDataServer();
  ~FrameBufferDisplayDataServer() override;
  FrameBufferDisplayDataServer(const FrameBufferDisplayDataServer&) = delete;
  FrameBufferDisplayDataServer& operator=(const FrameBufferDisplayDataServer&) = delete;

  // Takes the frame buffer's size, allocates the images, takes a reference
  // to the image-operation pool and makes the work units.
  bool Init(IFrameBuffer* frameBuffer);
  // Follows the frame buffer's size; the images are replaced (zeroed) only
  // when it changed.
  bool AdoptSize();
  void SetShownAttachment(int index) { m_shownAttachment = index; }
  int GetShownAttachment() const { return m_shownAttachment; }

  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  bool GetBytes(IToneMap* toneMap, float gamma, void* destination, ByteFormat format, uint64_t rowAlignment) override;
  bool GetFloats(IToneMap* toneMap, float gamma, float* destination, FloatFormat format) override;
  Color4fSSE* GetFloatBuffer() override { return m_floatImage; }
  bool NormalizeByAlpha() override;
  bool ScaleColors(float factor) override;
  Mutex* GetLock() override { return &m_lock; }

  // The 16-bit linear value to display byte table of the last gamma, and how
  // often it was built.
  const uint8_t* GetGammaTable() const { return m_gammaTable; }
  int GetGammaTableBuilds() const { return m_gammaTableBuilds; }

  // Bytes a pixel of a byte format; 0 for an unknown one.
  static int BytesPerPixel(ByteFormat format);
  // Bytes of one display row of width pixels padded to rowAlignment (0
  // counts as 1).
  static uint64_t RowStride(ByteFormat format, int width, uint64_t rowAlignment);

 private:
  class GammaUnit;
  class ConvertUnit;

  bool AllocateImages();
  void FreeImages();
  void DeleteUnits();
  void BuildGammaTable(float gamma);
  bool Refresh(bool normalize, float factor);
  int CurrentPass();
  Color4fSSE* ToneMapped(IToneMap* toneMap);

  IFrameBuffer* m_frameBuffer = nullptr;
  int m_shownAttachment = 0;
  int m_width = 0;
  int m_height = 0;
  Color4fSSE* m_floatImage = nullptr;
  Color4fSSE* m_scratchImage = nullptr;
  Mutex m_lock;
  IImgOpWorkDispatch* m_pool = nullptr;
  std::vector<IImgOpWorkUnit*> m_gammaUnits;
  std::vector<IImgOpWorkUnit*> m_convertUnits;
  uint8_t m_gammaTable[65536];
  float m_tableGamma = 1.0f;
  int m_gammaTableBuilds = 0;
};

}  // namespace Orvex::Render
