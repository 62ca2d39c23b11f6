#pragma once
// The plug-in's page of the host's Document Properties dialog: five of the
// document's renderer settings in an options list under three headings,
// written back on apply (only those that changed) in one undo step named
// after the plug-in followed by " document".

#include <ulvane/UlvaneDialogPages.h>
#include <ulvane/UlvaneUiControls.h>

// The page's dialog template and the control that marks where the list goes.
constexpr int kTolvekDocOptionsTemplate = 2019;
constexpr int kTolvekDocOptionsListPlaceholder = 2020;
// Registers the page's template (once; the page's constructor does it) and
// answers its id.
UINT TolvekRegisterDocOptionsTemplate();

class CTolvekDocOptionsDialogPage : public CUlvaneOptionsDialogPage {
 public:
  explicit CTolvekDocOptionsDialogPage(CWnd* parent);
  ~CTolvekDocOptionsDialogPage() override = default;

  const wchar_t* EnglishPageTitle() override;
  const wchar_t* LocalPageTitle() override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  bool ShowDefaultsButton() const override { return false; }
  void Release() override { delete this; }

  // F1 does nothing on this page.
  BOOL OnHelpInfo(void*) { return TRUE; }

  CUlvaneUiOptionsListCtrl& OptionsList() { return m_list; }

 private:
  void Build();
  void Load();
  void AddGroup(const wchar_t* title, std::initializer_list<CUlvaneUiOptionsListCtrlItem*> items);

  CUlvaneUiOptionsListCtrl m_list;
  CUlvaneUiOptionsListCtrlEditBox m_maxPasses;
  CUlvaneUiOptionsListCtrlCheckBox m_adaptiveSampling;
  CUlvaneUiOptionsListCtrlEditBox m_adaptiveThreshold;
  CUlvaneUiOptionsListCtrlEditBox m_fractionalPasses;
  CUlvaneUiOptionsListCtrlEditBox m_targetFrameTime;

  DECLARE_MESSAGE_MAP()
};
