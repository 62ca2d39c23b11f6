#pragma once
// The one implementation of IQVFrameBuffer.

#include <cstddef>
#include <vector>

#include <Orvex/IQVFrameBuffer.h>

namespace Orvex {

class QVFrameBufferAttachment;

class QVFrameBuffer : public IQVFrameBuffer {
 public:
  explicit QVFrameBuffer(IQuarvelContext* context) : m_context(context) {}
  QVFrameBuffer(const QVFrameBuffer&) = delete;
  QVFrameBuffer& operator=(const QVFrameBuffer&) = delete;
  ~QVFrameBuffer() override;

  bool Init(int width, int height) override;
  void Shutdown() override;
  bool Resize(int width, int height) override;
  bool SetFilter(IQVFrameBufferFilter* filter) override;
  void Clear() override;
  void ClearAttachment(int index) override;
  bool Bind() override;
  IQVFrameBufferAttachment* CreateAttachment(int index, IQVFrameBufferAttachment::eFormat format,
                                             IQVFrameBufferAttachment::eDataType dataType, bool filterEnabled,
                                             IQVFrameBufferAttachment::eBlendMode blendMode,
                                             const Color4f& clearColour) override;
  bool DestroyAttachment(IQVFrameBufferAttachment* attachment) override;

  // The filter table handed to the API: n x n weights, row after row.
  size_t GetFilterTableSize() const { return m_filterSize; }
  const std::vector<float>& GetFilterTable() const { return m_filterTable; }
  float GetFilterRadius() const { return m_filterRadius; }

 private:
  bool _SetAttachment(int index, QVFrameBufferAttachment* attachment);
  bool _UnsetAttachment(int index);
  bool _UpdateFilterTable(IQVFrameBufferFilter* filter);
  bool _UpdateFilter();
  // Attaches every attachment again and releases its lock once.
  void ReattachAll();
  // Clears the attachments whose index passes the test, on this frame buffer.
  template <class Test>
  void ClearWhere(Test test);

  IQuarvelContext* m_context;
  QVframebuffer m_handle = 0;
  int m_width = 0;
  int m_height = 0;
  std::vector<QVFrameBufferAttachment*> m_attachments;
  float m_filterRadius = 1.0f;
  size_t m_filterSize = 0;
  std::vector<float> m_filterTable;
};

}  // namespace Orvex
