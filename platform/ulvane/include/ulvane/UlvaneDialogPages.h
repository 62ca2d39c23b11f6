#pragma once
// Pages that plug-ins add to host dialogs: the stacked page base, pages of
// the Document Properties dialog (CUlvaneOptionsDialogPage) and pages of the
// Object Properties panel (CUlvaneObjectPropertiesDialogPage). A page is a
// class-library dialog made from the plug-in's template as a child of the
// host dialog; the host releases it through its release operation.

#include <vector>

#include <ui/AfxDialog.h>

class CUlvaneObject;

class CUlvaneStackedDialogPage : public CDialog {
 public:
  explicit CUlvaneStackedDialogPage(UINT templateId, CWnd* parent = nullptr);
  virtual const wchar_t* EnglishPageTitle() = 0;
  virtual const wchar_t* LocalPageTitle() = 0;
  // Makes the page's window from its template as a visible child of the
  // host dialog (the template's popup style is replaced); FALSE when the
  // template is unknown.
  virtual BOOL CreatePage(CWnd* hostDialog);
  // The host dialog ended with OK: write the page's values. FALSE keeps the
  // dialog open (pages after it are not applied).
  virtual BOOL OnApply();
  // Whether the host shows a button that resets the page to its defaults.
  virtual bool ShowDefaultsButton() const { return true; }
  // The host is done with the page.
  virtual void Release() { delete this; }
};

class CUlvaneOptionsDialogPage : public CUlvaneStackedDialogPage {
 public:
  using CUlvaneStackedDialogPage::CUlvaneStackedDialogPage;
};

class CUlvaneObjectPropertiesDialogPage : public CUlvaneStackedDialogPage {
 public:
  using CUlvaneStackedDialogPage::CUlvaneStackedDialogPage;
  // Whether the page is shown: for one object, or (null) for the active
  // document's selection.
  virtual bool AppliesTo(const CUlvaneObject* object) const = 0;
  // Re-reads the selection into the controls.
  virtual void UpdatePage() {}
  // The properties run on the command line for these objects; answers a
  // CUlvaneCommand::result.
  virtual int RunScript(const std::vector<CUlvaneObject*>& objects) {
    (void)objects;
    return 2;
  }
  // The document changed while the page is shown.
  virtual void OnModifiedEvent() {}
  // The host no longer needs the page.
  virtual void OnDestroyRequest() { Release(); }
};
