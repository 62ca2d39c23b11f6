#pragma once
// The bitmap that the render thread writes every pass into and the display
// pipeline copies into the view, with the viewport the frame was rendered
// for and whether it is its frame's last pass. One lock guards them; the
// pipeline's published viewport (the one the render thread renders next) is
// kept under the same lock, so the render thread never reads a viewport that
// the UI thread is changing, and the UI thread sees at once whether the
// frame held is a last pass of another viewport than the one it published.

#include <ui/AfxSync.h>
#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneDib.h>

class CTolvekOnlineRendererFrameBuffer {
 public:
  CTolvekOnlineRendererFrameBuffer() = default;
  virtual ~CTolvekOnlineRendererFrameBuffer() = default;
  CTolvekOnlineRendererFrameBuffer(const CTolvekOnlineRendererFrameBuffer&) = delete;
  CTolvekOnlineRendererFrameBuffer& operator=(const CTolvekOnlineRendererFrameBuffer&) = delete;

  // Enters the lock, records the viewport, re-creates the 32-bit bitmap when
  // the size differs and answers its pixels, staying locked. Null (and
  // unlocked) when the bitmap has no pixels.
  void* LockForWrite(const KV_Viewport& viewport, int width, int height);
  // Enters the lock; the bitmap (staying locked) when forced or when the
  // viewport matches the frame's, otherwise null (and unlocked).
  CUlvaneUiDib* LockForRead(const KV_Viewport& viewport, bool force);
  void Unlock();
  // Called while locked for write, after the pixels: whether they are their
  // frame's last pass (no pass of that frame follows).
  void SetWrittenLast(bool last) { m_last = last; }
  // The render engine's frames hold the picture's top row first, the host's
  // bitmap stores its bottom row first. Called while locked for write, after
  // the frame's rows were written in the engine's order, this reverses the
  // bitmap's rows so that the picture stands upright in the view.
  void TurnWrittenRowsUpright();

  // The viewport the next frame or pass renders, stored and read whole.
  void PublishViewport(const KV_Viewport& viewport);
  void CopyPublishedViewport(KV_Viewport& out);
  // A frame begins: copies the published viewport, and the frame held no
  // longer counts as a last pass, since the new frame's passes render what
  // is published.
  void BeginFrame(KV_Viewport& published);
  // Whether the frame held is its frame's last pass and of another viewport
  // than the published one (published after that pass began): no pass of
  // that frame will render it. Answering true forgets that the frame is a
  // last pass, so that one new frame is started for it, not one per call.
  bool TakeLastOfAnotherViewport();

 private:
  KV_Viewport m_viewport;
  CCriticalSection m_lock;
  CUlvaneUiDib m_bitmap;
  KV_Viewport m_published;
  bool m_last = false;
};
