#pragma once
// An API frame buffer with colour attachments whose storage is host memory,
// and the pixel-reconstruction filter it hands the API. Frame buffers are
// created and deleted through the context, attachments through their frame
// buffer.

#include <cstdint>

#include <quarvel/quarvel.h>

namespace Orvex {

class IQuarvelContext;
struct Color4f;

class IQVFrameBufferFilter {
 public:
  virtual float GetRadius() = 0;
  // The filter's weight at distance r from the pixel centre.
  virtual float GetValueAtRadius(float r) = 0;
  virtual ~IQVFrameBufferFilter() {}
};

class IQVFrameBufferAttachment {
 public:
  enum eFormat : int { kFormat_Luminance = 0, kFormat_None = 1, kFormat_RGB = 2, kFormat_RGBA = 3 };
  enum eDataType : int {
    kDataType_UnsignedByte = 0,
    kDataType_UnsignedShort = 1,
    kDataType_UnsignedInt = 2,
    kDataType_Short = 3,
    kDataType_Int = 4,
    kDataType_None = 5,
    kDataType_Float = 6,
  };
  // How the API combines a pass with the attachment; mode 1 also sums
  // 1 - value over the passes into a host accumulation buffer.
  enum eBlendMode : int { kBlendMode_0 = 0, kBlendMode_1 = 1, kBlendMode_2 = 2, kBlendMode_3 = 3 };

  virtual IQuarvelContext* GetQuarvelContext() = 0;
  virtual int GetIndex() = 0;
  // True when the attachment's lock was taken within the time; UINT32_MAX
  // waits without limit. The lock is recursive for its owner.
  virtual bool Lock(uint32_t milliseconds) = 0;
  // Releases the lock; does nothing for a thread that does not hold it.
  virtual void UnLock() = 0;
  virtual _QVtexture*& GetQVTexture() = 0;
  // The accumulation buffer when there is one, otherwise the client buffer:
  // width x height float RGBA pixels, row 0 first.
  virtual unsigned char* GetClientBuffer() = 0;
  virtual eFormat Format() = 0;
  virtual eDataType DataType() = 0;
  virtual bool FilterEnabled() const = 0;
  virtual eBlendMode BlendMode() = 0;
  virtual const Color4f& ClearColor() const = 0;
  virtual bool NotifyPassCompleted() = 0;
  virtual ~IQVFrameBufferAttachment() {}
};

class IQVFrameBuffer {
 public:
  virtual bool Init(int width, int height) = 0;
  virtual void Shutdown() = 0;
  virtual bool Resize(int width, int height) = 0;
  // Null removes the filter; a radius below 0.5 is refused.
  virtual bool SetFilter(IQVFrameBufferFilter* filter) = 0;
  virtual void Clear() = 0;
  virtual void ClearAttachment(int index) = 0;
  virtual bool Bind() = 0;
  virtual IQVFrameBufferAttachment* CreateAttachment(int index, IQVFrameBufferAttachment::eFormat format,
                                                     IQVFrameBufferAttachment::eDataType dataType,
                                                     bool filterEnabled,
                                                     IQVFrameBufferAttachment::eBlendMode blendMode,
                                                     const Color4f& clearColour) = 0;
  virtual bool DestroyAttachment(IQVFrameBufferAttachment* attachment) = 0;
  virtual ~IQVFrameBuffer() {}
};

}  // namespace Orvex
