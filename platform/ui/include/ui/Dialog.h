#pragma once
// Dialogs as models. A template (id, caption, size and controls) is kept as
// data; DialogBoxIndirect builds a window with one child per control, sends
// WM_INITDIALOG and then hands the dialog to the test driver (TestControl.h),
// which reads the controls and presses buttons. Without a driver, or when the
// driver returns before the dialog ended, the dialog is closed (WM_CLOSE,
// whose default is the IDCANCEL command); without a driver its text goes to
// stderr first. Nothing ever blocks.

#include <string>
#include <vector>

#include <ui/Handles.h>
#include <ui/Window.h>

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;
constexpr WORD BN_CLICKED = 0;

// Dialog styles.
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_SETFONT = 0x0040;

enum class ControlKind { kStatic, kEdit, kButton, kDefaultButton, kCheckBox, kGroupBox, kProgress, kTrackbar };

struct DialogControl {
  int id;
  ControlKind kind;
  std::string text;
  int x, y, width, height;  // dialog units
  DWORD style;              // ES_*, WS_* bits (WS_DISABLED starts it disabled)
};

struct DialogTemplate {
  int resourceId;
  std::string caption;
  DWORD style;
  DWORD exStyle;
  std::string fontFace;
  int fontPoints;
  int x, y, width, height;  // dialog units
  std::vector<DialogControl> controls;
};

const char* ControlClassName(ControlKind kind);

// Runs the dialog "modally" on the calling thread and answers what the
// dialog procedure gave EndDialog; -1 when the dialog cannot be created.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM initParam);
// A modeless dialog: the window and its controls are made and WM_INITDIALOG
// is sent; the dialog lives until it is destroyed. Null on failure.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM initParam);
// Marks the dialog ended with the result; a modeless dialog is hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Whether EndDialog was called for the dialog (TRUE for a dead window).
BOOL IsDialogEnded(HWND dialog);

// Dialog templates by resource id, process-wide. A second registration of
// an id with a different template is refused (FALSE); the same template
// again is accepted.
BOOL RegisterDialogTemplate(const DialogTemplate& dialog);
const DialogTemplate* FindDialogTemplate(int resourceId);
// The template a dialog window was made from (null for other windows).
const DialogTemplate* GetDialogTemplate(HWND dialog);
// The dialog's owner window as given to DialogBoxIndirectParam.
HWND GetDialogOwner(HWND dialog);
// Caption and every control's text, one per line (what goes to stderr).
std::string DescribeDialog(HWND dialog);
