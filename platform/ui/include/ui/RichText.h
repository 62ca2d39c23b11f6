#pragma once
// A rich-text model (runs of text with colour and weight, a selection, a
// scroll position) and the "RICHEDIT" control class that operates it
// through messages. The control's class is registered when its library is
// loaded (Library.h).

#include <cstdint>
#include <string>
#include <vector>

#include <ui/Controls.h>
#include <ui/Handles.h>
#include <ui/Messages.h>

struct TextRun {
  std::string text;
  COLORREF color;
  bool bold;
};

struct CharacterFormat {
  COLORREF color = 0;
  bool bold = false;
  bool operator==(const CharacterFormat& other) const {
    return color == other.color && bold == other.bold;
  }
};

class RichText {
 public:
  // Positions count bytes of the text.
  int32_t Length() const;
  std::string PlainText() const;
  const std::vector<TextRun>& Runs() const { return m_runs; }
  // The format of the character at a position (the insertion format at the end).
  CharacterFormat FormatAt(int32_t position) const;

  void GetSelection(int32_t* start, int32_t* end) const;
  // Clamped to the text; an end of -1 means the end of the text; start and
  // end are ordered.
  void SetSelection(int32_t start, int32_t end);
  std::string SelectedText() const;

  // The format given to text inserted at an empty selection.
  void SetInsertionFormat(const CharacterFormat& format) { m_insertion = format; }
  const CharacterFormat& InsertionFormat() const { return m_insertion; }
  // Applies a format to the selected text (or to the insertion point when
  // the selection is empty).
  void FormatSelection(const CharacterFormat& format);

  // Replaces the selection by the text in the insertion format; the caret
  // ends after the inserted text.
  void ReplaceSelection(const std::string& text);
  void Clear();

  POINT ScrollPosition() const { return m_scroll; }
  void SetScrollPosition(POINT position) { m_scroll = position; }
  // Scrolls so that the caret's line is the last visible one.
  void ScrollToCaret(int visibleLines);
  // Line index (0-based) of a position.
  int LineOf(int32_t position) const;

 private:
  void Insert(int32_t position, const std::string& text, const CharacterFormat& format);
  void Erase(int32_t start, int32_t end);
  void MergeRuns();

  std::vector<TextRun> m_runs;
  int32_t m_selStart = 0;
  int32_t m_selEnd = 0;
  CharacterFormat m_insertion;
  POINT m_scroll = {0, 0};
};

// Class name of the control.
constexpr const char kRichEditClass[] = "RICHEDIT";
// Lines of text one visible page of the control holds (for scrolling).
constexpr int kRichEditLineHeight = 16;

struct CHARRANGE {
  int32_t cpMin;
  int32_t cpMax;
};

constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFE_BOLD = 0x0001;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

struct CHARFORMAT {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  int32_t yHeight;
  COLORREF crTextColor;
};

constexpr UINT GTL_DEFAULT = 0;
struct GETTEXTLENGTHEX {
  DWORD flags;
  UINT codepage;
};

typedef DWORD (*EDITSTREAMCALLBACK)(DWORD_PTR cookie, uint8_t* buffer, int32_t count,
                                    int32_t* written);
struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

constexpr UINT SF_TEXT = 0x0001;
constexpr UINT SCF_SELECTION = 0x0001;
constexpr UINT SCF_ALL = 0x0004;

constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_STREAMOUT = WM_USER + 74;
constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;
constexpr UINT EM_GETSCROLLPOS = WM_USER + 221;
constexpr UINT EM_SETSCROLLPOS = WM_USER + 222;

// The model behind a rich-text control window, or null.
RichText* GetRichText(HWND control);
// Background colour set through EM_SETBKGNDCOLOR, and the font of WM_SETFONT.
COLORREF GetRichTextBackground(HWND control);
HFONT GetWindowFont(HWND hwnd);
BOOL IsReadOnly(HWND control);
