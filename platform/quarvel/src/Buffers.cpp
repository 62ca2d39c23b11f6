// Buffer objects: targets, stores and mappings.
#include "ObjectTables.h"

#include <cstring>

namespace quarvel {
namespace {

bool IsUsage(QVenum usage) {
  switch (usage) {
    case QV_STREAM_DRAW: case QV_STREAM_READ: case QV_STREAM_COPY:
    case QV_STATIC_DRAW: case QV_STATIC_READ: case QV_STATIC_COPY:
    case QV_DYNAMIC_DRAW: case QV_DYNAMIC_READ: case QV_DYNAMIC_COPY: return true;
    default: return false;
  }
}

// The buffer bound to target, or null with the error recorded.
Buffer* BoundBuffer(const Api& api, QVenum target) {
  uint32_t* binding = api->BufferBinding(target);
  if (binding == nullptr) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  Buffer* buffer = api->FindBuffer(*binding);
  if (buffer == nullptr) api.Fail(QV_INVALID_OPERATION);
  return buffer;
}

QVenum BindingTarget(QVenum pname) {
  switch (pname) {
    case QV_ARRAY_BUFFER_BINDING: return QV_ARRAY_BUFFER;
    case QV_ELEMENT_ARRAY_BUFFER_BINDING: return QV_ELEMENT_ARRAY_BUFFER;
    case QV_PIXEL_PACK_BUFFER_BINDING: return QV_PIXEL_PACK_BUFFER;
    default: return 0;
  }
}

}  // namespace

void Buffer::SetStore(size_t size, const unsigned char* bytes) {
  // Made from the data when there is some: a zeroed store that the data
  // then overwrites would write every byte twice.
  store_ = bytes != nullptr ? std::make_shared<BufferStore>(bytes, size) : std::make_shared<BufferStore>(size);
}

unsigned char* Buffer::WritableBytes() {
  // Only this thread hands out new holders, so a count of one stays one.
  if (store_.use_count() > 1) store_ = std::make_shared<BufferStore>(*store_);
  return store_->data();
}

std::shared_ptr<const BufferStore> Buffer::FrameCopy() {
  if (mapped && access != QV_READ_ONLY) return std::make_shared<const BufferStore>(*store_);
  return store_;
}

}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvGenBuffers(QVsizei n, _QVbuffer** buffers) {
  Api api;
  if (api) GenObjects(api, n, buffers, api->buffers, &TestSettings::failNextBuffer);
}

void qvDeleteBuffers(QVsizei n, _QVbuffer* const* buffers) {
  Api api;
  if (!api) return;
  DeleteObjects(api, n, buffers, api->buffers, [&](uint32_t id) {
    for (QVenum target : {QV_ARRAY_BUFFER, QV_ELEMENT_ARRAY_BUFFER, QV_PIXEL_PACK_BUFFER}) {
      uint32_t* binding = api->BufferBinding(target);
      if (*binding == id) *binding = 0;
    }
  });
}

void qvBindBuffer(QVenum target, _QVbuffer* buffer) {
  Api api;
  if (!api) return;
  uint32_t* binding = api->BufferBinding(target);
  if (binding == nullptr) return api.Fail(QV_INVALID_ENUM);
  const uint32_t id = FromHandle(buffer);
  if (id != 0 && api->FindBuffer(id) == nullptr) return api.Fail(QV_INVALID_OPERATION);
  *binding = id;
}

_QVbuffer* qvGetBuffer(QVenum pname) {
  Api api;
  if (!api) return nullptr;
  const QVenum target = BindingTarget(pname);
  if (target == 0) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  return ToHandle<_QVbuffer>(*api->BufferBinding(target));
}

void qvBufferData(QVenum target, QVsizeiptr size, const void* data, QVenum usage) {
  Api api;
  if (!api) return;
  Buffer* buffer = BoundBuffer(api, target);
  if (buffer == nullptr) return;
  if (!IsUsage(usage)) return api.Fail(QV_INVALID_ENUM);
  if (size < 0) return api.Fail(QV_INVALID_VALUE);
  if (static_cast<size_t>(size) > kMaxStoreBytes || TakeFlag(&TestSettings::failNextStore))
    return api.Fail(QV_OUT_OF_MEMORY);
  Guarded([&] {
    // A new store replaces the old one, and with it any mapping; a frame
    // that holds the old one keeps it.
    buffer->SetStore(static_cast<size_t>(size), static_cast<const unsigned char*>(data));
    ++buffer->version;
    ++buffer->stores;
    buffer->usage = usage;
    buffer->mapped = false;
    buffer->access = 0;
  });
}

void* qvMapBuffer(QVenum target, QVenum access) {
  Api api;
  if (!api) return nullptr;
  Buffer* buffer = BoundBuffer(api, target);
  if (buffer == nullptr) return nullptr;
  if (access != QV_READ_ONLY && access != QV_WRITE_ONLY && access != QV_READ_WRITE) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  if (buffer->mapped || buffer->Bytes().empty()) {
    api.Fail(QV_INVALID_OPERATION);
    return nullptr;
  }
  if (access != QV_READ_ONLY && TakeFlag(&TestSettings::failNextWriteMap)) {
    api.Fail(QV_OUT_OF_MEMORY);
    return nullptr;
  }
  unsigned char* bytes = nullptr;
  Guarded([&] {
    bytes = access != QV_READ_ONLY ? buffer->WritableBytes() : const_cast<unsigned char*>(buffer->Bytes().data());
  });
  if (bytes == nullptr) return nullptr;
  buffer->mapped = true;
  buffer->access = access;
  if (access != QV_READ_ONLY) ++buffer->version;
  return bytes;
}

QVboolean qvUnmapBuffer(QVenum target) {
  Api api;
  if (!api) return QV_FALSE;
  Buffer* buffer = BoundBuffer(api, target);
  if (buffer == nullptr) return QV_FALSE;
  if (!buffer->mapped) {
    api.Fail(QV_INVALID_OPERATION);
    return QV_FALSE;
  }
  if (buffer->access != QV_READ_ONLY) ++buffer->version;  // written through the mapping
  buffer->mapped = false;
  buffer->access = 0;
  return QV_TRUE;
}

}  // extern "C"
