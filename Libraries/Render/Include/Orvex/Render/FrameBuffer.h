#pragma once
// The frame buffer of a render session over a ray-tracing API frame buffer.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IFrameBuffer.h>

namespace Orvex::Render {

class FrameBufferDisplayDataServer;

class FrameBuffer : public IFrameBuffer {
 public:
  FrameBuffer();
  ~FrameBuffer() override;
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  void DeleteThis() override { delete this; }
  bool Init(IMgrConsole* console, IQuarvelContext* context, int width, int height) override;
  void Shutdown() override;
  bool Resize(int width, int height) override;
  bool SetFilter(IQVFrameBufferFilter* filter) override;
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  void Clear() override;
  void ClearAttachment(int index) override;
  void SetPassInfo(int pass, int maxPasses) override;
  void GetPassInfo(int& pass, int& maxPasses) override;
  bool CopyAttachmentNormalized(const std::string& name, Color4fSSE* destination, IToneMap* toneMap) override;
  bool CopyAttachmentNormalized(int index, Color4fSSE* destination, IToneMap* toneMap) override;
  IDisplayDataServer* GetDisplayDataServer() override;
  IQVFrameBuffer* GetQVFrameBuffer() override { return m_frameBuffer; }
  bool AddAttachment(const std::string& name, IQVFrameBufferAttachment::eFormat format,
                     IQVFrameBufferAttachment::eDataType dataType, bool filterEnabled,
                     IQVFrameBufferAttachment::eBlendMode blendMode, const Color4f& clearColor) override;
  bool RemoveAttachment(int index) override;
  int GetNumAttachments() override { return static_cast<int>(m_attachments.size()); }
  IQVFrameBufferAttachment* GetAttachment(int index) override;
  int GetAttachmentIndex(const std::string& name) override;
  const std::string& GetAttachmentName(int index) override;
  int GetAttachmentFormat(int index) override;
  int GetAttachmentDataType(int index) override;
  int SetDisplayAttachment(const std::string& name) override;
  void SetDisplayAttachment(int index) override;
  void NotifyPassCompleted() override;

 private:
  // Destroys the API frame buffer and its attachments and forgets their
  // names; the caller holds the attachment lock.
  void DestroyApiFrameBuffer();
  bool IsIndex(int index) const { return index >= 0 && index < static_cast<int>(m_attachments.size()); }

  IMgrConsole* m_console = nullptr;
  IQuarvelContext* m_context = nullptr;
  IQVFrameBuffer* m_frameBuffer = nullptr;
  std::vector<IQVFrameBufferAttachment*> m_attachments;
  std::vector<std::string> m_names;
  std::map<std::string, int> m_nameTable;
  Mutex m_attachmentLock;
  std::mutex m_passLock;
  FrameBufferDisplayDataServer* m_server = nullptr;
  int m_width = 0;
  int m_height = 0;
  // Pixels of the API attachments as of the last successful Init or Resize;
  // a failed resize keeps the new size above but not the memory for it.
  size_t m_clientPixels = 0;
  int m_maxPasses = 0;
  int m_pass = 0;
};

}  // namespace Orvex::Render
