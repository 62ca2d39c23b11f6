// The embedded frame-buffer display: bitmap conversion, popup menu and its
// commands, listeners, zoom, scrolling and the window around them.

#include <Orvex/Render/FrameBufferDisplayEmbedded.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include <ui/Errors.h>
#include <ui/Menu.h>
#include <ui/Window.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IMgrDisplayModes.h>
#include <Orvex/Render/IRenderStatusWindow.h>

#include "RenderModule.h"

namespace Orvex::Render {

namespace {

// One line-scroll request moves the view this many screen pixels, so at zoom 2 a step covers 16 >>
// 2 = 4 image pixels.
const int kScrollLine = 16;

// The display modes the menu offers, in mode order from mode 0.
const char* const kDisplayModeNames[] = {"Realistic", "Ambient Occlusion", "Ambient Occlusion(2)", "Simple Lighting"};

// Saturates instead of wrapping: 3,000,000,000 comes back as 2,147,483,647, so a huge zoomed
// length can't turn negative in the layout arithmetic.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The client coordinate packed into a mouse message's parameter.
int LowCoordinate(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))); }
// The int16_t cast keeps the sign: a high word of 0xFFF6 is -10, a point above the client area,
// and not 65526.
int HighCoordinate(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))); }

}  // namespace

// Listeners hear of the end while the window still exists. A WM_DESTROY that arrives during
// DestroyWindow still finds m_window set, so WindowProc lets it through and they get
// kDisplayEvent_WindowDestroyed as well. OnDisplayDestroyed comes last.
FrameBufferDisplayEmbedded::~FrameBufferDisplayEmbedded() {
  Notify(kDisplayEvent_DisplayDestroyed);
  if (m_window != nullptr) DestroyWindow(m_window);
  m_window = nullptr;
  if (m_popupMenu != nullptr) DestroyMenu(m_popupMenu);
  {
    MutexLock lock(m_bitmapLock);
    m_bitmap.reset();
  }
  // Working on a swapped-out list lets a listener call RemoveListener from its callback: that
  // changes the now empty m_listeners and not the vector being walked.
  std::vector<IDisplayNotifyCallback*> listeners;
  listeners.swap(m_listeners);
  for (IDisplayNotifyCallback* listener : listeners) listener->OnDisplayDestroyed();
}

// Both pointers are required, and on failure neither member changes.
bool FrameBufferDisplayEmbedded::Attach(IFrameBuffer* frameBuffer, IMgrConsole* console) {
  if (frameBuffer == nullptr || console == nullptr) return false;
  m_frameBuffer = frameBuffer;
  m_console = console;
  return true;
}

// Unlike Attach this accepts null, after which the popup menu offers Close in place of End
// Session. The bitmap keeps its size, so Update converts nothing from a buffer of other dimensions
// until Create is called with the new size.
bool FrameBufferDisplayEmbedded::SetFrameBuffer(IFrameBuffer* frameBuffer) {
  m_frameBuffer = frameBuffer;
  return true;
}

// Registers the class once per process. A failed attempt leaves the flag false, so the next call
// tries again.
bool FrameBufferDisplayEmbedded::RegisterWindowClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS info{};
  // Without CS_DBLCLKS the window would get no double-click messages, and OnMouse could never
  // report kLeftDoubleClick.
  info.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  info.lpfnWndProc = WindowProc;
  info.hInstance = GetRenderModuleHandle();
  info.cursor = IDC_ARROW;
  info.backgroundBrush = GRAY_BRUSH;
  info.lpszClassName = kWindowClass;
  // A class that already exists under this name counts as success.
  registered = RegisterClass(&info) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

// Builds the bitmap first, then the class, then the window, and returns false at the first step
// that fails. A failure after the bitmap step leaves the bitmap and the image size in place. A
// bitmap that already has the right size is reused.
bool FrameBufferDisplayEmbedded::Create(int width, int height, HWND parent) {
  if (width <= 0 || height <= 0) return false;
  m_imageWidth = width;
  m_imageHeight = height;
  {
    MutexLock lock(m_bitmapLock);
    if (m_bitmap == nullptr || m_bitmap->Width() != width || m_bitmap->Height() != height) {
      // Positive height: bottom-up, rows padded to 4 bytes.
      m_bitmap = std::make_unique<DibBitmap>(BITMAPINFOHEADER{width, height, 24});
      if (!m_bitmap->IsValid()) {
        m_bitmap.reset();
        return false;
      }
    }
  }
  if (!RegisterWindowClass()) {
    if (m_console != nullptr) m_console->Print(IConsole::kMessage, IConsole::kError, "%s\n", "Error registering bitmap window class");
    return false;
  }
  m_parent = parent;
  m_window = CreateWindowEx(0, kWindowClass, "Orvex", WS_CHILD | WS_VISIBLE, 5, 5, width, height, parent, nullptr,
                            GetRenderModuleHandle(), this);
  if (m_window == nullptr) {
    if (m_console != nullptr)
      m_console->Print(IConsole::kMessage, IConsole::kError, "%s\n", SystemErrorText(GetLastError()).c_str());
    return false;
  }
  return true;
}

// Selects what to show, converts it into the bitmap and asks for a repaint. The channel or
// attachment is set before the data server is fetched. A chosen channel counts only while there is
// a sampler; otherwise the frame buffer's attachment is shown.
void FrameBufferDisplayEmbedded::Update() {
  IDisplayDataServer* server = nullptr;
  if (m_sampler != nullptr && m_showChannel) {
    m_sampler->SetDisplayChan(m_channel);
    server = m_sampler->GetDisplayDataServer();
  } else if (m_frameBuffer != nullptr) {
    m_frameBuffer->SetDisplayAttachment(m_attachment);
    server = m_frameBuffer->GetDisplayDataServer();
  }
  {
    // The lock covers the size check and the conversion together, so the bitmap can't be replaced
    // between them. It is released before the window is told to repaint, since the WM_PAINT
    // handler takes the same lock.
    MutexLock lock(m_bitmapLock);
    // With no bitmap or no server the repaint is skipped too. A mere size mismatch below still
    // repaints, with the bitmap's previous content.
    if (m_bitmap == nullptr || server == nullptr) return;
    // An image of another size would be written past the bitmap.
    if (server->GetWidth() == m_bitmap->Width() && server->GetHeight() == m_bitmap->Height())
      server->GetBytes(m_toneMap, m_gamma, m_bitmap->Bits(), IDisplayDataServer::kByteFormat_BGR, 4);
  }
  if (m_window != nullptr) {
    InvalidateRect(m_window, nullptr, FALSE);
    // Posted and not sent, so Update returns without waiting for the window to handle the message.
    PostMessage(m_window, WM_PAINT, 0, 0);
  }
}

void FrameBufferDisplayEmbedded::Show() {
  if (m_window != nullptr) ShowWindow(m_window, SW_SHOW);
}

void FrameBufferDisplayEmbedded::Hide() {
  if (m_window != nullptr) ShowWindow(m_window, SW_HIDE);
}

// Gamma is applied during conversion, so a new value needs a full Update and not just a Repaint.
void FrameBufferDisplayEmbedded::SetGamma(float gamma) {
  if (gamma == m_gamma) return;
  m_gamma = gamma;
  Update();
}

// Null and duplicates are ignored, so a listener is called once per event however often it is
// added.
void FrameBufferDisplayEmbedded::AddListener(IDisplayNotifyCallback* listener) {
  if (listener == nullptr) return;
  // A listener removed during a running Notify is still in m_listeners and only marked. Adding it
  // back takes a mark away instead of appending a second entry.
  auto removed = std::find(m_removedWhileNotifying.begin(), m_removedWhileNotifying.end(), listener);
  if (removed != m_removedWhileNotifying.end()) m_removedWhileNotifying.erase(removed);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

// While Notify runs, a removal is only recorded: erasing at once would shift the entries under its
// index and make it skip a listener. Outside Notify the entry goes immediately.
void FrameBufferDisplayEmbedded::RemoveListener(IDisplayNotifyCallback* listener) {
  if (m_notifying > 0) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
      m_removedWhileNotifying.push_back(listener);
    return;
  }
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void FrameBufferDisplayEmbedded::Notify(int code) {
  // A counter and not a flag, because a listener may trigger another Notify from its callback.
  ++m_notifying;
  // Listeners added meanwhile are called too; removed ones are skipped.
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    if (m_removedWhileNotifying.size() >= m_listeners.size()) break;
    IDisplayNotifyCallback* listener = m_listeners[i];
    if (std::find(m_removedWhileNotifying.begin(), m_removedWhileNotifying.end(), listener) !=
        m_removedWhileNotifying.end())
      continue;
    listener->OnDisplayEvent(code);
  }
  // Only the outermost call erases the marked listeners. An inner call that brings the count from
  // 2 to 1 leaves the list alone, as the outer loop is still indexing it.
  if (--m_notifying == 0) {
    for (IDisplayNotifyCallback* removed : m_removedWhileNotifying)
      m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), removed), m_listeners.end());
    m_removedWhileNotifying.clear();
  }
}

// Returns the replaced handler so that the caller can put it back later. Null turns handling off.
IDisplayMouseHandler* FrameBufferDisplayEmbedded::SetMouseHandler(IDisplayMouseHandler* handler) {
  IDisplayMouseHandler* previous = m_mouseHandler;
  m_mouseHandler = handler;
  return previous;
}

// The zoom is an exponent of two: at zoom 2 a length of 100 becomes 400, at zoom -1 a length of
// 101 becomes 50. The product is formed in 64 bits and then clamped.
int FrameBufferDisplayEmbedded::ToScreenLength(int imageLength) const {
  if (m_zoom >= 0) return ClampToInt(static_cast<int64_t>(imageLength) * (int64_t{1} << m_zoom));
  return imageLength / (1 << -m_zoom);
}

// Undoes ToScreenLength up to rounding: at zoom -1, 101 becomes 50 and comes back as 100. When
// zoomed in, the shift rounds down, so -1 at zoom 2 gives pixel -1 and not 0, which keeps points
// just outside the picture apart from its first pixel.
int FrameBufferDisplayEmbedded::ToImageLength(int screenLength) const {
  if (m_zoom >= 0) return screenLength >> m_zoom;
  return ClampToInt(static_cast<int64_t>(screenLength) * (int64_t{1} << -m_zoom));
}

// Goes from screen to client coordinates, takes off the centring offset, adds the scroll position
// and then undoes the zoom. With offset 50, scroll 0 and zoom 1, client x 70 gives (70 - 50) >> 1
// = 10. The result isn't clamped, so a point off the picture gives a coordinate outside the image.
void FrameBufferDisplayEmbedded::ScreenToImage(int result[2], const int screenPoint[2]) {
  POINT client = {screenPoint[0], screenPoint[1]};
  if (m_window != nullptr) ::ScreenToClient(m_window, &client);
  result[0] = ToImageLength(client.x - m_offset.x + m_scroll.x);
  result[1] = ToImageLength(client.y - m_offset.y + m_scroll.y);
}

// The same steps in reverse: pixel 10 at zoom 1 with offset 50 lands on client x 70, the pixel's
// top-left corner when zoomed in.
void FrameBufferDisplayEmbedded::ImageToScreen(int result[2], const int imagePoint[2]) {
  POINT client = {ToScreenLength(imagePoint[0]) + m_offset.x - m_scroll.x,
                  ToScreenLength(imagePoint[1]) + m_offset.y - m_scroll.y};
  if (m_window != nullptr) ::ClientToScreen(m_window, &client);
  result[0] = client.x;
  result[1] = client.y;
}

// Measures the parent's client area less the status bar, not this window, because ParentResized
// sizes this window from the result. Without a window or a parent both sizes are 0.
void FrameBufferDisplayEmbedded::GetViewSize(int& width, int& height) {
  width = height = 0;
  RECT client;
  if (m_window == nullptr || m_parent == nullptr || !GetClientRect(m_parent, &client)) return;
  const int bar = m_statusWindow != nullptr ? m_statusWindow->GetHeight() : 0;
  width = client.right - client.left;
  height = std::max(0, client.bottom - client.top - bar);
}

// Derives offset, scroll range and scroll bars from the zoom, the image size and the view size, so
// it must run after any of these changes. In an 800 pixel area a 400 pixel picture gets offset 200
// and range 0; a 1600 pixel one gets offset 0 and range 800, and a scroll of 900 is cut to 800.
void FrameBufferDisplayEmbedded::Layout() {
  int areaWidth = 0, areaHeight = 0;
  GetViewSize(areaWidth, areaHeight);
  const int sizes[2] = {ToScreenLength(m_imageWidth), ToScreenLength(m_imageHeight)};
  const int areas[2] = {areaWidth, areaHeight};
  int32_t* offsets[2] = {&m_offset.x, &m_offset.y};
  int32_t* scrolls[2] = {&m_scroll.x, &m_scroll.y};
  int32_t* ranges[2] = {&m_scrollRange.x, &m_scrollRange.y};
  for (int axis = 0; axis < 2; ++axis) {
    // A picture smaller than the area is centred and does not scroll.
    *offsets[axis] = sizes[axis] < areas[axis] ? (areas[axis] - sizes[axis]) / 2 : 0;
    if (sizes[axis] < areas[axis]) *scrolls[axis] = 0;
    *ranges[axis] = std::max(0, sizes[axis] - areas[axis]);
    *scrolls[axis] = std::clamp<int32_t>(*scrolls[axis], 0, *ranges[axis]);
  }
  if (m_window != nullptr) {
    // Both bar styles are cleared first, so a bar disappears once its axis has nothing left to
    // scroll.
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(m_window, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL);
    if (m_scrollRange.x > 0) style |= WS_HSCROLL;
    if (m_scrollRange.y > 0) style |= WS_VSCROLL;
    SetWindowLongPtr(m_window, GWL_STYLE, static_cast<LONG_PTR>(style));
  }
}

// Enough for changes of zoom, scroll or layout: the bitmap holds the whole image at its own size,
// so nothing has to be converted again.
void FrameBufferDisplayEmbedded::Repaint() {
  if (m_window != nullptr) InvalidateRect(m_window, nullptr, FALSE);
}

void FrameBufferDisplayEmbedded::ParentResized() {
  int width = 0, height = 0;
  GetViewSize(width, height);
  if (m_window != nullptr) MoveWindow(m_window, 0, 0, width, height, TRUE);
  Layout();
  Repaint();
}

void FrameBufferDisplayEmbedded::FitParentToImage() {
  RECT rect;
  if (m_parent == nullptr || !GetWindowRect(m_parent, &rect)) return;
  const int bar = m_statusWindow != nullptr ? m_statusWindow->GetHeight() : 0;
  // The bar's height is added because GetViewSize takes it off again. An 800 x 600 image with a
  // bar of 20 asks for a parent of 810 x 630.
  MoveWindow(m_parent, rect.left, rect.top, m_imageWidth + 10, m_imageHeight + 10 + bar, TRUE);
  Layout();
}

// A positive direction zooms out, halving the picture, and any other zooms in. The point comes in
// as screen coordinates and is handed back as client coordinates, but stays untouched when the
// zoom limit stops the call.
void FrameBufferDisplayEmbedded::Zoom(int direction, int point[2]) {
  const int zoom = direction > 0 ? m_zoom - 1 : m_zoom + 1;
  if (zoom < kMinZoom || zoom > kMaxZoom) return;
  POINT client = {point[0], point[1]};
  if (m_window != nullptr) ::ScreenToClient(m_window, &client);
  point[0] = client.x;
  point[1] = client.y;
  // Must be worked out before m_zoom changes, since offset, scroll and zoom here all belong to the
  // old view.
  const int image[2] = {ToImageLength(client.x - m_offset.x + m_scroll.x),
                        ToImageLength(client.y - m_offset.y + m_scroll.y)};
  m_zoom = zoom;
  // Has to come before the scroll is set: the lines below need the offset and range of the new
  // zoom.
  Layout();
  // The image pixel under the point stays under it.
  m_scroll.x = std::clamp<int32_t>(ToScreenLength(image[0]) - (client.x - m_offset.x), 0, m_scrollRange.x);
  // From zoom 0 to 1 with no offset or scroll, client y 100 shows image row 100. That row now lies
  // at 200, so a scroll of 200 - 100 = 100 keeps it in place, if the range allows.
  m_scroll.y = std::clamp<int32_t>(ToScreenLength(image[1]) - (client.y - m_offset.y), 0, m_scrollRange.y);
  Repaint();
}

void FrameBufferDisplayEmbedded::OnScroll(bool horizontal, int request, int position) {
  int32_t& scroll = horizontal ? m_scroll.x : m_scroll.y;
  const int32_t range = horizontal ? m_scrollRange.x : m_scrollRange.y;
  int area[2] = {0, 0};
  GetViewSize(area[0], area[1]);
  // At least 1, so that a page request still moves the view when GetViewSize reports 0.
  const int page = std::max(1, horizontal ? area[0] : area[1]);
  switch (request) {
    case SB_LINEUP: scroll -= kScrollLine; break;
    case SB_LINEDOWN: scroll += kScrollLine; break;
    case SB_PAGEUP: scroll -= page; break;
    case SB_PAGEDOWN: scroll += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: scroll = position; break;
    case SB_TOP: scroll = 0; break;
    case SB_BOTTOM: scroll = range; break;
    // Other requests, such as the end-of-scroll one, change nothing and cause no repaint.
    default: return;
  }
  // One clamp serves all the cases above: a line up from 10 gives -6 and ends at 0.
  scroll = std::clamp<int32_t>(scroll, 0, range);
  Repaint();
}

// Pairs a client rectangle with the image pixels that fill it. For an image 1000 wide at zoom 1, a
// client width of 800 and a scroll of 200, the target is 800 wide and the source runs from 100 to
// 100 + 400 = 500. Without a window both rectangles are empty.
FrameBufferDisplayEmbedded::PaintLayout FrameBufferDisplayEmbedded::GetPaintLayout() {
  PaintLayout layout{};
  RECT client = {0, 0, 0, 0};
  if (m_window != nullptr) GetClientRect(m_window, &client);
  const int width = std::min(ToScreenLength(m_imageWidth), static_cast<int>(client.right));
  const int height = std::min(ToScreenLength(m_imageHeight), static_cast<int>(client.bottom));
  layout.image = {m_offset.x, m_offset.y, m_offset.x + width, m_offset.y + height};
  // The scroll positions move the picture: the source starts that far in.
  const int x = ToImageLength(m_scroll.x), y = ToImageLength(m_scroll.y);
  layout.source = {x, y, std::min(m_imageWidth, x + ToImageLength(width)), std::min(m_imageHeight, y + ToImageLength(height))};
  return layout;
}

// Each item has two numbers: the id, which the caller keeps and listeners receive through Notify,
// and the command, which the menu sends. Both counters only go up here, so a removed item's
// numbers aren't handed out again.
bool FrameBufferDisplayEmbedded::AddMenuItem(const char* text, int& id) {
  if (text == nullptr) return false;
  id = m_nextItemId++;
  m_menuItems.push_back({text, id, m_nextCommand++});
  return true;
}

// An unknown id does nothing. A menu built earlier may still list the item, but RunCommand then
// finds no match and ignores the choice.
void FrameBufferDisplayEmbedded::RemoveMenuItem(int id) {
  m_menuItems.erase(std::remove_if(m_menuItems.begin(), m_menuItems.end(),
                                   [id](const MenuItem& item) { return item.id == id; }),
                    m_menuItems.end());
}

// The caller must destroy the returned menu. Check marks, channels and attachments are taken as
// they stand at the time of the call, so a menu goes stale when they change.
HMENU FrameBufferDisplayEmbedded::BuildPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  auto add = [menu](int command, const std::string& text, bool checked) {
    AppendMenu(menu, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(command), text.c_str());
  };
  if (m_frameBuffer != nullptr) {
    add(kCommandEndSession, "End &Session", false);
    if (m_sampler != nullptr) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      add(kCommandShowImage, "Display Color", !m_showChannel);
      std::vector<std::string> channels;
      m_sampler->GetDisplayChanList(channels);
      // Capped to the size of the command range, or later channels would get commands that
      // RunCommand reads as something else.
      const int count = std::min<int>(static_cast<int>(channels.size()), kCommandLastChannel - kCommandFirstChannel + 1);
      for (int i = 0; i < count; ++i)
        add(kCommandFirstChannel + i, "Display " + channels[i], m_showChannel && m_channel == i);
    }
    const int attachments = std::min(m_frameBuffer->GetNumAttachments(), kCommandLastAttachment - kCommandFirstAttachment + 1);
    // With a single attachment there is nothing to choose, so the section is left out.
    if (attachments > 1) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      for (int i = 0; i < attachments; ++i)
        add(kCommandFirstAttachment + i, "Display \"" + m_frameBuffer->GetAttachmentName(i) + "\"",
            !m_showChannel && m_attachment == i);
    }
    if (m_displayModes != nullptr) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      const int current = kCommandFirstDisplayMode + static_cast<int>(m_displayModes->GetDisplayMode());
      for (int i = 0; i < static_cast<int>(std::size(kDisplayModeNames)); ++i)
        add(kCommandFirstDisplayMode + i, kDisplayModeNames[i], kCommandFirstDisplayMode + i == current);
    }
  } else {
    add(kCommandClose, "&Close", false);
  }
  if (!m_menuItems.empty()) {
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    for (const MenuItem& item : m_menuItems) add(item.command, item.text, false);
  }
  return menu;
}

// Finds the kind of command by its range and the index by subtracting the range's start. The range
// of added items has no upper end and is tested last.
void FrameBufferDisplayEmbedded::RunCommand(int command) {
  if (command == kCommandEndSession) {
    Notify(kDisplayEvent_EndSession);
  } else if (command == kCommandClose) {
    if (m_parent != nullptr) SendMessage(m_parent, WM_CLOSE, 0, 0);
  } else if (command == kCommandShowImage) {
    // m_attachment is kept, so this returns to the attachment shown before the channel.
    m_showChannel = false;
    Update();
  } else if (command >= kCommandFirstChannel && command <= kCommandLastChannel) {
    m_showChannel = true;
    m_channel = command - kCommandFirstChannel;
    Update();
  } else if (command >= kCommandFirstAttachment && command <= kCommandLastAttachment) {
    // Needed because Update prefers the sampler's channel for as long as this flag is set.
    m_showChannel = false;
    m_attachment = command - kCommandFirstAttachment;
    Update();
  } else if (command >= kCommandFirstDisplayMode && command <= kCommandLastDisplayMode) {
    if (m_displayModes != nullptr)
      m_displayModes->SetDisplayMode(IMgrDisplayModes::DisplayMode(command - kCommandFirstDisplayMode), true);
  } else if (command >= kCommandFirstAddedItem) {
    for (const MenuItem& item : m_menuItems) {
      if (item.command != command) continue;
      Notify(item.id);
      // Leaving at once matters: a listener may have added or removed menu items during Notify,
      // which would invalidate this loop's iterators.
      break;
    }
  }
}

LRESULT FrameBufferDisplayEmbedded::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered before the lookup because Windows can send this message before the window has been
  // tied to its object.
  if (message == WM_GETMINMAXINFO) return 1;
  auto* display = static_cast<FrameBufferDisplayEmbedded*>(WindowObject(window, message, lParam));
  // Messages that still arrive after WM_DESTROY has cleared m_window are dropped here.
  if (display == nullptr || display->m_window != window) return 0;
  return display->OnMessage(message, wParam, lParam);
}

LRESULT FrameBufferDisplayEmbedded::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      MutexLock lock(m_bitmapLock);
      ++m_paints;
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background is already erased, which avoids a flash of the grey class brush
      // before each repaint.
      return 1;
    case WM_DESTROY:
      // Cleared before the listeners are told, so that calls they make back into the display skip
      // the window that is going away.
      m_window = nullptr;
      Notify(kDisplayEvent_WindowDestroyed);
      return 0;
    case WM_COMMAND:
      RunCommand(LOWORD(wParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(message == WM_HSCROLL, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
      return 0;
    default:
      // Relies on the five mouse messages having consecutive values, from WM_MOUSEMOVE at 0x200 to
      // WM_RBUTTONDOWN at 0x204.
      if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDOWN) return OnMouse(message, wParam, lParam);
      return DefWindowProc(m_window, message, wParam, lParam);
  }
}

// The mouse handler comes first and can take the event by returning true. Next a right click
// rebuilds the popup menu if that is enabled, and what is left goes to the parent.
LRESULT FrameBufferDisplayEmbedded::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  // Indexed by message - WM_MOUSEMOVE, so the order must follow the message values: WM_LBUTTONUP,
  // 0x202, picks entry 2, kLeftUp.
  static const int kEvents[] = {IDisplayMouseHandler::kMove, IDisplayMouseHandler::kLeftDown,
                                IDisplayMouseHandler::kLeftUp, IDisplayMouseHandler::kLeftDoubleClick,
                                IDisplayMouseHandler::kRightDown};
  const int point[2] = {LowCoordinate(lParam), HighCoordinate(lParam)};
  if (m_mouseHandler != nullptr && m_mouseHandler->HandleMouse(m_window, kEvents[message - WM_MOUSEMOVE], point))
    return 0;
  if (message == WM_RBUTTONDOWN && m_popupEnabled) {
    // The display holds one menu at a time; the last one is destroyed by the destructor.
    if (m_popupMenu != nullptr) DestroyMenu(m_popupMenu);
    m_popupMenu = BuildPopupMenu();
    return 0;
  }
  return m_parent != nullptr ? SendMessage(m_parent, message, wParam, lParam) : 0;
}

}  // namespace Orvex::Render
