#pragma once
// The host's UI controls that plug-in pages use: the options list (headings,
// edit boxes with limits, check boxes), the colour button, the trackbar
// with a "varies" text and the dialog-item resizer. They are class-library
// windows (platform/ui) and keep their state where tests can read it.

#include <string>
#include <vector>

#include <ui/AfxWnd.h>
#include <ulvane/KvBasics.h>

class CUlvaneUiOptionsListCtrl;

// One row of an options list. Items made with `new` may be left to the list
// (auto-delete on, the default) or kept by their owner (auto-delete off).
class CUlvaneUiOptionsListCtrlItem {
 public:
  CUlvaneUiOptionsListCtrlItem(const wchar_t* label, const wchar_t* text, int flags);
  virtual ~CUlvaneUiOptionsListCtrlItem() = default;
  CUlvaneUiOptionsListCtrlItem(const CUlvaneUiOptionsListCtrlItem&) = delete;
  CUlvaneUiOptionsListCtrlItem& operator=(const CUlvaneUiOptionsListCtrlItem&) = delete;

  const std::wstring& Label() const { return m_label; }
  const std::wstring& Text() const { return m_text; }
  int Flags() const { return m_flags; }
  // Index of the heading this item sits under, -1 for none.
  void SetParentIndex(int index) { m_parent = index; }
  int ParentIndex() const { return m_parent; }
  void SetAutoDelete(bool on);
  bool AutoDelete() const { return m_autoDelete; }
  void SetEnabled(bool on) { m_enabled = on; }
  bool Enabled() const { return m_enabled; }
  CUlvaneUiOptionsListCtrl* List() const { return m_list; }
  // A line describing the item and its value (tests, stderr).
  virtual std::wstring Describe() const;

 protected:
  std::wstring m_text;

 private:
  friend class CUlvaneUiOptionsListCtrl;
  std::wstring m_label;
  int m_flags;
  int m_parent = -1;
  bool m_autoDelete = true;
  bool m_enabled = true;
  CUlvaneUiOptionsListCtrl* m_list = nullptr;
};

// A heading that items are grouped under; it can be expanded.
class CUlvaneUiOptionsListCtrlSeparator : public CUlvaneUiOptionsListCtrlItem {
 public:
  CUlvaneUiOptionsListCtrlSeparator(const wchar_t* title, int flags);
  void SetExpanded(bool on) { m_expanded = on; }
  bool Expanded() const { return m_expanded; }
  std::wstring Describe() const override;

 private:
  bool m_expanded = false;
};

class CUlvaneUiOptionsListCtrlCheckBox : public CUlvaneUiOptionsListCtrlItem {
 public:
  CUlvaneUiOptionsListCtrlCheckBox(const wchar_t* label, const wchar_t* text, int flags);
  // 0 unchecked, 1 checked, 2 indeterminate; other values are refused.
  bool SetCheck(int state);
  int GetCheck() const { return m_check; }
  std::wstring Describe() const override;

 private:
  int m_check = 0;
};

// An edit box for text (type 0), whole numbers (1) or real numbers (2),
// optionally with a spinner and limits. A value that does not fit its type
// or lies outside an active limit is refused: the box keeps its value.
class CUlvaneUiOptionsListCtrlEditBox : public CUlvaneUiOptionsListCtrlItem {
 public:
  enum EditType { text_type = 0, integer_type = 1, real_type = 2 };
  CUlvaneUiOptionsListCtrlEditBox(const wchar_t* label, const wchar_t* text, int flags);
  void SetEditType(int type) { m_type = type; }
  int EditType() const { return m_type; }
  void SetSpinner(bool on) { m_spinner = on; }
  bool Spinner() const { return m_spinner; }
  void SetMinimum(bool on, double value = 0.0);
  void SetMaximum(bool on, double value = 0.0);
  bool HasMinimum() const { return m_hasMin; }
  bool HasMaximum() const { return m_hasMax; }
  double Minimum() const { return m_min; }
  double Maximum() const { return m_max; }
  // What the user types; answers whether it was taken.
  bool SetText(const wchar_t* text);
  bool SetNumber(double value);
  bool SetInteger(int value) { return SetNumber(value); }
  double Number() const { return m_number; }
  int Integer() const { return static_cast<int>(m_number); }
  const std::wstring& EditText() const { return m_text; }
  std::wstring Describe() const override;

 private:
  bool Accepts(double value) const;
  int m_type = text_type;
  bool m_spinner = false;
  bool m_hasMin = false, m_hasMax = false;
  double m_min = 0.0, m_max = 0.0;
  double m_number = 0.0;
};

// The options list: a window holding items in order, indented under their
// headings.
class CUlvaneUiOptionsListCtrl : public CWnd {
 public:
  CUlvaneUiOptionsListCtrl() = default;
  // Deletes the items whose auto-delete is on.
  ~CUlvaneUiOptionsListCtrl() override;

  void SetBorders(int left, int top, int right, int bottom);
  RECT Borders() const { return m_borders; }
  // Removes and adds list-style bits.
  void ModifyListStyle(DWORD remove, DWORD add);
  DWORD ListStyle() const { return m_listStyle; }
  void SetIndentItems(bool on) { m_indent = on; }
  bool IndentItems() const { return m_indent; }
  BOOL CreateOptionsList(CWnd* parent, DWORD style, const RECT& rect, UINT id);
  void SetLabelBkGrndColor(COLORREF color) { m_labelBackground = color; }
  COLORREF LabelBkGrndColor() const { return m_labelBackground; }

  // Answers the item's id (its index plus one); 0 for a null item or one
  // that is in a list already.
  int AddItem(CUlvaneUiOptionsListCtrlItem* item);
  int ItemCount() const { return static_cast<int>(m_items.size()); }
  CUlvaneUiOptionsListCtrlItem* Item(int index) const;
  // Expands or collapses a heading; FALSE for an index that is not one.
  BOOL Expand(int index, bool expand = true);
  // One line per item, headings first, items indented under them.
  std::wstring Describe() const;

 private:
  friend class CUlvaneUiOptionsListCtrlItem;
  void ItemAutoDeleteChanged(const CUlvaneUiOptionsListCtrlItem* item);
  std::vector<CUlvaneUiOptionsListCtrlItem*> m_items;
  std::vector<bool> m_owned;  // auto-delete of each item
  RECT m_borders = {2, 2, 2, 2};
  DWORD m_listStyle = 0;
  bool m_indent = false;
  COLORREF m_labelBackground = 0xFFFFFF;
};

// A button that shows a colour (or a text such as "varies").
class CUlvaneUiColorButton : public CButton {
 public:
  void SetColor(const KV_Color& color) { m_color = color; }
  KV_Color Color() const { return m_color; }
  void SetText(const wchar_t* text) { m_text = text ? text : L""; }
  const std::wstring& Text() const { return m_text; }
  // While set, the text is not shown over the colour.
  void SetSuppressText(bool on) { m_suppressText = on; }
  bool SuppressText() const { return m_suppressText; }
  // The user picked a colour: it is shown and the parent gets BN_CLICKED.
  void PickColor(const KV_Color& color);

 private:
  KV_Color m_color;
  std::wstring m_text;
  bool m_suppressText = false;
};

// A trackbar that can show a text (for example "varies") instead of its
// position while several values differ.
class CUlvaneUiTrackbar : public CSliderCtrl {
 public:
  void SetVariesText(const wchar_t* text) { m_varies = text ? text : L""; }
  void ClearVariesText() { m_varies.clear(); }
  bool HasVariesText() const { return !m_varies.empty(); }
  const std::wstring& VariesText() const { return m_varies; }
  // The user dragged the thumb to `position` (kept inside the range) and
  // let go: as the thumb passes each place on its way the position is set
  // and the parent gets WM_HSCROLL (TB_THUMBTRACK); then TB_THUMBPOSITION
  // where it was let go, and TB_ENDTRACK.
  void DragTo(int position);
  // The same along several places in turn without letting go (away and
  // back, say): the thumb passes every place on its way to each, and is let
  // go at the last.
  void DragThrough(const std::vector<int>& places);

 private:
  std::wstring m_varies;
};

// Moves and sizes a dialog's controls when the dialog's width changes:
// mode 2 keeps a control's distance to the right edge (it moves), mode 3
// keeps both edges' distances (it stretches); other modes leave it.
class CUlvaneUiDialogItemResizer {
 public:
  void Attach(CWnd* dialog);
  bool Add(int controlId, int mode);
  int Mode(int controlId) const;
  int Count() const { return static_cast<int>(m_items.size()); }
  // Applies the change from the width at Attach to the new width.
  void Resize(int newWidth);

 private:
  struct Entry {
    int id;
    int mode;
    RECT original;
  };
  CWnd* m_dialog = nullptr;
  int m_width = 0;
  std::vector<Entry> m_items;
};
