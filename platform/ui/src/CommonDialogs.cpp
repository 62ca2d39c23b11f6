// Message boxes and file dialogs as recorders with test hooks.
#include <cstdio>

#include <ui/CommonDialogs.h>
#include <ui/Dialog.h>
#include <ui/TestControl.h>

#include "Internal.h"

namespace ui::detail {

// Replaces message boxes and file dialogs with recorded calls that a test hook can answer. Without
// a hook, a message box prints to stderr and returns a fixed answer, and a file dialog returns
// FALSE. Records and hooks are shared by the process under StateLock, while the extended error is
// kept per thread.
void ResetDialogs();

namespace {

std::vector<ui::test::RecordedMessageBox>& RecordedBoxes() {
  static auto& boxes = *new std::vector<ui::test::RecordedMessageBox>();
  return boxes;
}
std::function<int(const ui::test::RecordedMessageBox&)>& BoxHook() {
  static auto& hook = *new std::function<int(const ui::test::RecordedMessageBox&)>();
  return hook;
}
std::vector<ui::test::RecordedFileDialog>& RecordedFileDialogs() {
  static auto& dialogs = *new std::vector<ui::test::RecordedFileDialog>();
  return dialogs;
}
std::function<bool(FileDialogRequest&)>& FileHook() {
  static auto& hook = *new std::function<bool(FileDialogRequest&)>();
  return hook;
}
thread_local DWORD t_fileDialogError = 0;

// The answer of a message box nobody is there to click.
int UnattendedAnswer(UINT type) {
  // The low four bits hold the button set, so icon flags do not matter: MB_YESNO with
  // MB_ICONQUESTION is 0x24, masked to 4, and gives IDNO.
  switch (type & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

BOOL RunFileDialog(bool save, FileDialogRequest* request) {
  // Cleared first, so that FALSE with error 0 reads as a cancelled dialog and not as a failure.
  t_fileDialogError = 0;
  if (request == nullptr) return FALSE;
  std::function<bool(FileDialogRequest&)> hook;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    RecordedFileDialogs().push_back({save, *request});
    // Copied so that it can run after the lock is released, and so that replacing the hook
    // meanwhile does not destroy the one running.
    hook = FileHook();
  }
  if (ConsumeFailure(ui::test::Operation::kFileDialog)) {
    t_fileDialogError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  if (!hook) return FALSE;
  // The hook edits a copy, so a cancelled or oversized answer leaves the caller's request
  // unchanged.
  FileDialogRequest answer = *request;
  if (!hook(answer)) return FALSE;
  // The extra one is room for a terminating zero: a maxFileName of 10 accepts names of up to 9
  // bytes.
  if (answer.fileName.size() + 1 > request->maxFileName) {
    t_fileDialogError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  // Only these two fields are handed back; other changes by the hook are dropped.
  request->fileName = answer.fileName;
  request->filterIndex = answer.filterIndex;
  return TRUE;
}

}  // namespace

void ResetRecorders() {
  ResetDialogs();
  ResetSendObserver();
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  RecordedBoxes().clear();
  BoxHook() = nullptr;
  RecordedFileDialogs().clear();
  FileHook() = nullptr;
}

}  // namespace ui::detail

using namespace ui::detail;

namespace {

int ShowMessageBox(const ui::test::RecordedMessageBox& record) {
  std::function<int(const ui::test::RecordedMessageBox&)> hook;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    RecordedBoxes().push_back(record);
    hook = BoxHook();
  }
  if (hook) return hook(record);
  fprintf(stderr, "[%s] %s\n", record.caption.c_str(), record.text.c_str());
  return UnattendedAnswer(record.type);
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // Null strings are recorded as empty, and the last field tells this call from the wide one.
  return ShowMessageBox({owner, text ? text : "", caption ? caption : "", type, false});
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return ShowMessageBox({owner, Utf8FromWide(text), Utf8FromWide(caption), type, true});
}

BOOL GetOpenFileName(FileDialogRequest* request) { return RunFileDialog(false, request); }
BOOL GetSaveFileName(FileDialogRequest* request) { return RunFileDialog(true, request); }
DWORD CommDlgExtendedError() { return t_fileDialogError; }

namespace ui::test {

std::vector<RecordedMessageBox> MessageBoxes() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Copied under the lock, so boxes shown later do not alter the list the test holds.
  return RecordedBoxes();
}

void SetMessageBoxHook(std::function<int(const RecordedMessageBox&)> hook) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  BoxHook() = std::move(hook);
}

std::vector<RecordedFileDialog> FileDialogs() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return RecordedFileDialogs();
}

void SetFileDialogHook(std::function<bool(FileDialogRequest& request)> hook) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  FileHook() = std::move(hook);
}

}  // namespace ui::test
