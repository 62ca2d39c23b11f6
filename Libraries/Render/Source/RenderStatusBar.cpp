// The status bar under a frame-buffer display.

#include <Orvex/Render/RenderStatusBar.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include <ui/StatusBar.h>
#include <ui/Window.h>

#include <Orvex/MutexLock.h>

#include "RenderModule.h"

namespace Orvex::Render {

namespace {

// Rounds to the given decimals and appends the unit: 16.66 with 1 decimal and "ms" gives "16.7ms".
std::string Fixed(float value, int decimals, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, static_cast<double>(value), unit);
  return text;
}

}  // namespace

IRenderStatusWindow* CreateRenderStatusBar() { return new (std::nothrow) RenderStatusBar(); }

RenderStatusBar::~RenderStatusBar() { Destroy(); }

// Right edges of the parts in pixels. The last two follow the parent's right side, so the empty
// seventh part takes up the change in width: a parent of 640 puts them at 560 and 610.
std::array<int, RenderStatusBar::kPartCount> RenderStatusBar::PartEdges(int parentWidth) {
  return {30, 60, 90, 140, 200, 250, parentWidth - 80, parentWidth - 30};
}

// Passes count from 0 and are shown from 1; negative ones are shown as fractions, so -3 gives
// "1/8". Widening before the addition and the negation keeps the extreme int values from
// overflowing, and the cap at 62 keeps the shift inside a signed 64-bit value.
std::string RenderStatusBar::PassText(int pass) {
  if (pass >= 0) return std::to_string(static_cast<long long>(pass) + 1);
  return "1/" + std::to_string(1LL << std::min(-static_cast<long long>(pass), 62LL));
}

std::array<std::string, RenderStatusBar::kPartCount> RenderStatusBar::PartTexts(int pass, int maxPasses, float passMs,
                                                                                 float totalMs,
                                                                                 bool hardwareAccelerated) {
  // Two leading tabs make the status bar control right-align a part's text.
  return {"\t\tPass:",
          PassText(pass),
          std::to_string(maxPasses),
          "\t\tTime:",
          Fixed(passMs, 1, "ms"),
          Fixed(totalMs * 0.001f, 2, "s"),
          "",
          hardwareAccelerated ? "\t\tHW" : "\t\tCPU"};
}

bool RenderStatusBar::Init(HWND parent) {
  // A bar left from an earlier Init is destroyed first, so its window is not lost.
  Destroy();
  InitCommonControls();
  RECT client = {0, 0, 0, 0};
  GetClientRect(parent, &client);
  m_window = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                            client.bottom - kStatusBarHeight, client.right, kStatusBarHeight, parent, nullptr,
                            GetRenderModuleHandle(), nullptr);
  if (m_window == nullptr) return false;
  m_parent = parent;
  // The bar's procedure sits in front of the control's own.
  SetWindowLongPtr(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The object is stored before the procedure is swapped because WindowProc finds the bar through
  // it. Until m_controlProc is set, messages fall through to DefWindowProc.
  m_controlProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RenderStatusBar::WindowProc)));
  SetParts(client.right);
  const auto texts = PartTexts(0, 0, 0.0f, 0.0f, false);
  // Only the labels, the empty part and the hardware mark are filled here; the numbers stay blank
  // until the first refresh.
  for (int part : {0, 3, 6, 7})
    SendMessage(m_window, SB_SETTEXT, static_cast<WPARAM>(part) | SBT_NOBORDERS, reinterpret_cast<LPARAM>(texts[part].c_str()));
  m_width = client.right;
  m_height = kStatusBarHeight;
  return true;
}

bool RenderStatusBar::Destroy() {
  if (m_window != nullptr) DestroyWindow(m_window);
  m_window = nullptr;
  return false;
}

void RenderStatusBar::SetParts(int parentWidth) {
  const auto edges = PartEdges(parentWidth);
  SendMessage(m_window, SB_SETPARTS, kPartCount, reinterpret_cast<LPARAM>(edges.data()));
}

void RenderStatusBar::ParentWindowResized(int width, int height) {
  if (m_window == nullptr) return;
  // The size message passes through WindowProc, which lays out the parts for the new width; the
  // move then puts the bar at the parent's bottom edge.
  SendMessage(m_window, WM_SIZE, 0, static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(width), static_cast<WORD>(height))));
  MoveWindow(m_window, 0, height - m_height, width, m_height, TRUE);
  m_width = width;
}

void RenderStatusBar::SetIsHardwareAccelerated(bool accelerated) {
  {
    MutexLock lock(m_lock);
    m_hardwareAccelerated = accelerated;
  }
  PostRefresh();
}

// Stores the values under the lock and posts a request without waiting for the window to redraw.
// The posting comes after the lock is released.
void RenderStatusBar::SetPassInfo(int pass, int maxPasses, float passMs, float totalMs) {
  {
    MutexLock lock(m_lock);
    m_pass = pass;
    m_maxPasses = maxPasses;
    m_passMs = passMs;
    m_totalMs = totalMs;
  }
  PostRefresh();
}

void RenderStatusBar::PostRefresh() {
  // A set-text request without a text asks the bar's window to refresh.
  if (m_window != nullptr) PostMessage(m_window, SB_SETTEXT, 0, 0);
}

// Formats the texts under the lock but sends them after releasing it, so a setter on another
// thread does not wait for the window. m_refreshing marks the messages as the bar's own while they
// pass through WindowProc.
void RenderStatusBar::Refresh() {
  std::array<std::string, kPartCount> texts;
  {
    MutexLock lock(m_lock);
    texts = PartTexts(m_pass, m_maxPasses, m_passMs, m_totalMs, m_hardwareAccelerated);
  }
  m_refreshing = true;
  for (int part = 0; part < kPartCount; ++part)
    SendMessage(m_window, SB_SETTEXT, static_cast<WPARAM>(part) | SBT_NOBORDERS, reinterpret_cast<LPARAM>(texts[part].c_str()));
  m_refreshing = false;
}

LRESULT RenderStatusBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = reinterpret_cast<RenderStatusBar*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (bar == nullptr || bar->m_controlProc == nullptr) return DefWindowProc(window, message, wParam, lParam);
  // The request posted by PostRefresh is answered here and not passed on to the control, since it
  // carries no text.
  if (message == SB_SETTEXT && lParam == 0 && !bar->m_refreshing) {
    bar->Refresh();
    return TRUE;
  }
  // The low word of a size message is the new width. The message still goes on to the control
  // below.
  if (message == WM_SIZE) bar->SetParts(LOWORD(static_cast<uintptr_t>(lParam)));
  return CallWindowProc(bar->m_controlProc, window, message, wParam, lParam);
}

}  // namespace Orvex::Render
