#pragma once
// The floating frame-buffer display: a top-level window holding an embedded
// display and a status bar. Where the last floating display was when it
// closed is remembered for the next one.

#include <string>

#include <Orvex/Render/IFrameBufferDisplay.h>

namespace Orvex::Render {

class FrameBufferDisplayEmbedded;

class FrameBufferDisplayFloating : public IFrameBufferDisplayFloating {
 public:
  static constexpr const char* kWindowClass = "ORVEX_DISPLAY_FLOATING_CLASS";
  static constexpr int kIconResource = 102;
  static constexpr size_t kTitleLength = 128;

  // Null embedded display: every Create fails.
  explicit FrameBufferDisplayFloating(FrameBufferDisplayEmbedded* embedded);
  // Remembers the position, destroys the window, then the status bar and
  // the embedded display.
  ~FrameBufferDisplayFloating() override;
  FrameBufferDisplayFloating(const FrameBufferDisplayFloating&) = delete;
  FrameBufferDisplayFloating& operator=(const FrameBufferDisplayFloating&) = delete;

  void DeleteThis() override { delete this; }
  bool Attach(IFrameBuffer* frameBuffer, IMgrConsole* console) override;
  // Fails, bringing the window to the front, when it exists already or
  // there is no parent.
  bool Create(int width, int height, HWND parent) override;
  void Update() override;
  void Show() override;
  void Hide() override;
  IRenderStatusWindow* GetStatusWindow() override { return m_statusBar; }
  IMgrDisplayModes* GetMgrDisplayModes() override;
  bool SetFrameBuffer(IFrameBuffer* frameBuffer) override;
  void SetMgrDisplayModes(IMgrDisplayModes* displayModes) override;
  void SetToneMap(IToneMap* toneMap) override;
  void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) override;
  void SetGamma(float gamma) override;
  float GetGamma() override;
  void AddListener(IDisplayNotifyCallback* listener) override;
  void RemoveListener(IDisplayNotifyCallback* listener) override;
  IDisplayMouseHandler* SetMouseHandler(IDisplayMouseHandler* handler) override;
  void ScreenToImage(int result[2], const int screenPoint[2]) override;
  void ImageToScreen(int result[2], const int imagePoint[2]) override;

  void DisableClose() override { m_closable = false; }
  void EnableClose() override { m_closable = true; }
  HWND GetWindowHandle() override { return m_window; }
  void SetTitle(const char* title) override;
  void BringToFront() override;
  bool AddMenuItem(const char* text, int& id) override;
  void RemoveMenuItem(int id) override;

  FrameBufferDisplayEmbedded* GetEmbeddedDisplay() const { return m_embedded; }
  bool IsCreated() const { return m_created; }
  const std::string& GetTitle() const { return m_title; }

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void RememberPosition();

  IMgrConsole* m_console = nullptr;
  FrameBufferDisplayEmbedded* m_embedded;
  HWND m_window = nullptr;
  HWND m_parent = nullptr;
  bool m_created = false;
  bool m_closable = true;
  std::string m_title = "Palvio";
  IRenderStatusWindow* m_statusBar = nullptr;
};

}  // namespace Orvex::Render
