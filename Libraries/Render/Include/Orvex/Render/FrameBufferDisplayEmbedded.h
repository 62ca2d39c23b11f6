#pragma once
// The embedded frame-buffer display: a child window that shows the frame
// buffer's shown attachment, or a diagnostic channel of the adaptive
// sampler, as a 24-bit bottom-up bitmap with a zoom of 2^k (k in [-8, 16])
// and scrolling, and offers a right-click menu of what to show. Nothing is
// drawn on a screen here: painting computes where the picture goes, and the
// menu a right click would show is kept for inspection.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <ui/Bitmap.h>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IFrameBufferDisplay.h>

namespace Orvex::Render {

class FrameBufferDisplayEmbedded : public IFrameBufferDisplayEmbedded {
 public:
  // Command ids of the popup menu.
  enum Command : int {
    kCommandEndSession = 0,
    kCommandClose = 1,
    kCommandShowImage = 3,
    kCommandFirstChannel = 4,
    kCommandLastChannel = 104,
    kCommandFirstAttachment = 105,
    kCommandLastAttachment = 205,
    kCommandFirstDisplayMode = 206,
    kCommandLastDisplayMode = 306,
    kCommandFirstAddedItem = 307,
  };
  static constexpr int kMinZoom = -8;
  static constexpr int kMaxZoom = 16;
  static constexpr const char* kWindowClass = "ORVEX_DISPLAY_EMBEDDED_CLASS";

  // Where the last paint put the picture: the image rectangle in the
  // window's client area and the part of the bitmap drawn into it.
  struct PaintLayout {
    RECT image;
    RECT source;
  };

  FrameBufferDisplayEmbedded() = default;
  // Notifies code 1, destroys the window and the bitmap, then tells every
  // listener that the display is gone.
  ~FrameBufferDisplayEmbedded() override;
  FrameBufferDisplayEmbedded(const FrameBufferDisplayEmbedded&) = delete;
  FrameBufferDisplayEmbedded& operator=(const FrameBufferDisplayEmbedded&) = delete;

  void DeleteThis() override { delete this; }
  bool Attach(IFrameBuffer* frameBuffer, IMgrConsole* console) override;
  bool Create(int width, int height, HWND parent) override;
  void Update() override;
  void Show() override;
  void Hide() override;
  IRenderStatusWindow* GetStatusWindow() override { return m_statusWindow; }
  IMgrDisplayModes* GetMgrDisplayModes() override { return m_displayModes; }
  bool SetFrameBuffer(IFrameBuffer* frameBuffer) override;
  void SetMgrDisplayModes(IMgrDisplayModes* displayModes) override { m_displayModes = displayModes; }
  void SetToneMap(IToneMap* toneMap) override { m_toneMap = toneMap; }
  void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) override { m_sampler = sampler; }
  void SetGamma(float gamma) override;
  float GetGamma() override { return m_gamma; }
  void AddListener(IDisplayNotifyCallback* listener) override;
  void RemoveListener(IDisplayNotifyCallback* listener) override;
  IDisplayMouseHandler* SetMouseHandler(IDisplayMouseHandler* handler) override;
  void ScreenToImage(int result[2], const int screenPoint[2]) override;
  void ImageToScreen(int result[2], const int imagePoint[2]) override;

  void SetStatusWindow(IRenderStatusWindow* statusWindow) override { m_statusWindow = statusWindow; }
  void FitParentToImage() override;
  void ParentResized() override;
  void GetViewSize(int& width, int& height) override;
  void Zoom(int direction, int point[2]) override;
  void EnablePopupMenu() override { m_popupEnabled = true; }
  void DisablePopupMenu() override { m_popupEnabled = false; }
  bool AddMenuItem(const char* text, int& id) override;
  void RemoveMenuItem(int id) override;

  HWND GetWindow() const { return m_window; }
  int GetZoom() const { return m_zoom; }
  POINT GetScrollPosition() const { return m_scroll; }
  POINT GetScrollRange() const { return m_scrollRange; }
  POINT GetImageOffset() const { return m_offset; }
  // The bitmap the display converts into (null before Create); hold
  // GetBitmapLock while reading it.
  const DibBitmap* GetBitmap() const { return m_bitmap.get(); }
  Mutex& GetBitmapLock() { return m_bitmapLock; }
  // The menu of the last right click (owned by the display; null before).
  HMENU GetPopupMenu() const { return m_popupMenu; }
  // Builds the popup menu for the display's current state; the caller
  // destroys it.
  HMENU BuildPopupMenu();
  // Runs a popup-menu command.
  void RunCommand(int command);
  PaintLayout GetPaintLayout();
  int GetPaintCount() const { return m_paints; }

 private:
  struct MenuItem {
    std::string text;
    int id;
    int command;
  };

  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void OnScroll(bool horizontal, int request, int position);
  void Notify(int code);
  void Layout();
  void Repaint();
  // An image length in screen pixels at the current zoom, and back.
  int ToScreenLength(int imageLength) const;
  int ToImageLength(int screenLength) const;
  bool RegisterWindowClass();

  IDisplayMouseHandler* m_mouseHandler = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  IMgrConsole* m_console = nullptr;
  std::unique_ptr<DibBitmap> m_bitmap;
  Mutex m_bitmapLock;
  // Cleared on the window's thread when it is destroyed; Update reads it on
  // the render thread.
  std::atomic<HWND> m_window{nullptr};
  HWND m_parent = nullptr;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  POINT m_offset = {0, 0};
  POINT m_scroll = {0, 0};
  POINT m_scrollRange = {0, 0};
  int m_zoom = 0;
  bool m_popupEnabled = true;
  HMENU m_popupMenu = nullptr;
  IRenderStatusWindow* m_statusWindow = nullptr;
  std::vector<IDisplayNotifyCallback*> m_listeners;
  int m_notifying = 0;
  std::vector<IDisplayNotifyCallback*> m_removedWhileNotifying;
  std::vector<MenuItem> m_menuItems;
  int m_nextItemId = kDisplayEvent_FirstMenuItem;
  int m_nextCommand = kCommandFirstAddedItem;
  IAdaptiveFrameSampler* m_sampler = nullptr;
  bool m_showChannel = false;
  int m_channel = 0;
  int m_attachment = 0;
  IToneMap* m_toneMap = nullptr;
  float m_gamma = 1.0f;
  IMgrDisplayModes* m_displayModes = nullptr;
  int m_paints = 0;
};

}  // namespace Orvex::Render
