/*
 * Holds the model behind an options list, and lets code work a colour button and a trackbar by
 * sending their parent the messages a user's action would send. It also moves or stretches dialog
 * controls when the dialog's width changes. List items carry a pointer back to their one list, and
 * the list keeps its own record of which items it must delete, so its destructor need not read an
 * item that the owner has already destroyed.
 */
#include <ulvane/UlvaneUiControls.h>

#include <ui/Dialog.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

CUlvaneUiOptionsListCtrlItem::CUlvaneUiOptionsListCtrlItem(const wchar_t* label, const wchar_t* text, int flags)
    : m_text(text ? text : L""), m_label(label ? label : L""), m_flags(flags) {}

std::wstring CUlvaneUiOptionsListCtrlItem::Describe() const { return m_label; }

CUlvaneUiOptionsListCtrlSeparator::CUlvaneUiOptionsListCtrlSeparator(const wchar_t* title, int flags)
    : CUlvaneUiOptionsListCtrlItem(title, nullptr, flags) {}

std::wstring CUlvaneUiOptionsListCtrlSeparator::Describe() const {
  return (m_expanded ? L"[-] " : L"[+] ") + Label();
}

CUlvaneUiOptionsListCtrlCheckBox::CUlvaneUiOptionsListCtrlCheckBox(const wchar_t* label, const wchar_t* text, int flags)
    : CUlvaneUiOptionsListCtrlItem(label, text, flags) {}

bool CUlvaneUiOptionsListCtrlCheckBox::SetCheck(int state) {
  // The accepted states are the indexes of kStates in Describe, so refusing others keeps that
  // lookup inside the array.
  if (state < 0 || state > 2) return false;
  m_check = state;
  return true;
}

std::wstring CUlvaneUiOptionsListCtrlCheckBox::Describe() const {
  static const wchar_t* const kStates[] = {L"[ ] ", L"[x] ", L"[?] "};
  return kStates[m_check] + Label();
}

CUlvaneUiOptionsListCtrlEditBox::CUlvaneUiOptionsListCtrlEditBox(const wchar_t* label, const wchar_t* text, int flags)
    : CUlvaneUiOptionsListCtrlItem(label, text, flags) {}

// A new limit affects later calls only; the number already held is not checked again.
void CUlvaneUiOptionsListCtrlEditBox::SetMinimum(bool on, double value) {
  m_hasMin = on;
  m_min = value;
}

void CUlvaneUiOptionsListCtrlEditBox::SetMaximum(bool on, double value) {
  m_hasMax = on;
  m_max = value;
}

bool CUlvaneUiOptionsListCtrlEditBox::Accepts(double value) const {
  // NaN has to be caught here, because each limit comparison below would be false for it and let
  // it through.
  if (!std::isfinite(value)) return false;
  // Integers must be whole and within 2147483647 either way, so -2147483648 is refused as well.
  if (m_type == integer_type && (value != std::floor(value) || std::fabs(value) > 2147483647.0)) return false;
  if (m_hasMin && value < m_min) return false;
  if (m_hasMax && value > m_max) return false;
  return true;
}

bool CUlvaneUiOptionsListCtrlEditBox::SetNumber(double value) {
  if (m_type == text_type || !Accepts(value)) return false;
  m_number = value;
  if (m_type == integer_type) {
    m_text = std::to_wstring(static_cast<long long>(value));
  } else {
    wchar_t buffer[64];
    // %g keeps six significant digits, so 1234567.5 is shown as 1.23457e+06 while m_number holds
    // the full value.
    std::swprintf(buffer, 64, L"%g", value);
    m_text = buffer;
  }
  return true;
}

bool CUlvaneUiOptionsListCtrlEditBox::SetText(const wchar_t* text) {
  const std::wstring given = text ? text : L"";
  if (m_type == text_type) {
    m_text = given;
    return true;
  }
  wchar_t* end = nullptr;
  const double value = std::wcstod(given.c_str(), &end);
  // Empty text needs its own test, since conversion stops at its terminator and would look like a
  // valid 0. Trailing characters fail too. On failure both the number and the text stay as they
  // were.
  if (given.empty() || end == nullptr || *end != L'\0' || !Accepts(value)) return false;
  m_number = value;
  // The text stays as typed: "1e3" is kept although the number is 1000.
  m_text = given;
  return true;
}

std::wstring CUlvaneUiOptionsListCtrlEditBox::Describe() const { return Label() + L": " + m_text; }

CUlvaneUiOptionsListCtrl::~CUlvaneUiOptionsListCtrl() {
  // Items the owner keeps may be gone already: only the list's own are touched.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_owned[i]) delete m_items[i];
}

void CUlvaneUiOptionsListCtrlItem::SetAutoDelete(bool on) {
  m_autoDelete = on;
  // The list copied the flag when the item was added, so a later change must be passed on or the
  // destructor would act on the old value.
  if (m_list != nullptr) m_list->ItemAutoDeleteChanged(this);
}

void CUlvaneUiOptionsListCtrl::ItemAutoDeleteChanged(const CUlvaneUiOptionsListCtrlItem* item) {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) m_owned[i] = item->AutoDelete();
}

void CUlvaneUiOptionsListCtrl::SetBorders(int left, int top, int right, int bottom) {
  m_borders = {left, top, right, bottom};
}

// Bits are removed before others are added, so a bit given in both ends up set.
void CUlvaneUiOptionsListCtrl::ModifyListStyle(DWORD remove, DWORD add) { m_listStyle = (m_listStyle & ~remove) | add; }

BOOL CUlvaneUiOptionsListCtrl::CreateOptionsList(CWnd* parent, DWORD style, const RECT& rect, UINT id) {
  if (parent == nullptr || parent->m_hWnd == nullptr) return FALSE;
  return CreateEx(0, nullptr, "", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent->m_hWnd, id);
}

int CUlvaneUiOptionsListCtrl::AddItem(CUlvaneUiOptionsListCtrlItem* item) {
  // An item already in a list is refused; otherwise two entries could each delete it.
  if (item == nullptr || item->m_list != nullptr) return 0;
  item->m_list = this;
  m_items.push_back(item);
  m_owned.push_back(item->AutoDelete());
  // Returns the new count, one more than the index Item takes: the first item added gives 1 and is
  // found at Item(0). 0 means refused.
  return static_cast<int>(m_items.size());
}

CUlvaneUiOptionsListCtrlItem* CUlvaneUiOptionsListCtrl::Item(int index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

BOOL CUlvaneUiOptionsListCtrl::Expand(int index, bool expand) {
  // The cast gives null for an index out of range as well as for an item that is not a heading.
  auto* heading = dynamic_cast<CUlvaneUiOptionsListCtrlSeparator*>(Item(index));
  if (heading == nullptr) return FALSE;
  heading->SetExpanded(expand);
  return TRUE;
}

std::wstring CUlvaneUiOptionsListCtrl::Describe() const {
  std::wstring text;
  for (const CUlvaneUiOptionsListCtrlItem* item : m_items)
    text += (item->ParentIndex() >= 0 && m_indent ? L"  " : L"") + item->Describe() + L"\n";
  return text;
}

void CUlvaneUiColorButton::PickColor(const KV_Color& color) {
  // The colour is stored before the message goes out, so the parent's handler already reads the
  // new one.
  m_color = color;
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CUlvaneUiTrackbar::DragTo(int position) { DragThrough({position}); }

void CUlvaneUiTrackbar::DragThrough(const std::vector<int>& places) {
  int minimum = 0, maximum = 0;
  GetRange(minimum, maximum);
  auto notify = [this](UINT code, int at) {
    if (CWnd* parent = GetParent())
      parent->SendMessage(WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(at)), reinterpret_cast<LPARAM>(m_hWnd));
  };
  int at = GetPos();
  // The thumb passes every place on its way, each one a track message.
  for (int place : places) {
    // std::clamp needs its upper bound not to be below the lower, hence the inner max for a
    // reversed range.
    const int target = std::clamp(place, minimum, std::max(minimum, maximum));
    // Moves one step at a time. From 2 through {5, 3} the parent gets track messages for 3, 4, 5,
    // 4 and 3, then the final position 3 and the end of tracking.
    while (at != target) {
      at += at < target ? 1 : -1;
      SetPos(at);
      notify(TB_THUMBTRACK, at);
    }
  }
  notify(TB_THUMBPOSITION, at);
  notify(TB_ENDTRACK, 0);
}

void CUlvaneUiDialogItemResizer::Attach(CWnd* dialog) {
  m_dialog = dialog;
  m_items.clear();
  RECT rect = {};
  if (dialog) dialog->GetClientRect(&rect);
  // This width is the base that Resize measures from; with no dialog it is 0.
  m_width = rect.right - rect.left;
}

bool CUlvaneUiDialogItemResizer::Add(int controlId, int mode) {
  CWnd* control = m_dialog ? m_dialog->GetDlgItem(controlId) : nullptr;
  if (control == nullptr) return false;
  Entry entry{controlId, mode, {}};
  control->GetWindowRect(&entry.original);
  m_items.push_back(entry);
  return true;
}

int CUlvaneUiDialogItemResizer::Mode(int controlId) const {
  for (const Entry& entry : m_items)
    if (entry.id == controlId) return entry.mode;
  return 0;
}

void CUlvaneUiDialogItemResizer::Resize(int newWidth) {
  if (m_dialog == nullptr) return;
  const int change = newWidth - m_width;
  for (const Entry& entry : m_items) {
    CWnd* control = m_dialog->GetDlgItem(entry.id);
    if (control == nullptr) continue;
    // Starts from the stored rectangle, so repeated calls do not add up. Attached at width 400,
    // Resize(450) followed by Resize(420) gives a change of 20, not 70.
    RECT r = entry.original;
    // Mode 2 shifts the control and keeps its width; mode 3 moves only the right edge, which stops
    // at the left one. Other modes get the stored rectangle back.
    if (entry.mode == 2) {
      r.left += change;
      r.right += change;
    } else if (entry.mode == 3) {
      r.right = std::max(r.left, r.right + change);
    }
    control->MoveWindow(r);
  }
}
