#pragma once
// The one implementation of IQVBuffer, and scoped mappings of buffers into
// host memory through the pixel-pack binding.

#include <vector>

#include <Orvex/IQVBuffer.h>

namespace Orvex {

class IQuarvelContext;

class QVBuffer final : public IQVBuffer {
 public:
  explicit QVBuffer(IQuarvelContext* context) : m_context(context) {}
  QVBuffer(const QVBuffer&) = delete;
  QVBuffer& operator=(const QVBuffer&) = delete;
  ~QVBuffer();

  static int UsageToQVEnum(IQVBuffer::Usage usage);

  bool Init(Usage usage, size_t size) override;
  void Shutdown() override;
  // keep: the first min(old, new) bytes survive; otherwise nothing does. The
  // rest is zero. False when the API refuses: the size, the bytes and the
  // usage stay as they were (but for a store whose restore failed too: the
  // new size, zero).
  bool Resize(Usage usage, size_t size, bool keep) override;
  size_t GetSize() override { return m_size; }
  _QVbuffer* const& GetQVBuffer() const override { return m_buffer; }
  _QVbuffer*& GetQVBuffer() override { return m_buffer; }

 private:
  IQuarvelContext* m_context;
  _QVbuffer* m_buffer = nullptr;
  size_t m_size = 0;
  Usage m_usage = kUsage_StaticDraw;  // the store's, for a restore
};

// Maps one buffer for the mapping's lifetime. Mappings nest: one made while
// another exists must end before it.
class QVBufferMapping {
 public:
  // Any value outside the table maps read only.
  enum Access : int { kAccess_ReadOnly = 0, kAccess_WriteOnly = 1, kAccess_ReadWrite = 2 };
  static int AccessToQVEnum(Access access);

  QVBufferMapping(IQVBuffer* buffer, Access access);
  ~QVBufferMapping();
  QVBufferMapping(const QVBufferMapping&) = delete;
  QVBufferMapping& operator=(const QVBufferMapping&) = delete;

  // Null when the mapping failed.
  void* GetMap() { return m_map; }
  const void* GetMap() const { return m_map; }

 private:
  _QVbuffer* m_saved = nullptr;
  void* m_map = nullptr;
};

// Maps several buffers at once, in the order given, and unmaps them in the
// reverse order.
class QVBufferMappingMultiple {
 public:
  QVBufferMappingMultiple(std::vector<IQVBuffer*> buffers, QVBufferMapping::Access access);
  ~QVBufferMappingMultiple();
  QVBufferMappingMultiple(const QVBufferMappingMultiple&) = delete;
  QVBufferMappingMultiple& operator=(const QVBufferMappingMultiple&) = delete;

  // The i-th buffer's pointer (i below the number of buffers); null when its
  // mapping failed.
  void* GetMap(int i) { return m_records[static_cast<size_t>(i)].map; }
  const void* GetMap(int i) const { return m_records[static_cast<size_t>(i)].map; }

 private:
  struct Record {
    _QVbuffer* saved;
    void* map;
  };
  std::vector<Record> m_records;
};

}  // namespace Orvex
