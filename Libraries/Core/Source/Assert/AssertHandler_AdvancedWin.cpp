// The advanced dialog assert handler: the assertion's parts, the debug text
// about the asserting thread, minidumps and clipboard copies.
#include <Orvex/AssertHandlers_Windows.h>

#include <system_error>
#include <thread>

#include <ui/Clipboard.h>
#include <ui/Window.h>

#include <Orvex/DebugHelp.h>

#include <Orvex/CoreLibrary.h>

namespace Orvex {

namespace {

// One assertion's state, held on the stack of Assert. The dialog reaches it through a raw pointer,
// which stays valid because the modal dialog ends before Assert returns; the four leading fields
// just borrow the caller's arguments.
struct AdvancedAssertion {
  const char* expression = nullptr;
  int line = 0;
  const char* file = nullptr;
  const char* message = nullptr;
  std::string assertionText;
  std::string debugText;
  // Stays false when CollectDebugText gives up early. The debug text then holds a failure message,
  // which the dialog shows but CopyText leaves out.
  bool debugCollected = false;
  // Empty until a dump has been written, and emptied again when a later attempt fails.
  std::string dumpPath;
};

// Gives null for messages that arrive before WM_INITDIALOG has stored the pointer.
AdvancedAssertion* AssertionOf(HWND dialog) {
  return reinterpret_cast<AdvancedAssertion*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

void ShowAssertion(HWND dialog, const AdvancedAssertion& assertion) {
  SetWindowText(dialog, "");
  SetDlgItemText(dialog, kAssertEditDescription, assertion.message ? assertion.message : "");
  SetDlgItemText(dialog, kAssertEditExpression, assertion.expression ? assertion.expression : "");
  SetDlgItemText(dialog, kAssertEditFile, assertion.file ? assertion.file : "");
  SetDlgItemText(dialog, kAssertEditLine, std::to_string(assertion.line).c_str());
  // The text was collected before the dialog opened, so the next call replaces this at once.
  SetDlgItemText(dialog, kAssertEditCallStack, "Collecting Call Stack Data, please wait...");
  SetDlgItemText(dialog, kAssertEditCallStack, WithDialogLineEnds(assertion.debugText).c_str());
}

// The outcome's text is either the path or a message saying what failed, so both can go into the
// same field. The path is kept for copying just when the dump was written, and the copy button
// follows that state.
void CreateMiniDump(HWND dialog, AdvancedAssertion& assertion) {
  // Clears the result of an earlier attempt before the new dump is started.
  SetDlgItemText(dialog, kAssertEditMinidumpFile, "");
  MiniDumpOutcome outcome = WriteMiniDump(IsDlgButtonChecked(dialog, kAssertCheckFullDump) == BST_CHECKED);
  SetDlgItemText(dialog, kAssertEditMinidumpFile, outcome.text.c_str());
  assertion.dumpPath = outcome.written ? outcome.text : std::string();
  EnableWindow(GetDlgItem(dialog, kAssertButtonCopyMinidump), outcome.written);
}

void CopyText(HWND dialog, const AdvancedAssertion& assertion) {
  std::string text = assertion.assertionText;
  if (assertion.debugCollected) text += "\n\nCall Stack\n" + assertion.debugText;
  // CF_TEXT ends at a zero byte, so size() + 1 takes in the string's own terminator: "abc" is
  // copied as 4 bytes.
  CopyBytesToClipboard(dialog, CF_TEXT, std::string(text.c_str(), text.size() + 1));
}

INT_PTR AdvancedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Later messages do not carry the creation parameter, so the pointer is kept with the window.
    SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
    ShowAssertion(dialog, *reinterpret_cast<AdvancedAssertion*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  AdvancedAssertion* assertion = AssertionOf(dialog);
  if (assertion == nullptr) return FALSE;
  // The closing commands come first; the ids left over are the buttons that keep the dialog open.
  if (EndAssertDialogForCommand(dialog, LOWORD(wParam))) return TRUE;
  switch (LOWORD(wParam)) {
    case kAssertButtonCreateMinidump:
      CreateMiniDump(dialog, *assertion);
      return TRUE;
    case kAssertButtonCopyText:
      CopyText(dialog, *assertion);
      return TRUE;
    case kAssertButtonCopyMinidump:
      if (!assertion->dumpPath.empty())
        CopyBytesToClipboard(dialog, CF_HDROP, DropFileBytes(assertion->dumpPath));
      return TRUE;
    default:
      return FALSE;
  }
}

// Collects the debug text on a worker while the asserting thread waits for it.
void CollectOnWorker(const AssertingThread& thread, AdvancedAssertion& assertion) {
  // Capturing by reference works because the worker is joined before this function returns. Any
  // suspension notice is put in front of the debug text.
  auto collect = [&] {
    std::string suspension = SuspendAssertingThread(thread);
    assertion.debugText = suspension + CollectDebugText(thread, &assertion.debugCollected);
  };
  // The std::thread constructor throws system_error when no thread can be started; the same work
  // then runs on the asserting thread.
  try {
    std::thread worker(collect);
    worker.join();
  } catch (const std::system_error&) {
    collect();  // no thread to spare: collect here
  }
}

}  // namespace

int AssertHandler_AdvancedWin::Assert(const char* expression, int line, const char* file,
                                      const char* message) {
  AdvancedAssertion assertion;
  assertion.expression = expression;
  assertion.line = line;
  assertion.file = file;
  assertion.message = message;
  assertion.assertionText = BuildAssertionText(expression, line, file, message);
  // The frames must be taken here, on the asserting thread, since the worker has a stack of its
  // own. The 1 leaves out the frame of this method besides that of the capturing function.
  AssertingThread thread = CaptureAssertingThread(1);
  CollectOnWorker(thread, assertion);
  INT_PTR answer = DialogBoxIndirectParam(GetCoreModuleHandle(), &AdvancedAssertDialogTemplate(), nullptr,
                                          AdvancedDialogProc, reinterpret_cast<LPARAM>(&assertion));
  // A negative result means that the dialog could not be shown. Answering kIgnoreAlways lets the
  // program go on and keeps the same assertion from trying again.
  return answer < 0 ? kIgnoreAlways : static_cast<int>(answer);
}

AssertHandler_AdvancedWin& GetBuiltinAdvancedWinAssertHandler() {
  static AssertHandler_AdvancedWin handler;
  return handler;
}

namespace {

// The window handlers join the built-in ids when the library is loaded.
const bool g_registered = [] {
  // This can run before or after the initialisation of other files: the table of window handlers
  // is constant-initialised, so it is ready by then, and the getters build their handlers on first
  // use.
  RegisterBuiltinAssertHandler(kAssertHandler_BasicWin, &GetBuiltinBasicWinAssertHandler());
  RegisterBuiltinAssertHandler(kAssertHandler_AdvancedWin, &GetBuiltinAdvancedWinAssertHandler());
  return true;
}();

}  // namespace

}  // namespace Orvex
