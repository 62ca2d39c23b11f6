#include <Orvex/QVBuffer.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <Orvex/IMgrQuarvel.h>


namespace Orvex {

namespace {

// Binds the buffer to the array target for a scope and restores the binding.
class ArrayBufferBinding {
 public:
  explicit ArrayBufferBinding(_QVbuffer* buffer) : m_saved(qvGetBuffer(QV_ARRAY_BUFFER_BINDING)) {
    qvBindBuffer(QV_ARRAY_BUFFER, buffer);
  }
  ~ArrayBufferBinding() { qvBindBuffer(QV_ARRAY_BUFFER, m_saved); }

 private:
  _QVbuffer* m_saved;
};

// Binds the buffer as pixel-pack buffer and maps it; answers the binding it replaced.
_QVbuffer* MapPixelPack(IQVBuffer* buffer, QVBufferMapping::Access access, void*& map) {
  _QVbuffer* saved = qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING);
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, buffer->GetQVBuffer());
  map = qvMapBuffer(QV_PIXEL_PACK_BUFFER, static_cast<QVenum>(QVBufferMapping::AccessToQVEnum(access)));
  return saved;
}

// The API keeps a thread's first error until it is read. One that an
// earlier call left pending belongs to its owner's error check: a buffer's
// call neither takes it nor fails for it. Made before the buffer's calls,
// this tells their own errors from it.
class OwnErrors {
 public:
  OwnErrors() { qvGetIntegerv(QV_PENDING_ERROR, &m_earlier); }

  // A failed call is answered by the caller's false: its own error is taken,
  // so that the thread's next checked call does not report it as its own.
  bool Fail() const {
    if (m_earlier == 0) qvGetError();
    return false;
  }

  // Gives the bound array buffer a new store of size bytes (from data, or
  // zero); false, with the old store left and its error taken, when the API
  // refuses it. Behind an earlier error the store's own is not recorded, so
  // the count of the buffer's stores tells whether it was made (its size
  // cannot: a store of the old store's size fails and leaves that size).
  bool Store(size_t size, const void* data, IQVBuffer::Usage usage) const {
    QVint64 before = -1;
    if (m_earlier != 0) qvGetLongv(QV_ARRAY_BUFFER_STORES, &before);
    qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(size), data,
                 static_cast<QVenum>(QVBuffer::UsageToQVEnum(usage)));
    if (m_earlier == 0) return qvGetError() == 0;
    QVint64 after = -1;
    qvGetLongv(QV_ARRAY_BUFFER_STORES, &after);
    return before >= 0 && after == before + 1;
  }

 private:
  QVint m_earlier = 0;
};

void UnmapPixelPack(_QVbuffer* saved) {
  qvUnmapBuffer(QV_PIXEL_PACK_BUFFER);
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, saved);
}

}  // namespace

int QVBuffer::UsageToQVEnum(IQVBuffer::Usage usage) {
  static const int kCodes[] = {QV_STATIC_DRAW, QV_DYNAMIC_DRAW, QV_STREAM_DRAW,
                               QV_STATIC_READ, QV_DYNAMIC_READ, QV_STREAM_READ,
                               QV_STATIC_COPY, QV_DYNAMIC_COPY, QV_STREAM_COPY};
  if (usage < 0 || usage >= static_cast<int>(sizeof kCodes / sizeof kCodes[0])) return 0;
  return kCodes[usage];
}

QVBuffer::~QVBuffer() { Shutdown(); }

bool QVBuffer::Init(Usage usage, size_t size) {
  if (m_context == nullptr || size == 0) return false;
  qvGenBuffers(1, &m_buffer);
  // A buffer the API cannot make leaves its error pending: the owner's
  // error check (a mesh's build, a material's apply) reports it.
  if (m_buffer == nullptr) return false;
  bool stored;
  {
    ArrayBufferBinding binding(m_buffer);
    stored = OwnErrors().Store(size, nullptr, usage);
  }
  if (!stored) {
    qvDeleteBuffers(1, &m_buffer);
    m_buffer = nullptr;
    return false;
  }
  m_size = size;
  m_usage = usage;
  return true;
}

bool QVBuffer::Resize(Usage usage, size_t size, bool keep) {
  if (m_context == nullptr || size == 0 || m_buffer == nullptr) return false;
  const OwnErrors errors;
  ArrayBufferBinding binding(m_buffer);
  const size_t kept = keep ? std::min(size, m_size) : 0;
  // Only the kept bytes are set aside and written back: the new store is
  // zero, and its pages past them are made only when something writes
  // them (a sample table grows 64-fold and its first pass fills the start).
  // Every failure leaves the size and the bytes as they were.
  std::unique_ptr<unsigned char[]> saved;
  if (kept != 0) {
    const void* old = qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_ONLY);
    if (old == nullptr) return errors.Fail();
    saved.reset(new (std::nothrow) unsigned char[kept]);
    if (saved) std::memcpy(saved.get(), old, kept);
    qvUnmapBuffer(QV_ARRAY_BUFFER);
    if (!saved) return false;
  }
  // A store no larger than what is kept is made from the saved bytes at once.
  if (kept == size) {
    if (!errors.Store(size, saved.get(), usage)) return false;
    m_size = size;
    m_usage = usage;
    return true;
  }
  if (!errors.Store(size, nullptr, usage)) return false;
  if (kept != 0) {
    void* store = qvMapBuffer(QV_ARRAY_BUFFER, QV_WRITE_ONLY);
    if (store == nullptr) {
      // The buffer grew, so the saved bytes are the whole old store, made
      // again as it was, its usage too. Should that fail as well, the
      // buffer is the new zero store.
      errors.Fail();
      if (!errors.Store(m_size, saved.get(), m_usage)) {
        m_size = size;
        m_usage = usage;
      }
      return false;
    }
    std::memcpy(store, saved.get(), kept);
    qvUnmapBuffer(QV_ARRAY_BUFFER);
  }
  m_size = size;
  m_usage = usage;
  return true;
}

void QVBuffer::Shutdown() {
  if (m_buffer != nullptr) {
    GetMgrQuarvel()->SetActiveContext(m_context);
    qvDeleteBuffers(1, &m_buffer);
    m_buffer = nullptr;
  }
  m_context = nullptr;
}

int QVBufferMapping::AccessToQVEnum(Access access) {
  switch (access) {
    case kAccess_WriteOnly: return QV_WRITE_ONLY;
    case kAccess_ReadWrite: return QV_READ_WRITE;
    default: return QV_READ_ONLY;
  }
}

QVBufferMapping::QVBufferMapping(IQVBuffer* buffer, Access access) {
  m_saved = MapPixelPack(buffer, access, m_map);
}

QVBufferMapping::~QVBufferMapping() { UnmapPixelPack(m_saved); }

QVBufferMappingMultiple::QVBufferMappingMultiple(std::vector<IQVBuffer*> buffers, QVBufferMapping::Access access) {
  m_records.reserve(buffers.size());
  for (IQVBuffer* buffer : buffers) {
    Record record = {nullptr, nullptr};
    record.saved = MapPixelPack(buffer, access, record.map);
    m_records.push_back(record);
  }
}

QVBufferMappingMultiple::~QVBufferMappingMultiple() {
  for (auto record = m_records.rbegin(); record != m_records.rend(); ++record) UnmapPixelPack(record->saved);
  m_records.clear();
}

}  // namespace Orvex
