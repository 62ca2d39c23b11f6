// The "RICHEDIT" control: a child window that operates a RichText model
// through the edit messages, and the control libraries that register it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include <ui/Clipboard.h>
#include <ui/Errors.h>
#include <ui/Library.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Counts whole lines, as the division drops a partial one. The result is at least 1, even for a
// tiny window or one whose size cannot be read.
int VisibleLines(HWND hwnd) {
  RECT client;
  if (!GetClientRect(hwnd, &client)) return 1;
  return std::max(1, static_cast<int>((client.bottom - client.top) / kRichEditLineHeight));
}

// Returns the number of bytes the callback accepted. A text of 10000 bytes goes out as 4096, 4096
// and 1808 if each piece is taken whole.
LRESULT StreamOut(RichText& text, EDITSTREAM* stream) {
  if (stream == nullptr || stream->pfnCallback == nullptr) return 0;
  std::string plain = text.PlainText();
  // Handed out in pieces, as a control with a fixed transfer buffer does.
  const size_t kPiece = 4096;
  size_t done = 0;
  while (done < plain.size()) {
    int32_t count = static_cast<int32_t>(std::min(kPiece, plain.size() - done));
    // A separate copy, since the callback receives a writable pointer.
    std::string piece = plain.substr(done, static_cast<size_t>(count));
    int32_t written = 0;
    DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<uint8_t*>(piece.data()),
                                      count, &written);
    if (error != 0) {
      stream->dwError = error;
      break;
    }
    // A callback that takes nothing ends the transfer without an error; going on would offer the
    // same piece forever.
    if (written <= 0) break;
    // Advances by what was taken, so after 1000 of 4096 bytes the next piece starts at 1000. The
    // minimum keeps a callback that reports too much from skipping text.
    done += static_cast<size_t>(std::min(written, count));
  }
  return static_cast<LRESULT>(done);
}

void CopySelection(RichText& text) {
  std::string selected = text.SelectedText();
  // With nothing selected the clipboard keeps its content.
  if (selected.empty()) return;
  if (!OpenClipboard(nullptr)) return;
  // The extra byte is the terminating zero, which CF_TEXT data includes.
  if (EmptyClipboard()) SetClipboardData(CF_TEXT, selected.c_str(), selected.size() + 1);
  CloseClipboard();
}

}  // namespace

// Text, selection and scroll messages go to the RichText model, while style, background and font
// live in the Window record and are changed under StateLock. A window without a model falls back
// to DefWindowProc.
LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RichText* text = GetRichText(hwnd);
  if (text == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_GETTEXTLENGTH:
    case EM_GETTEXTLENGTHEX:
      return text->Length();
    case EM_GETSEL: {
      int32_t start, end;
      text->GetSelection(&start, &end);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed result holds the low 16 bits of each end, so position 70000 comes back as 4464.
      // The pointers receive the full values.
      return MAKEWPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case EM_SETSEL:
      // The casts keep -1 negative, which SetSelection reads as the end of the text: 0 and -1
      // select everything.
      text->SetSelection(static_cast<int32_t>(static_cast<intptr_t>(wParam)), static_cast<int32_t>(lParam));
      return 0;
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      if (range) text->GetSelection(&range->cpMin, &range->cpMax);
      return 0;
    }
    case EM_EXSETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lParam);
      if (range) text->SetSelection(range->cpMin, range->cpMax);
      int32_t start, end;
      // Read back after the change, because the model limits and orders the range. The answer is
      // the resulting end, also when no range was given.
      text->GetSelection(&start, &end);
      return end;
    }
    case EM_GETSCROLLPOS:
      if (lParam) *reinterpret_cast<POINT*>(lParam) = text->ScrollPosition();
      return 1;
    case EM_SETSCROLLPOS:
      if (lParam) text->SetScrollPosition(*reinterpret_cast<POINT*>(lParam));
      return 1;
    case EM_SCROLLCARET:
      text->ScrollToCaret(VisibleLines(hwnd));
      return 0;
    case EM_SETCHARFORMAT: {
      auto* format = reinterpret_cast<const CHARFORMAT*>(lParam);
      if (format == nullptr) return 0;
      // Starts from the insertion format, so attributes that the mask does not name keep that
      // format's values.
      CharacterFormat next = text->InsertionFormat();
      if (format->dwMask & CFM_COLOR)
        next.color = (format->dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : format->crTextColor;
      if (format->dwMask & CFM_BOLD) next.bold = (format->dwEffects & CFE_BOLD) != 0;
      // FormatSelection works on the selection, so the whole text is selected for a moment and the
      // old selection restored. With an empty text this changes the insertion format instead.
      if (wParam & SCF_ALL) {
        int32_t start, end;
        text->GetSelection(&start, &end);
        text->SetSelection(0, -1);
        text->FormatSelection(next);
        text->SetSelection(start, end);
      } else {
        text->FormatSelection(next);
      }
      return 1;
    }
    case EM_REPLACESEL:
      // A null text deletes the selection.
      text->ReplaceSelection(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case WM_CLEAR:
      // Unlike EM_REPLACESEL, this message respects the read-only style.
      if (!IsReadOnly(hwnd)) {
        int32_t start, end;
        text->GetSelection(&start, &end);
        CharacterFormat keep = text->InsertionFormat();
        text->ReplaceSelection("");
        text->SetInsertionFormat(keep);
      }
      return 0;
    case WM_COPY:
      CopySelection(*text);
      return 0;
    case EM_SETREADONLY: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      if (Window* window = FindWindow(hwnd))
        window->style = wParam ? (window->style | ES_READONLY) : (window->style & ~ES_READONLY);
      return 1;
    }
    case EM_SETBKGNDCOLOR: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      Window* window = FindWindow(hwnd);
      if (window == nullptr) return 0;
      // The old colour is the message's result, so a caller can restore it later.
      COLORREF old = window->background;
      window->background = static_cast<COLORREF>(lParam);
      return static_cast<LRESULT>(old);
    }
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      if (Window* window = FindWindow(hwnd)) window->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case EM_STREAMOUT:
      return StreamOut(*text, reinterpret_cast<EDITSTREAM*>(lParam));
    case WM_GETTEXT: {
      std::string plain = text->PlainText();
      // The size must be checked before the next line, where 0 minus 1 would wrap to a huge count.
      if (wParam == 0 || lParam == 0) return 0;
      // One byte is reserved for the terminator: a 10-byte buffer gets at most 9 bytes of text,
      // and 9 is returned.
      size_t count = std::min(plain.size(), static_cast<size_t>(wParam) - 1);
      memcpy(reinterpret_cast<char*>(lParam), plain.data(), count);
      reinterpret_cast<char*>(lParam)[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void RegisterRichEditClass() {
  WNDCLASS info = {};
  info.lpfnWndProc = RichEditProc;
  info.lpszClassName = kRichEditClass;
  info.cursor = IDC_ARROW;
  RegisterClass(&info);  // a second registration is refused harmlessly
}

}  // namespace ui::detail

namespace {

// A null name becomes an empty string, which LoadControlLibrary then refuses.
std::string Upper(const char* name) {
  std::string text = name ? name : "";
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::set<uintptr_t>& LoadedLibraries() {
  static auto& loaded = *new std::set<uintptr_t>();
  return loaded;
}

}  // namespace

// No library file is opened: the call registers the control's class and hands out a new handle.
// The name must be a bare file name in any case, so "riched20.dll" works but one with a directory
// does not. Loading twice gives two handles, each to be freed by FreeControlLibrary.
HMODULE LoadControlLibrary(const char* name) {
  using namespace ui::detail;
  // Checked first, so that a failure requested by a test happens whatever the name is.
  if (ConsumeFailure(ui::test::Operation::kLoadControlLibrary)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string upper = Upper(name);
  if (upper != "RICHED32.DLL" && upper != "RICHED20.DLL") {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  RegisterRichEditClass();
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  HMODULE module = MakeHandle<HMODULE>(NextHandleValue());
  LoadedLibraries().insert(HandleValue(module));
  return module;
}

BOOL FreeControlLibrary(HMODULE module) {
  using namespace ui::detail;
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Erasing doubles as the check: an unknown or already freed handle removes nothing and fails.
  // The window class stays registered.
  if (LoadedLibraries().erase(HandleValue(module)) == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
