#include "Shell/TolvekOnlineRendererFrameBuffer.h"

#include <algorithm>
#include <cstdint>

#include <Orvex/Render/ImgOpWorkDispatch.h>

#include "Base/TolvekViewCompare.h"

void* CTolvekOnlineRendererFrameBuffer::LockForWrite(const KV_Viewport& viewport, int width, int height) {
  m_lock.Lock();
  m_viewport = viewport;
  if (m_bitmap.Width() != width || m_bitmap.Height() != height) m_bitmap.CreateDib(width, height, 32, true, nullptr);
  void* bits = m_bitmap.FindDIBBits();
  if (!bits) m_lock.Unlock();
  return bits;
}

CUlvaneUiDib* CTolvekOnlineRendererFrameBuffer::LockForRead(const KV_Viewport& viewport, bool force) {
  m_lock.Lock();
  if (force || TolvekSameViewport(viewport, m_viewport)) return &m_bitmap;
  m_lock.Unlock();
  return nullptr;
}

void CTolvekOnlineRendererFrameBuffer::Unlock() { m_lock.Unlock(); }

void CTolvekOnlineRendererFrameBuffer::TurnWrittenRowsUpright() {
  auto* bits = static_cast<uint8_t*>(m_bitmap.FindDIBBits());
  const int stride = m_bitmap.Stride();
  const int height = m_bitmap.Height();
  if (!bits || stride <= 0 || height < 2) return;
  // Row pairs (top, bottom) in bands on the image-operation pool: a pass's
  // render thread waits for this before its next pass, so it does not swap
  // the whole picture alone. (The display's data server holds the pool
  // while a view renders, so this reference takes no threads up.)
  Orvex::Render::IImgOpWorkDispatch* pool = Orvex::Render::AcquireImgOpWorkDispatch();
  Orvex::Render::DispatchBands(pool, height / 2, [&](int begin, int end) {
    for (int top = begin; top < end; ++top) {
      const int bottom = height - 1 - top;
      std::swap_ranges(bits + size_t(top) * stride, bits + size_t(top + 1) * stride, bits + size_t(bottom) * stride);
    }
  });
  if (pool != nullptr) Orvex::Render::ReleaseImgOpWorkDispatch();
}

void CTolvekOnlineRendererFrameBuffer::PublishViewport(const KV_Viewport& viewport) {
  CSingleLock lock(&m_lock, TRUE);
  m_published = viewport;
}

void CTolvekOnlineRendererFrameBuffer::CopyPublishedViewport(KV_Viewport& out) {
  CSingleLock lock(&m_lock, TRUE);
  out = m_published;
}

void CTolvekOnlineRendererFrameBuffer::BeginFrame(KV_Viewport& published) {
  CSingleLock lock(&m_lock, TRUE);
  published = m_published;
  m_last = false;
}

bool CTolvekOnlineRendererFrameBuffer::TakeLastOfAnotherViewport() {
  CSingleLock lock(&m_lock, TRUE);
  if (!m_last || TolvekSameViewport(m_published, m_viewport)) return false;
  m_last = false;
  return true;
}
