#pragma once
// The render target of one render session: a ray-tracing frame buffer with an
// ordered list of named colour attachments. Attachment 0 is always the main
// float RGBA image "o_color", into which every pass accumulates its samples.

#include <string>

#include <Orvex/Color.h>
#include <Orvex/IQVFrameBuffer.h>

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
}  // namespace Orvex

namespace Orvex::Render {

class IDisplayDataServer;
class IToneMap;

class IFrameBuffer {
 public:
  virtual ~IFrameBuffer() {}
  virtual void DeleteThis() = 0;
  virtual bool Init(IMgrConsole* console, IQuarvelContext* context, int width, int height) = 0;
  virtual void Shutdown() = 0;
  virtual bool Resize(int width, int height) = 0;
  virtual bool SetFilter(IQVFrameBufferFilter* filter) = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual void Clear() = 0;
  virtual void ClearAttachment(int index) = 0;
  // The pass just rendered (negative: sub-sampled) out of the maximum.
  virtual void SetPassInfo(int pass, int maxPasses) = 0;
  virtual void GetPassInfo(int& pass, int& maxPasses) = 0;
  // Copies the attachment divided by its alpha (an alpha of 0 counts as 1),
  // then applies the tone map in place when one is given. destination holds
  // width x height pixels.
  virtual bool CopyAttachmentNormalized(const std::string& name, Color4fSSE* destination, IToneMap* toneMap) = 0;
  virtual bool CopyAttachmentNormalized(int index, Color4fSSE* destination, IToneMap* toneMap) = 0;
  virtual IDisplayDataServer* GetDisplayDataServer() = 0;
  virtual IQVFrameBuffer* GetQVFrameBuffer() = 0;
  virtual bool AddAttachment(const std::string& name, IQVFrameBufferAttachment::eFormat format,
                             IQVFrameBufferAttachment::eDataType dataType, bool filterEnabled,
                             IQVFrameBufferAttachment::eBlendMode blendMode, const Color4f& clearColor) = 0;
  virtual bool RemoveAttachment(int index) = 0;
  virtual int GetNumAttachments() = 0;
  virtual IQVFrameBufferAttachment* GetAttachment(int index) = 0;
  virtual int GetAttachmentIndex(const std::string& name) = 0;
  virtual const std::string& GetAttachmentName(int index) = 0;
  virtual int GetAttachmentFormat(int index) = 0;
  virtual int GetAttachmentDataType(int index) = 0;
  virtual int SetDisplayAttachment(const std::string& name) = 0;
  virtual void SetDisplayAttachment(int index) = 0;
  virtual void NotifyPassCompleted() = 0;
};

// A new, empty frame buffer (null when it cannot be allocated); destroy it
// with DeleteThis.
IFrameBuffer* CreateFrameBuffer();

}  // namespace Orvex::Render
