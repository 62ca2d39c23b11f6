// The built-in edit, button, progress-bar and trackbar controls.
#include <algorithm>

#include <ui/Controls.h>
#include <ui/Dialog.h>
#include <ui/Window.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Runs the edit, button, progress-bar and trackbar controls as window procedures whose state lives
// in the shared Window record. Small helpers look that record up by handle under StateLock(), so a
// dead handle reads as zero and writes nothing. Edits made by typing and clicks on buttons are
// reported to the parent as WM_COMMAND, with the control's id in the low word and the notification
// code in the high word. The report goes out after the helper has released the lock, because the
// parent's procedure must run without it. Messages a control does not handle go to
// DefWindowProc().
void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
              reinterpret_cast<LPARAM>(control));
}

// The selection of an edit control, ordered and inside its text.
void ClampSelection(Window& window) {
  // The text may have become shorter since the offsets were stored, so both are brought into range
  // before they are ordered. With 5 bytes of text, a start of 9 and an end of 2 become 5 and 2,
  // then swap to 2 and 5.
  const int length = static_cast<int>(window.text.size());
  window.selStart = std::clamp(window.selStart, 0, length);
  window.selEnd = std::clamp(window.selEnd, 0, length);
  if (window.selStart > window.selEnd) std::swap(window.selStart, window.selEnd);
}

// Replaces the selection by `text` (a character of -1 deletes the one
// before the caret when nothing is selected) and puts the caret after it.
bool ReplaceSelection(HWND hwnd, const std::string& text, bool backspace) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Window* window = FindWindow(hwnd);
  // False means that no edit took place: dead handle, read-only control, or Backspace at the start
  // of the text. The WM_CHAR code relies on this to decide whether EN_CHANGE is due.
  if (window == nullptr || (window->style & ES_READONLY)) return false;
  // std::string::replace throws when its start lies past the end, so stale offsets must be
  // corrected first.
  ClampSelection(*window);
  if (backspace && window->selStart == window->selEnd) {
    if (window->selStart == 0) return false;
    // Widening the empty selection to the left turns Backspace into an ordinary replacement by
    // empty text. A caret at 3 becomes the range 2 to 3, and ends at 2.
    --window->selStart;
  }
  window->text.replace(static_cast<size_t>(window->selStart),
                       static_cast<size_t>(window->selEnd - window->selStart), text);
  // The selection collapses behind the inserted bytes: replacing 2 to 5 by four bytes leaves the
  // caret at 6.
  window->selStart = window->selEnd = window->selStart + static_cast<int>(text.size());
  return true;
}

// Writes both bounds under one lock, so StorePosition() cannot clamp against a half-changed pair.
// The position is left as it is; the trackbar clamps it in a second step.
void StoreRange(HWND hwnd, int low, int high) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (Window* window = FindWindow(hwnd)) {
    window->rangeMin = low;
    window->rangeMax = high;
  }
}

// Answers the previous position.
int StorePosition(HWND hwnd, int position, bool clamp) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return 0;
  const int previous = window->position;
  // std::clamp needs its lower bound first, and a range may be stored reversed. With a range of
  // 100 to 0, a position of 130 still becomes 100.
  if (clamp) position = std::clamp(position, std::min(window->rangeMin, window->rangeMax),
                                   std::max(window->rangeMin, window->rangeMax));
  window->position = position;
  return previous;
}

// The member pointer lets one locked lookup serve the different int fields. A dead handle answers
// 0, which a caller cannot tell from a stored 0.
int ReadField(HWND hwnd, int Window::*field) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Window* window = FindWindow(hwnd);
  return window ? window->*field : 0;
}

void WriteField(HWND hwnd, int Window::*field, int value) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (Window* window = FindWindow(hwnd)) window->*field = value;
}

// Answers the previous value.
int ExchangeField(HWND hwnd, int Window::*field, int value) {
  // Reading and writing under the same lock ensures that the answered value is the one this call
  // replaced.
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Window* window = FindWindow(hwnd);
  if (window == nullptr) return 0;
  const int previous = window->*field;
  window->*field = value;
  return previous;
}

}  // namespace

LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR: {
      const unsigned int c = static_cast<unsigned int>(wParam);
      // Enter and Escape do nothing in a one-line edit; other control
      // characters but Backspace are not typed.
      if (c == '\b') {
        if (ReplaceSelection(hwnd, std::string(), true)) NotifyParent(hwnd, EN_CHANGE);
      } else if (c >= 0x20) {
        // The character is made a zero-terminated wide string for the conversion. It may grow to
        // several bytes, as 0xE9 becomes two, and the caret then moves by that many.
        const wchar_t wide[2] = {static_cast<wchar_t>(c), 0};
        if (ReplaceSelection(hwnd, Utf8FromWide(wide), false)) NotifyParent(hwnd, EN_CHANGE);
      }
      return 0;
    }
    case EM_REPLACESEL:
      // A null pointer counts as empty text, which deletes the selection.
      ReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
      return 0;
    case EM_SETSEL: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      Window* window = FindWindow(hwnd);
      if (window == nullptr) return 0;
      const int length = static_cast<int>(window->text.size());
      const int start = static_cast<int>(static_cast<intptr_t>(wParam));
      const int end = static_cast<int>(lParam);
      // A start of -1 drops the selection and leaves the caret at its end: 2 to 5 becomes 5 to 5.
      if (start == -1) {
        window->selStart = window->selEnd = std::clamp(window->selEnd, 0, length);
      } else {
        window->selStart = start;
        // A negative end means the end of the text, so 0 and -1 select everything.
        // ClampSelection() also orders the pair, so 4 and 1 are stored as 1 and 4.
        window->selEnd = end < 0 ? length : end;
        ClampSelection(*window);
      }
      return 0;
    }
    case EM_GETSEL: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      Window* window = FindWindow(hwnd);
      if (window == nullptr) return 0;
      ClampSelection(*window);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(window->selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(window->selEnd);
      // The packed answer has 16 bits for each offset; beyond 65535 only the values written
      // through the pointers are complete.
      return MAKELONG(static_cast<WORD>(window->selStart), static_cast<WORD>(window->selEnd));
    }
    case EM_SCROLLCARET: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      if (Window* window = FindWindow(hwnd)) ++window->caretScrolls;
      return 0;
    }
    case WM_SETTEXT: {
      // The text is handled first, then the selection goes back to the start, since the old
      // offsets belonged to the old text.
      LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
      WriteField(hwnd, &Window::selStart, 0);
      WriteField(hwnd, &Window::selEnd, 0);
      return result;
    }
    case WM_SETFOCUS:
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      Window* window = FindWindow(hwnd);
      return window ? static_cast<LRESULT>(window->checked) : 0;
    }
    case BM_SETCHECK: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      if (Window* window = FindWindow(hwnd)) window->checked = static_cast<UINT>(wParam);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) NotifyParent(hwnd, BN_CLICKED);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT ProgressControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PBM_SETRANGE32:
      StoreRange(hwnd, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case PBM_GETRANGE:
      // A nonzero wParam asks for the lower bound, zero for the upper one.
      return ReadField(hwnd, wParam ? &Window::rangeMin : &Window::rangeMax);
    case PBM_SETPOS:
      return StorePosition(hwnd, static_cast<int>(static_cast<intptr_t>(wParam)), true);
    case PBM_GETPOS:
      return ReadField(hwnd, &Window::position);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT TrackbarControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TBM_SETRANGE:
      // The bounds are packed as 16-bit words, and the int16_t casts restore their sign:
      // 0x0064FFF6 gives a range of -10 to 100.
      StoreRange(hwnd, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
      // Storing the current position again forces it into the new range: 80 becomes 50 when the
      // range shrinks to 0 to 50.
      StorePosition(hwnd, ReadField(hwnd, &Window::position), true);
      return 0;
    case TBM_SETRANGEMIN:
      WriteField(hwnd, &Window::rangeMin, static_cast<int>(lParam));
      StorePosition(hwnd, ReadField(hwnd, &Window::position), true);
      return 0;
    case TBM_SETRANGEMAX:
      WriteField(hwnd, &Window::rangeMax, static_cast<int>(lParam));
      StorePosition(hwnd, ReadField(hwnd, &Window::position), true);
      return 0;
    case TBM_GETRANGEMIN:
      return ReadField(hwnd, &Window::rangeMin);
    case TBM_GETRANGEMAX:
      return ReadField(hwnd, &Window::rangeMax);
    case TBM_SETPOS:
      StorePosition(hwnd, static_cast<int>(lParam), true);
      return 0;
    case TBM_GETPOS:
      return ReadField(hwnd, &Window::position);
    case TBM_SETLINESIZE:
      return ExchangeField(hwnd, &Window::lineSize, static_cast<int>(lParam));
    case TBM_GETLINESIZE:
      return ReadField(hwnd, &Window::lineSize);
    case TBM_SETPAGESIZE:
      return ExchangeField(hwnd, &Window::pageSize, static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
      return ReadField(hwnd, &Window::pageSize);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace ui::detail
