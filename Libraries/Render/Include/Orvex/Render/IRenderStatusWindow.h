#pragma once
// A status bar under a frame-buffer display: the pass out of the maximum,
// the pass time and the total time, and whether the ray tracing runs on a
// hardware accelerator.

#include <ui/Handles.h>

namespace Orvex::Render {

class IRenderStatusWindow {
 public:
  virtual ~IRenderStatusWindow() {}
  virtual void DeleteThis() = 0;
  virtual bool Init(HWND parent) = 0;
  // Destroys the window; answers false.
  virtual bool Destroy() = 0;
  // Both do nothing and answer false.
  virtual bool Show() = 0;
  virtual bool Hide() = 0;
  virtual int GetHeight() = 0;
  virtual int GetWidth() = 0;
  virtual void ParentWindowResized(int width, int height) = 0;
  // Both store their values under the bar's lock and post a refresh to the
  // bar's window, so any thread may call them.
  virtual void SetIsHardwareAccelerated(bool accelerated) = 0;
  virtual void SetPassInfo(int pass, int maxPasses, float passMs, float totalMs) = 0;
};

// A new status bar (null when it cannot be allocated); destroy it with
// DeleteThis.
IRenderStatusWindow* CreateRenderStatusBar();

}  // namespace Orvex::Render
