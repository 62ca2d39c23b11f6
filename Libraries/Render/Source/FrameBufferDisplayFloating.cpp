// The floating frame-buffer display and the factory of both displays.

#include <Orvex/Render/FrameBufferDisplayFloating.h>

#include <mutex>
#include <new>

#include <ui/Errors.h>
#include <ui/Window.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Render/FrameBufferDisplayEmbedded.h>
#include <Orvex/Render/IRenderStatusWindow.h>

#include "RenderModule.h"

namespace Orvex::Render {

namespace {

// Where the last floating display was when it closed.
struct RememberedPosition {
  // Guards known and at together, so a reader never pairs the flag with half of another display's
  // coordinates.
  std::mutex lock;
  // While this is false, Create places the window relative to its parent instead of using at.
  bool known = false;
  // Top left corner of the outer window rectangle in screen coordinates, as GetWindowRect reports
  // it.
  POINT at = {0, 0};
};

// The local static is built on first use and shared by every floating display of the process, so a
// new display opens where the last one closed.
RememberedPosition& LastPosition() {
  static RememberedPosition position;
  return position;
}

}  // namespace

// Returns nullptr for an unknown type or when an allocation fails. A floating display wraps an
// embedded one, which is therefore made first and handed to its constructor.
IFrameBufferDisplay* CreateFrameBufferDisplay(int type) {
  if (type == kFrameBufferDisplay_Embedded) return new (std::nothrow) FrameBufferDisplayEmbedded();
  if (type != kFrameBufferDisplay_Floating) return nullptr;
  auto* embedded = new (std::nothrow) FrameBufferDisplayEmbedded();
  if (embedded == nullptr) return nullptr;
  auto* floating = new (std::nothrow) FrameBufferDisplayFloating(embedded);
  // Nobody has taken over the embedded display at this point, so it has to be deleted here or it
  // would leak.
  if (floating == nullptr) embedded->DeleteThis();
  return floating;
}

FrameBufferDisplayFloating::FrameBufferDisplayFloating(FrameBufferDisplayEmbedded* embedded) : m_embedded(embedded) {}

// The order matters. The position can only be read while the window exists, and the window goes
// while the embedded display and status bar that OnMessage uses are still there. The embedded
// display then lets go of the status bar before that is deleted, and is itself deleted last.
FrameBufferDisplayFloating::~FrameBufferDisplayFloating() {
  if (m_window != nullptr) {
    RememberPosition();
    DestroyWindow(m_window);
  }
  if (m_embedded != nullptr) m_embedded->SetStatusWindow(nullptr);
  if (m_statusBar != nullptr) m_statusBar->DeleteThis();
  if (m_embedded != nullptr) m_embedded->DeleteThis();
}

// Has to run before DestroyWindow, as both closing paths do. If the rectangle cannot be read, the
// earlier remembered position stays.
void FrameBufferDisplayFloating::RememberPosition() {
  RECT rect;
  if (m_window == nullptr || !GetWindowRect(m_window, &rect)) return;
  RememberedPosition& last = LastPosition();
  std::lock_guard<std::mutex> guard(last.lock);
  last.known = true;
  last.at = {rect.left, rect.top};
}

bool FrameBufferDisplayFloating::Attach(IFrameBuffer* frameBuffer, IMgrConsole* console) {
  m_console = console;
  return m_embedded != nullptr && m_embedded->Attach(frameBuffer, console);
}

bool FrameBufferDisplayFloating::Create(int width, int height, HWND parent) {
  if (m_embedded == nullptr) return false;
  m_parent = parent;
  // A second Create on an open window is refused, but it still raises the existing window.
  if (m_window != nullptr || GetRenderModuleHandle() == nullptr || parent == nullptr) {
    BringToFront();
    return false;
  }
  // The window class is registered once and shared by later displays. A class that already exists
  // counts as registered, while any other failure leaves the flag false, so the next Create tries
  // again.
  static bool registered = false;
  if (!registered) {
    WNDCLASS info{};
    info.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    info.lpfnWndProc = WindowProc;
    info.hInstance = GetRenderModuleHandle();
    info.iconResource = kIconResource;
    info.cursor = IDC_ARROW;
    info.backgroundBrush = GRAY_BRUSH;
    info.lpszClassName = kWindowClass;
    registered = RegisterClass(&info) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!registered) {
      if (m_console != nullptr)
        m_console->Print(IConsole::kMessage, IConsole::kError, "%s\n", "Error registering framebuffer display class");
      return false;
    }
  }
  // The inner scope releases the position lock before the window is created.
  POINT at;
  {
    RememberedPosition& last = LastPosition();
    std::lock_guard<std::mutex> guard(last.lock);
    at = last.at;
    if (!last.known) {
      // Starts at zero so that a failed GetWindowRect yields the screen origin rather than
      // garbage.
      RECT rect = {0, 0, 0, 0};
      GetWindowRect(parent, &rect);
      // Without a remembered position the window starts a quarter of the way into its parent: a
      // parent spanning 100 to 900 across and 50 to 650 down gives (300, 200).
      at = {rect.left + (rect.right - rect.left) / 4, rect.top + (rect.bottom - rect.top) / 4};
    }
  }
  // The last argument hands this object to the window's creation, for WindowProc to find its
  // display through WindowObject.
  m_window = CreateWindowEx(0, kWindowClass, m_title.c_str(), WS_POPUP | WS_OVERLAPPEDWINDOW, at.x, at.y, width + 10,
                            height + 10, parent, nullptr, GetRenderModuleHandle(), this);
  if (m_window == nullptr) {
    if (m_console != nullptr)
      m_console->Print(IConsole::kMessage, IConsole::kError, "%s\n", SystemErrorText(GetLastError()).c_str());
    return false;
  }
  m_statusBar = CreateRenderStatusBar();
  // The status bar is optional: if it cannot be made or initialised, the embedded display is
  // simply not given one.
  if (m_statusBar != nullptr && m_statusBar->Init(m_window)) m_embedded->SetStatusWindow(m_statusBar);
  if (!m_embedded->Create(width, height, m_window)) return false;
  m_embedded->FitParentToImage();
  m_created = true;
  return true;
}

void FrameBufferDisplayFloating::SetTitle(const char* title) {
  // Cuts the title to kTitleLength - 1 characters and reads null as empty. The copy is kept so
  // that a title set before Create is used when the window is made.
  m_title = std::string(title != nullptr ? title : "").substr(0, kTitleLength - 1);
  if (m_window != nullptr) SetWindowText(m_window, m_title.c_str());
}

void FrameBufferDisplayFloating::BringToFront() {
  // A null insert-after handle means the top of the Z order; the two flags make the zero position
  // and size ignored.
  if (m_window != nullptr) SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT FrameBufferDisplayFloating::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered before the object lookup because this message can arrive ahead of WM_NCCREATE, when
  // no display is tied to the window yet.
  if (message == WM_GETMINMAXINFO) return 1;
  auto* display = static_cast<FrameBufferDisplayFloating*>(WindowObject(window, message, lParam));
  if (display == nullptr || display->m_window != window) return 0;
  return display->OnMessage(message, wParam, lParam);
}

LRESULT FrameBufferDisplayFloating::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
    case WM_SIZING:
      m_embedded->ParentResized();
      if (m_statusBar != nullptr)
        m_statusBar->ParentWindowResized(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    case WM_CLOSE:
      // Returning 0 without DefWindowProc, which would destroy the window, is what keeps a display
      // that is not closable open.
      if (m_closable) {
        RememberPosition();
        DestroyWindow(m_window);
      }
      return 0;
    case WM_DESTROY:
      // Clearing the handle stops the destructor from destroying the window twice and lets Create
      // open a new one on the same object.
      m_window = nullptr;
      m_parent = nullptr;
      m_created = false;
      return 0;
    default:
      return DefWindowProc(m_window, message, wParam, lParam);
  }
}

// This and the forwarding calls below use m_embedded unchecked. They rely on the factory, which
// builds a floating display only around an embedded one that was allocated.
void FrameBufferDisplayFloating::Update() { m_embedded->Update(); }
void FrameBufferDisplayFloating::Show() { m_embedded->Show(); }
void FrameBufferDisplayFloating::Hide() { m_embedded->Hide(); }
IMgrDisplayModes* FrameBufferDisplayFloating::GetMgrDisplayModes() { return m_embedded->GetMgrDisplayModes(); }
bool FrameBufferDisplayFloating::SetFrameBuffer(IFrameBuffer* frameBuffer) { return m_embedded->SetFrameBuffer(frameBuffer); }
void FrameBufferDisplayFloating::SetMgrDisplayModes(IMgrDisplayModes* modes) { m_embedded->SetMgrDisplayModes(modes); }
void FrameBufferDisplayFloating::SetToneMap(IToneMap* toneMap) { m_embedded->SetToneMap(toneMap); }
void FrameBufferDisplayFloating::SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) {
  m_embedded->SetAdaptiveFrameSampler(sampler);
}
void FrameBufferDisplayFloating::SetGamma(float gamma) { m_embedded->SetGamma(gamma); }
float FrameBufferDisplayFloating::GetGamma() { return m_embedded->GetGamma(); }
void FrameBufferDisplayFloating::AddListener(IDisplayNotifyCallback* listener) { m_embedded->AddListener(listener); }
void FrameBufferDisplayFloating::RemoveListener(IDisplayNotifyCallback* listener) { m_embedded->RemoveListener(listener); }
IDisplayMouseHandler* FrameBufferDisplayFloating::SetMouseHandler(IDisplayMouseHandler* handler) {
  return m_embedded->SetMouseHandler(handler);
}
void FrameBufferDisplayFloating::ScreenToImage(int result[2], const int screenPoint[2]) {
  m_embedded->ScreenToImage(result, screenPoint);
}
void FrameBufferDisplayFloating::ImageToScreen(int result[2], const int imagePoint[2]) {
  m_embedded->ImageToScreen(result, imagePoint);
}
bool FrameBufferDisplayFloating::AddMenuItem(const char* text, int& id) { return m_embedded->AddMenuItem(text, id); }
void FrameBufferDisplayFloating::RemoveMenuItem(int id) { m_embedded->RemoveMenuItem(id); }

}  // namespace Orvex::Render
