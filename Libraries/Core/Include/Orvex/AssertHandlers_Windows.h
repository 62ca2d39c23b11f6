#pragma once
// The two dialog assert handlers. Both show a modal dialog built from a
// template kept as data below and answer the pressed button. When nobody can
// answer (no dialog driver), the dialog prints its text to stderr and closes
// at once, which answers "ignore always" for the site: nothing ever blocks.

#include <string>

#include <ui/Dialog.h>

#include <Orvex/IAssertHandler.h>

namespace Orvex {

// Dialog resources and control ids of the two dialogs.
enum AssertDialogIds {
  kAssertDialogBasic = 101,
  kAssertDialogAdvanced = 102,
  kAssertEditText = 1001,
  kAssertButtonIgnore = 1002,
  kAssertButtonIgnoreAlways = 1003,
  kAssertButtonDebug = 1004,
  kAssertButtonCreateMinidump = 1006,
  kAssertButtonCopyText = 1008,
  kAssertEditFile = 1011,
  kAssertEditLine = 1012,
  kAssertEditExpression = 1013,
  kAssertEditDescription = 1014,
  kAssertEditMinidumpFile = 1015,
  kAssertButtonCopyMinidump = 1016,
  kAssertEditCallStack = 1017,
  kAssertCheckFullDump = 1018,
};

const DialogTemplate& BasicAssertDialogTemplate();
const DialogTemplate& AdvancedAssertDialogTemplate();

// The assertion text with single line feeds: the quoted message and an empty
// line (when there is a message), the expression (when there is one), the
// file and the line.
std::string BuildAssertionText(const char* expression, int line, const char* file,
                               const char* message);
// Every line feed becomes a carriage return and a line feed.
std::string WithDialogLineEnds(const std::string& text);
// The clipboard form of a dropped file: a 20-byte header (file list at byte
// 20, drop point 0,0, wide characters), the path with each character widened
// to 16 bits (little-endian), then two terminating zero characters.
std::string DropFileBytes(const std::string& path);
// Puts the bytes on the clipboard under that format; a failing step closes
// the clipboard and drops the copy. Answers whether the copy was made.
bool CopyBytesToClipboard(HWND owner, UINT format, const std::string& bytes);

// Ends the dialog for the answer buttons (and closing, which answers "ignore
// always"); answers false for other commands.
bool EndAssertDialogForCommand(HWND dialog, int command);

// What both dialog handlers share: the parent window they are given.
class AssertHandler_Dialog : public IAssertHandler_Windows {
 public:
  void SetParentWindow(HWND parent) override { m_parent = parent; }
  HWND ParentWindow() const { return m_parent; }

 protected:
  HWND m_parent = nullptr;
};

// Owned by the parent window.
class AssertHandler_BasicWin : public AssertHandler_Dialog {
 public:
  int Assert(const char* expression, int line, const char* file, const char* message) override;
};

// The parent window is kept only: this dialog has no owner window.
class AssertHandler_AdvancedWin : public AssertHandler_Dialog {
 public:
  int Assert(const char* expression, int line, const char* file, const char* message) override;
};

AssertHandler_BasicWin& GetBuiltinBasicWinAssertHandler();
AssertHandler_AdvancedWin& GetBuiltinAdvancedWinAssertHandler();

}  // namespace Orvex
