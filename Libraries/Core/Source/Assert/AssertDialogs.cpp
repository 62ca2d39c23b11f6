// Dialog templates and texts shared by the two dialog assert handlers.
#include <Orvex/AssertHandlers_Windows.h>

#include <ui/Clipboard.h>
#include <ui/Window.h>

#include "Assert/AssertText.h"

namespace Orvex {

namespace {

// Both dialogs share these values, so a change to the caption, font or edit styles reaches the
// basic and the advanced template alike.
const char kCaption[] = "Orvex Assertion Failed";
const char kFontFace[] = "MS Shell Dlg";
const int kFontPoints = 8;
// DS_SETFONT makes the font name and point size part of the template, and WS_SYSMENU supplies the
// close box that EndAssertDialogForCommand answers as IDCANCEL.
const DWORD kDialogStyle = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Read-only edits instead of static texts let the user select and scroll the contents without
// changing them.
const DWORD kMultiLineEdit = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER;
const DWORD kLineEdit = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;

// Writes the low byte first whatever the byte order of the machine: 20 becomes 14 00 00 00.
void PutLittleEndian32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

// The template is built on the first call and lives until the program ends, so the handler can
// pass its address on. Numbers after each text are x, y, width and height; the right-hand controls
// end at 126 + 50 = 176, which leaves the same margin of 7 in the width of 183 as on the left.
const DialogTemplate& BasicAssertDialogTemplate() {
  static const DialogTemplate dialog = {
      kAssertDialogBasic, kCaption, kDialogStyle, WS_EX_TOPMOST, kFontFace, kFontPoints, 0, 0, 183, 122,
      {
          {kAssertEditText, ControlKind::kEdit, "", 7, 7, 169, 74, kMultiLineEdit},
          {kAssertButtonIgnore, ControlKind::kDefaultButton, "Ignore", 7, 101, 50, 14, 0},
          {kAssertButtonIgnoreAlways, ControlKind::kButton, "Ignore Always", 63, 101, 56, 14, 0},
          {kAssertButtonDebug, ControlKind::kButton, "Debug", 126, 101, 50, 14, 0},
          {kAssertButtonCopyText, ControlKind::kButton, "Copy Text", 126, 81, 50, 14, 0},
      }};
  return dialog;
}

// Labels share IDC_STATIC because no code addresses them, while each edit and button needs its own
// id for SetDlgItemText and the command switch. The button that copies the minidump starts
// disabled, and CreateMiniDump enables it once a dump has been written. Full-width rows end at 48
// + 270 = 318, 7 short of the width of 325.
const DialogTemplate& AdvancedAssertDialogTemplate() {
  static const DialogTemplate dialog = {
      kAssertDialogAdvanced, kCaption, kDialogStyle, WS_EX_TOPMOST, kFontFace, kFontPoints, 0, 0, 325, 298,
      {
          {IDC_STATIC, ControlKind::kStatic,
           "Assertion failed in the below location. You can copy the text information or generate a "
           "minidump file to send to the developer for inspection.",
           7, 7, 311, 21, 0},
          {IDC_STATIC, ControlKind::kStatic, "Description:", 7, 35, 39, 8, 0},
          {kAssertEditDescription, ControlKind::kEdit, "", 48, 35, 270, 24, kMultiLineEdit},
          {IDC_STATIC, ControlKind::kStatic, "File:", 7, 67, 14, 8, 0},
          {kAssertEditFile, ControlKind::kEdit, "", 48, 64, 270, 14, kLineEdit},
          {IDC_STATIC, ControlKind::kStatic, "Line", 7, 83, 14, 8, 0},
          {kAssertEditLine, ControlKind::kEdit, "", 48, 80, 270, 14, kLineEdit},
          {IDC_STATIC, ControlKind::kStatic, "Expression:", 7, 99, 38, 8, 0},
          {kAssertEditExpression, ControlKind::kEdit, "", 48, 96, 270, 14, kLineEdit},
          {IDC_STATIC, ControlKind::kStatic, "Call Stack:", 7, 119, 34, 8, 0},
          {kAssertEditCallStack, ControlKind::kEdit, "", 48, 119, 270, 86, kMultiLineEdit},
          {IDC_STATIC, ControlKind::kGroupBox, "Minidump File", 7, 217, 311, 49, 0},
          {IDC_STATIC, ControlKind::kStatic, "File:", 17, 233, 14, 8, 0},
          {kAssertEditMinidumpFile, ControlKind::kEdit, "", 48, 230, 258, 14, kLineEdit},
          {kAssertCheckFullDump, ControlKind::kCheckBox, "Full Dump", 48, 249, 47, 10, WS_TABSTOP},
          {kAssertButtonCreateMinidump, ControlKind::kDefaultButton, "Create Minidump File", 100, 247, 81, 14, 0},
          {kAssertButtonCopyMinidump, ControlKind::kButton, "Copy Minidump File", 231, 247, 75, 14, WS_DISABLED},
          {kAssertButtonIgnore, ControlKind::kDefaultButton, "Ignore", 7, 277, 56, 14, 0},
          {kAssertButtonIgnoreAlways, ControlKind::kButton, "Ignore Always", 71, 277, 56, 14, 0},
          {kAssertButtonDebug, ControlKind::kButton, "Debug", 135, 277, 56, 14, 0},
          {kAssertButtonCopyText, ControlKind::kButton, "Copy Text", 256, 277, 50, 14, 0},
      }};
  return dialog;
}

// An absent or empty message or expression drops its whole entry, but the file and line entries
// stay, with a null file shown as empty text. Lines end in a bare '\n'; a caller that shows the
// text in an edit control passes it through WithDialogLineEnds first.
std::string BuildAssertionText(const char* expression, int line, const char* file,
                               const char* message) {
  std::string text;
  if (NotEmpty(message)) text += std::string("\"") + message + "\"\n\n";
  if (NotEmpty(expression)) text += std::string("Expression: \"") + expression + "\"\n";
  text += std::string("File: ") + (file ? file : "") + "\n";
  text += "Line: " + std::to_string(line) + "\n";
  return text;
}

// Edit controls break lines at "\r\n", so each '\n' gets a '\r' before it: the 3 characters of
// "a\nb" become 4. The input must use bare '\n', since an existing "\r\n" would come out as
// "\r\r\n".
std::string WithDialogLineEnds(const std::string& text) {
  std::string result;
  // Room for one line end per 16 characters is a guess that saves reallocations; more line ends
  // just make the string grow.
  result.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Builds the CF_HDROP clipboard block: five 4-byte fields, then the path in two-byte units. For
// "/tmp/a" that is 20 + 12 + 4 = 36 bytes.
std::string DropFileBytes(const std::string& path) {
  std::string bytes;
  PutLittleEndian32(bytes, 20);  // the file list starts after this header
  PutLittleEndian32(bytes, 0);   // drop point x
  PutLittleEndian32(bytes, 0);   // drop point y
  PutLittleEndian32(bytes, 0);   // not in a non-client area
  PutLittleEndian32(bytes, 1);   // wide characters
  for (char c : path) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  bytes.append(4, '\0');  // the path's end and the list's end
  return bytes;
}

// True means that the command was an answer and the dialog is ending; the dialog procedures try
// this first and handle their other buttons when it returns false. The value given to EndDialog
// comes back from DialogBoxIndirectParam as the handler's answer.
bool EndAssertDialogForCommand(HWND dialog, int command) {
  switch (command) {
    case kAssertButtonIgnore:
      return EndDialog(dialog, IAssertHandler::kContinue);
    case kAssertButtonIgnoreAlways:
    case IDCANCEL:  // closing the dialog
      return EndDialog(dialog, IAssertHandler::kIgnoreAlways);
    case kAssertButtonDebug:
      return EndDialog(dialog, IAssertHandler::kBreak);
    default:
      return false;
  }
}

// The bytes go out exactly as given, so callers that copy text must count the terminating zero in
// the size.
bool CopyBytesToClipboard(HWND owner, UINT format, const std::string& bytes) {
  if (!OpenClipboard(owner)) return false;
  // Nothing is set when emptying fails. The clipboard is closed on either outcome, because other
  // programs cannot use it while it is open.
  bool copied = EmptyClipboard() && SetClipboardData(format, bytes.data(), bytes.size());
  CloseClipboard();
  return copied;
}

}  // namespace Orvex
