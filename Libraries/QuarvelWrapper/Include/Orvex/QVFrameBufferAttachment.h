#pragma once
// The one implementation of IQVFrameBufferAttachment: a float RGBA texture
// whose storage is host memory (the client buffer), with an accumulation
// buffer in blend mode 1 and a lock for callers that share the buffers
// between threads.

#include <cstddef>

#include <Orvex/Color.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/MutexWaitable.h>

namespace Orvex {

class QVFrameBufferAttachment : public IQVFrameBufferAttachment {
 public:
  // Attachment points 0 to kMaxIndex: the per-attachment clear bit
  // 0x8000 << index must fit in 32 bits.
  static constexpr int kMaxIndex = 16;

  explicit QVFrameBufferAttachment(IQuarvelContext* context) : m_context(context) {}
  QVFrameBufferAttachment(const QVFrameBufferAttachment&) = delete;
  QVFrameBufferAttachment& operator=(const QVFrameBufferAttachment&) = delete;
  ~QVFrameBufferAttachment() override;

  // Only float RGBA attachments can be made.
  bool Init(int width, int height, int index, eFormat format, eDataType dataType, bool filterEnabled,
            eBlendMode blendMode, const Color4f& clearColour);
  // Clears the attachment's point on the bound frame buffer to the clear
  // colour; the next pass restarts the accumulation.
  void Clear();
  void Shutdown();
  // Same size: nothing changes. Otherwise new, unfilled buffers.
  bool Resize(int width, int height);

  IQuarvelContext* GetQuarvelContext() override { return m_context; }
  int GetIndex() override { return m_index; }
  bool Lock(uint32_t milliseconds) override;
  void UnLock() override;
  _QVtexture*& GetQVTexture() override { return m_texture; }
  unsigned char* GetClientBuffer() override;
  eFormat Format() override { return m_format; }
  eDataType DataType() override { return m_dataType; }
  bool FilterEnabled() const override { return m_filterEnabled; }
  eBlendMode BlendMode() override { return m_blendMode; }
  const Color4f& ClearColor() const override { return m_clearColour; }
  bool NotifyPassCompleted() override;

 private:
  // Allocates the client buffer, and the accumulation buffer in blend mode 1.
  bool AllocateBuffers(int width, int height, eFormat format, eDataType dataType, eBlendMode blendMode);
  void FreeBuffers();
  // Specifies the texture with the client buffer as its storage.
  void SpecifyTexture(int width, int height);

  IQuarvelContext* m_context;
  MutexWaitable m_lock;
  _QVtexture* m_texture = nullptr;
  float* m_clientBuffer = nullptr;
  float* m_accumulation = nullptr;
  bool m_restart = true;
  int m_width = 0;
  int m_height = 0;
  int m_index = 0;
  eFormat m_format = static_cast<eFormat>(-1);
  eDataType m_dataType = static_cast<eDataType>(-1);
  bool m_filterEnabled = false;
  eBlendMode m_blendMode = static_cast<eBlendMode>(-1);
  Color4f m_clearColour = Color4f(0.0f, 0.0f, 0.0f, 0.0f);
};

}  // namespace Orvex
