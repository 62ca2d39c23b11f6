#pragma once
// Message boxes and open/save file dialogs. Each call is recorded; a test
// hook answers it (TestControl.h). Without a hook a message box prints its
// text to stderr and answers at once (IDOK for MB_OK, IDCANCEL when there is a
// cancel button, IDNO for yes/no), and a file dialog answers cancel.

#include <string>
#include <utility>
#include <vector>

#include <ui/Handles.h>

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The wide form: recorded (as UTF-8, marked wide) and answered the same way.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;

struct FileDialogRequest {
  HWND owner = nullptr;
  std::string title;
  // Pairs of display text and pattern list ("Text File (.txt)", "*.txt").
  std::vector<std::pair<std::string, std::string>> filters;
  int filterIndex = 1;
  std::string defaultExtension;
  std::string initialFolder;
  // In: the proposed file name; out: the chosen path.
  std::string fileName;
  // Longest path the caller accepts, counting the terminating zero.
  size_t maxFileName = 260;
  DWORD flags = 0;
};

// TRUE with request->fileName set on OK; FALSE on cancel or failure
// (CommDlgExtendedError tells them apart).
BOOL GetOpenFileName(FileDialogRequest* request);
BOOL GetSaveFileName(FileDialogRequest* request);
// 0 after a cancel, the failure code of the last failed file dialog else.
DWORD CommDlgExtendedError();
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
