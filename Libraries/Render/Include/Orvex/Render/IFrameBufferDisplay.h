#pragma once
// Windows that show a frame buffer: an embedded display (a child window in a
// window of the caller) and a floating display (a top-level window holding
// an embedded display and a status bar). A display converts the frame
// buffer's shown attachment, or a diagnostic channel of the adaptive
// sampler, into a 24-bit bitmap, draws it with a zoom, offers a right-click
// menu of what to show and tells its listeners about its events.

#include <ui/Handles.h>

namespace Orvex {
class IMgrConsole;
}  // namespace Orvex

namespace Orvex::Render {

class IAdaptiveFrameSampler;
class IFrameBuffer;
class IMgrDisplayModes;
class IRenderStatusWindow;
class IToneMap;

// The codes of OnDisplayEvent; added menu items report their own ids (3 on).
enum DisplayEventCode : int {
  kDisplayEvent_WindowDestroyed = 0,
  kDisplayEvent_DisplayDestroyed = 1,
  kDisplayEvent_EndSession = 2,
  kDisplayEvent_FirstMenuItem = 3,
};

class IDisplayNotifyCallback {
 public:
  virtual ~IDisplayNotifyCallback() {}
  virtual void OnDisplayDestroyed() = 0;
  virtual void OnDisplayEvent(int code) = 0;
};

// The mouse hook of a display: point holds client coordinates. The display
// never owns or deletes its hook, so the hook's one operation is the first
// slot of its table and its destructor is not in the table.
class IDisplayMouseHandler {
 public:
  enum MouseEvent : int { kLeftDown = 1, kRightDown = 2, kLeftUp = 3, kMove = 5, kLeftDoubleClick = 6 };
  // True when the handler took the event.
  virtual bool HandleMouse(HWND window, int event, const int point[2]) = 0;

 protected:
  ~IDisplayMouseHandler() = default;
};

class IFrameBufferDisplay {
 public:
  virtual ~IFrameBufferDisplay() {}
  virtual void DeleteThis() = 0;
  // Both are required.
  virtual bool Attach(IFrameBuffer* frameBuffer, IMgrConsole* console) = 0;
  virtual bool Create(int width, int height, HWND parent) = 0;
  // Converts the shown image into the bitmap and repaints.
  virtual void Update() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual IRenderStatusWindow* GetStatusWindow() = 0;
  virtual IMgrDisplayModes* GetMgrDisplayModes() = 0;
  virtual bool SetFrameBuffer(IFrameBuffer* frameBuffer) = 0;
  virtual void SetMgrDisplayModes(IMgrDisplayModes* displayModes) = 0;
  virtual void SetToneMap(IToneMap* toneMap) = 0;
  virtual void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) = 0;
  // A gamma different from the current one is stored and the image updated.
  virtual void SetGamma(float gamma) = 0;
  virtual float GetGamma() = 0;
  // A listener is held once; it may remove itself while it is notified.
  virtual void AddListener(IDisplayNotifyCallback* listener) = 0;
  virtual void RemoveListener(IDisplayNotifyCallback* listener) = 0;
  // Answers the previous handler.
  virtual IDisplayMouseHandler* SetMouseHandler(IDisplayMouseHandler* handler) = 0;
  virtual void ScreenToImage(int result[2], const int screenPoint[2]) = 0;
  virtual void ImageToScreen(int result[2], const int imagePoint[2]) = 0;
};

class IFrameBufferDisplayEmbedded : public IFrameBufferDisplay {
 public:
  virtual void SetStatusWindow(IRenderStatusWindow* statusWindow) = 0;
  // Resizes the parent so that its client area is the image plus 10 pixels
  // each way plus the status bar.
  virtual void FitParentToImage() = 0;
  // Fills the parent's client area less the status bar; recentres the image
  // and recomputes the scrolling.
  virtual void ParentResized() = 0;
  virtual void GetViewSize(int& width, int& height) = 0;
  // direction > 0 zooms out by one step, otherwise in, within [-8, 16];
  // point (screen) comes back as client coordinates and stays over the same
  // image pixel.
  virtual void Zoom(int direction, int point[2]) = 0;
  virtual void EnablePopupMenu() = 0;
  virtual void DisablePopupMenu() = 0;
  // id receives the item's event code (3 on).
  virtual bool AddMenuItem(const char* text, int& id) = 0;
  virtual void RemoveMenuItem(int id) = 0;
};

class IFrameBufferDisplayFloating : public IFrameBufferDisplay {
 public:
  virtual void DisableClose() = 0;
  virtual void EnableClose() = 0;
  virtual HWND GetWindowHandle() = 0;
  // Keeps at most 127 characters.
  virtual void SetTitle(const char* title) = 0;
  virtual void BringToFront() = 0;
  virtual bool AddMenuItem(const char* text, int& id) = 0;
  virtual void RemoveMenuItem(int id) = 0;
};

// 0 an embedded display, 1 a floating display, any other type null.
enum FrameBufferDisplayType : int { kFrameBufferDisplay_Embedded = 0, kFrameBufferDisplay_Floating = 1 };
IFrameBufferDisplay* CreateFrameBufferDisplay(int type);

}  // namespace Orvex::Render
