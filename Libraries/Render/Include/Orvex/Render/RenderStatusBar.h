#pragma once
// The status bar of a frame-buffer display: eight parts with the pass, the
// maximum passes, the pass time, the total time and "HW" or "CPU". Values
// may be set from any thread; the bar's window picks them up when it
// handles the refresh they post.

#include <array>
#include <string>

#include <ui/Window.h>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IRenderStatusWindow.h>

namespace Orvex::Render {

class RenderStatusBar : public IRenderStatusWindow {
 public:
  static constexpr int kPartCount = 8;

  RenderStatusBar() = default;
  ~RenderStatusBar() override;
  RenderStatusBar(const RenderStatusBar&) = delete;
  RenderStatusBar& operator=(const RenderStatusBar&) = delete;

  void DeleteThis() override { delete this; }
  bool Init(HWND parent) override;
  bool Destroy() override;
  bool Show() override { return false; }
  bool Hide() override { return false; }
  int GetHeight() override { return m_height; }
  int GetWidth() override { return m_width; }
  void ParentWindowResized(int width, int height) override;
  void SetIsHardwareAccelerated(bool accelerated) override;
  void SetPassInfo(int pass, int maxPasses, float passMs, float totalMs) override;

  HWND GetWindow() const { return m_window; }

  // The right edges of the parts for a parent of the given width.
  static std::array<int, kPartCount> PartEdges(int parentWidth);
  // The pass as shown: pass + 1, or "1/" and the block size of a
  // sub-sampled pass.
  static std::string PassText(int pass);
  static std::array<std::string, kPartCount> PartTexts(int pass, int maxPasses, float passMs, float totalMs,
                                                       bool hardwareAccelerated);

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void SetParts(int parentWidth);
  void Refresh();
  void PostRefresh();

  HWND m_parent = nullptr;
  HWND m_window = nullptr;
  WNDPROC m_controlProc = nullptr;
  int m_width = 0;
  int m_height = 0;
  Mutex m_lock;
  int m_pass = 0;
  int m_maxPasses = 0;
  float m_passMs = 0.0f;
  float m_totalMs = 0.0f;
  bool m_hardwareAccelerated = false;
  bool m_refreshing = false;
};

}  // namespace Orvex::Render
