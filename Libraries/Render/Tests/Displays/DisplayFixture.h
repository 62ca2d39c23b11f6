#pragma once
// A parent window of the headless toolkit, a frame buffer on a stand-in
// context and a display created in the parent.

#include <Orvex/Render/FrameBufferDisplayEmbedded.h>
#include <Orvex/Render/IFrameBuffer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>
#include <ui/Menu.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrConsole.h>

namespace Orvex::Render::Testing {

// Records the messages that reach the parent window.
struct ParentLog {
  std::vector<UINT> messages;
};

inline LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* log = reinterpret_cast<ParentLog*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (log != nullptr && message != WM_SIZE) log->messages.push_back(message);
  if (message == WM_CLOSE) return 0;  // the test closes the parent itself
  return DefWindowProc(window, message, wParam, lParam);
}

// Every event a display reports, in order, as text ("event 2", "destroyed").
class RecordingListener : public IDisplayNotifyCallback {
 public:
  void OnDisplayDestroyed() override { events.push_back("destroyed"); }
  void OnDisplayEvent(int code) override { events.push_back("event " + std::to_string(code)); }
  std::vector<std::string> events;
};

// The menu as lines: "id text", "id text *" when checked, "-" for a
// separator.
inline std::vector<std::string> MenuLines(HMENU menu) {
  std::vector<std::string> lines;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      lines.push_back("-");
      continue;
    }
    std::string line = std::to_string(GetMenuItemID(menu, i)) + " " + GetMenuString(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_CHECKED) line += " *";
    lines.push_back(line);
  }
  return lines;
}

// The menu a right click on the display opens.
inline std::vector<std::string> RightClickMenu(FrameBufferDisplayEmbedded& display) {
  SendMessage(display.GetWindow(), WM_RBUTTONDOWN, 0, 0);
  return MenuLines(display.GetPopupMenu());
}

// A parent window of the test class, whose messages go to the log (none
// when null).
inline HWND MakeParentWindow(ParentLog* log) {
  WNDCLASS info{};
  info.lpfnWndProc = ParentProc;
  info.lpszClassName = "OrvexDisplayTestParent";
  RegisterClass(&info);  // a second registration fails harmlessly
  HWND parent = CreateWindowEx(0, "OrvexDisplayTestParent", "parent", WS_OVERLAPPEDWINDOW, 100, 50, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  if (parent != nullptr) SetWindowLongPtr(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(log));
  return parent;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    QuarvelTestReset();
    m_parent = MakeParentWindow(&m_parentLog);
    ASSERT_NE(m_parent, nullptr);
    m_context = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(m_context));
  }
  void TearDown() override {
    if (m_display != nullptr) m_display->DeleteThis();
    if (m_frameBuffer != nullptr) m_frameBuffer->DeleteThis();
    if (m_context != nullptr) GetMgrQuarvel()->DestroyContext(m_context);
    DestroyWindow(m_parent);
  }

  void MakeFrameBuffer(int width, int height) {
    m_frameBuffer = CreateFrameBuffer();
    ASSERT_NE(m_frameBuffer, nullptr);
    ASSERT_TRUE(m_frameBuffer->Init(&m_consoles, m_context, width, height));
  }
  // An embedded display of the image size in the parent, attached to the
  // frame buffer when there is one.
  void MakeDisplay(int width, int height) {
    m_display = new FrameBufferDisplayEmbedded();
    if (m_frameBuffer != nullptr) {
      ASSERT_TRUE(m_display->Attach(m_frameBuffer, &m_consoles));
    }
    ASSERT_TRUE(m_display->Create(width, height, m_parent));
  }

  std::vector<std::string> RightClickMenu() { return Testing::RightClickMenu(*m_display); }

  MgrConsole m_consoles;
  ParentLog m_parentLog;
  HWND m_parent = nullptr;
  IQuarvelContext* m_context = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  FrameBufferDisplayEmbedded* m_display = nullptr;
};

}  // namespace Orvex::Render::Testing
