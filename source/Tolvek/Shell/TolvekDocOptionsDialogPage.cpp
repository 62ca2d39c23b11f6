/*
 * Shows the document's render settings in an options list and writes the edited ones back.
 * OnInitDialog replaces a placeholder control with the list, then Build puts the member items
 * under their headings and Load fills them from a CTolvekDocument. OnApply reads the same items,
 * compares them with the document's current values and sets those that differ while an undo record
 * is open. The items belong to the page, and the list only refers to them.
 */
#include "Shell/TolvekDocOptionsDialogPage.h"

#include <ui/Messages.h>
#include <ui/System.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekDocumentUndoRecord.h"

namespace {

constexpr DWORD kBlackFrame = 0x0007;
constexpr int kItemFlags = 2;

}  // namespace

// The constructor calls this while initialising its base class, so the template is registered
// before the base receives its id. The static local makes the registration run once, however many
// pages are made. The id is returned whether or not the registration succeeded.
UINT TolvekRegisterDocOptionsTemplate() {
  static const BOOL registered = [] {
    DialogTemplate page{kTolvekDocOptionsTemplate, "", WS_POPUP | WS_SYSMENU | DS_SETFONT, 0, "MS Shell Dlg", 8,
                        0, 0, 261, 274, {}};
    page.controls = {{kTolvekDocOptionsListPlaceholder, ControlKind::kStatic, "", 7, 7, 247, 260,
                      kBlackFrame | WS_CHILD | WS_VISIBLE}};
    return RegisterDialogTemplate(page);
  }();
  (void)registered;
  return kTolvekDocOptionsTemplate;
}

BEGIN_MESSAGE_MAP(CTolvekDocOptionsDialogPage, CUlvaneOptionsDialogPage)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CTolvekDocOptionsDialogPage::CTolvekDocOptionsDialogPage(CWnd* parent)
    : CUlvaneOptionsDialogPage(TolvekRegisterDocOptionsTemplate(), parent),
      m_maxPasses(L"Maximum Render Passes", nullptr, kItemFlags),
      m_adaptiveSampling(L"Adaptive Sampling", nullptr, kItemFlags),
      m_adaptiveThreshold(L"Adaptive Sampling Threshold", nullptr, kItemFlags),
      m_fractionalPasses(L"Num Fractional Passes", nullptr, kItemFlags),
      m_targetFrameTime(L"Target Frame Time", nullptr, kItemFlags) {}

const wchar_t* CTolvekDocOptionsDialogPage::EnglishPageTitle() { return TolvekPlugInName(); }

const wchar_t* CTolvekDocOptionsDialogPage::LocalPageTitle() { return TolvekPlugInName(); }

BOOL CTolvekDocOptionsDialogPage::OnInitDialog() {
  CUlvaneOptionsDialogPage::OnInitDialog();
  CWnd* placeholder = GetDlgItem(kTolvekDocOptionsListPlaceholder);
  if (placeholder == nullptr) return TRUE;
  // Style and rectangle must be read before the placeholder is destroyed. The list takes over
  // both, together with the control id.
  const DWORD style = placeholder->GetStyle();
  RECT rect;
  placeholder->GetWindowRect(&rect);
  placeholder->DestroyWindow();
  m_list.SetBorders(0, 0, 0, 0);
  m_list.ModifyListStyle(1, 136);
  m_list.SetIndentItems(true);
  // If the list cannot be created, the dialog still opens, but without items or values.
  if (!m_list.CreateOptionsList(this, style, rect, kTolvekDocOptionsListPlaceholder)) return TRUE;
  // The label background goes through the list's float colour form and back.
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  const float rgb[3] = {GetRValue(face) / 255.0f, GetGValue(face) / 255.0f, GetBValue(face) / 255.0f};
  m_list.SetLabelBkGrndColor(RGB(static_cast<int>(rgb[0] * 255), static_cast<int>(rgb[1] * 255),
                                 static_cast<int>(rgb[2] * 255)));
  Build();
  Load();
  m_list.RedrawWindow();
  return TRUE;
}

void CTolvekDocOptionsDialogPage::AddGroup(const wchar_t* title,
                                           std::initializer_list<CUlvaneUiOptionsListCtrlItem*> items) {
  const int heading = m_list.AddItem(new CUlvaneUiOptionsListCtrlSeparator(title, 0));
  for (CUlvaneUiOptionsListCtrlItem* item : items) {
    // The items are members of the page, so the list must not delete them; doing so would free
    // memory that was never allocated on its own.
    item->SetAutoDelete(false);
    m_list.AddItem(item);
    item->SetParentIndex(heading - 1);
    m_list.Expand(heading - 1);
  }
}

void CTolvekDocOptionsDialogPage::Build() {
  AddGroup(L"Multi Pass", {&m_maxPasses});
  AddGroup(L"Adaptive Sampling", {&m_adaptiveSampling, &m_adaptiveThreshold});
  AddGroup(L"Fractional Passes", {&m_fractionalPasses, &m_targetFrameTime});
}

void CTolvekDocOptionsDialogPage::Load() {
  const CTolvekDocument document;
  m_list.RedrawWindow();
  m_maxPasses.SetSpinner(true);
  m_maxPasses.SetEditType(CUlvaneUiOptionsListCtrlEditBox::integer_type);
  // At least one pass is required here, unlike the two boxes at the end, which accept 0.
  m_maxPasses.SetMinimum(true, 1);
  m_maxPasses.SetInteger(document.GetMaxNumPasses());
  m_adaptiveSampling.SetCheck(document.GetAdaptiveSamplingOn() ? 1 : 0);
  m_adaptiveThreshold.SetEditType(CUlvaneUiOptionsListCtrlEditBox::real_type);
  m_adaptiveThreshold.SetMinimum(true, 0.0);
  m_adaptiveThreshold.SetMaximum(true, 0.05);
  // The stored float is widened to double, just as OnApply does for its comparison, so a number
  // nobody edited can compare equal.
  m_adaptiveThreshold.SetNumber(static_cast<double>(document.GetAdaptiveThreshold()));
  // Both boxes take the same steps and differ in their upper limit: 0 to 5 for the fractional
  // passes and 0 to 1000 for the target frame time.
  const struct {
    CUlvaneUiOptionsListCtrlEditBox* box;
    int value;
    int maximum;
  } passes[] = {{&m_fractionalPasses, document.GetNumFractionalPasses(), 5},
                {&m_targetFrameTime, document.GetTargetFrameTime(), 1000}};
  for (const auto& p : passes) {
    p.box->SetSpinner(true);
    p.box->SetEditType(CUlvaneUiOptionsListCtrlEditBox::integer_type);
    p.box->SetNumber(p.value);
    p.box->SetMinimum(true, 0);
    p.box->SetMaximum(true, p.maximum);
  }
}

BOOL CTolvekDocOptionsDialogPage::OnApply() {
  // Declared before the inner block so that it outlives the document object. Whatever happens
  // until that object is destroyed falls inside the undo record.
  const CTolvekDocumentUndoRecord undo;
  {
    CTolvekDocument document;
    if (m_maxPasses.Integer() != document.GetMaxNumPasses()) document.SetMaxNumPasses(m_maxPasses.Integer());
    // A check state other than 1 counts as off.
    const bool adaptive = m_adaptiveSampling.GetCheck() == 1;
    if (adaptive != document.GetAdaptiveSamplingOn()) document.SetAdaptiveSamplingOn(adaptive);
    // Compared as double but stored as float, so the stored value can differ slightly from the
    // typed one.
    const double threshold = m_adaptiveThreshold.Number();
    if (threshold != static_cast<double>(document.GetAdaptiveThreshold()))
      document.SetAdaptiveThreshold(static_cast<float>(threshold));
    if (m_fractionalPasses.Integer() != document.GetNumFractionalPasses())
      document.SetNumFractionalPasses(m_fractionalPasses.Integer());
    if (m_targetFrameTime.Integer() != document.GetTargetFrameTime())
      document.SetTargetFrameTime(m_targetFrameTime.Integer());
  }
  return TRUE;
}
