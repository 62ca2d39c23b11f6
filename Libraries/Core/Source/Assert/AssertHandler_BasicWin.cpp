// The basic dialog assert handler.
#include <Orvex/AssertHandlers_Windows.h>

#include <ui/Clipboard.h>
#include <ui/Window.h>

#include <Orvex/CoreLibrary.h>

namespace Orvex {

namespace {

// The creation parameter is the address of the text in Assert, which outlives the dialog because
// the dialog is modal.
INT_PTR BasicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* text = reinterpret_cast<const std::string*>(lParam);
      // Kept with the window because the copy command comes in a later message, whose lParam is
      // not this pointer.
      SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
      SetDlgItemText(dialog, kAssertEditText, WithDialogLineEnds(*text).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (EndAssertDialogForCommand(dialog, LOWORD(wParam))) return TRUE;
      if (LOWORD(wParam) == kAssertButtonCopyText) {
        auto* text = reinterpret_cast<const std::string*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
        // Copies the original text with its bare '\n' line ends, not the converted text of the
        // edit control, and takes in the terminating zero that CF_TEXT needs.
        if (text) CopyBytesToClipboard(dialog, CF_TEXT, std::string(text->c_str(), text->size() + 1));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int AssertHandler_BasicWin::Assert(const char* expression, int line, const char* file,
                                   const char* message) {
  // A local string is enough here: DialogBoxIndirectParam returns after the dialog has closed, so
  // the pointer passed to it is not used beyond this call.
  std::string text = BuildAssertionText(expression, line, file, message);
  INT_PTR answer = DialogBoxIndirectParam(GetCoreModuleHandle(), &BasicAssertDialogTemplate(), m_parent,
                                          BasicDialogProc, reinterpret_cast<LPARAM>(&text));
  // A dialog that cannot be shown answers as a closed one.
  return answer < 0 ? kIgnoreAlways : static_cast<int>(answer);
}

// Being built on first use, the handler can be registered while the library's global objects are
// still being initialised.
AssertHandler_BasicWin& GetBuiltinBasicWinAssertHandler() {
  static AssertHandler_BasicWin handler;
  return handler;
}

}  // namespace Orvex
