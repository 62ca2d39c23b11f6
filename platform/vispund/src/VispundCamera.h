#pragma once
// The camera side of the tracker: the logo, the current camera frame and its
// locks. Thread-safe; frames are shared so that a texture evaluating one
// keeps it alive after a newer frame has been made.

#include <cstdint>
#include <memory>
#include <string>

class CUlvaneUiDib;
class CUlvaneDoc;

namespace vispund {
struct CameraFrame {
  uint32_t number = 0;
  std::shared_ptr<CUlvaneUiDib> dib;
};

// The module's logo (made on first use, kept until ReleaseAll).
CUlvaneUiDib* Logo();

// Locks the current frame: while no frame is locked a new one is made (the
// frame number advances) from the document's camera-frame file or the
// generated pattern; a nested lock answers the locked frame. Null when
// frames are switched off or the file cannot be read; the lock counts
// either way.
CUlvaneUiDib* LockFrame(const CUlvaneDoc* doc);
// Ends the innermost lock; false (and nothing counted) without one.
bool UnlockFrame();
// The newest frame (null before the first lock).
CameraFrame CurrentFrame();

// Test control.
void SetFramesOn(bool on);
bool SetFrameSize(int width, int height);
int LockCount();
int UnlockCount();
void ResetCamera();
// Frees the logo and frames that are not locked (module unload).
void ReleaseAll();
}  // namespace vispund
