#pragma once
// The host dialogs that show plug-in pages: Document Properties (pages from
// every loaded plug-in's document-page hook) and the Object Properties panel
// (pages from the object-page hook that apply to the selection). Both run
// modally through the desktop toolkit's dialog driver; without a driver
// they initialise and are cancelled. OK applies every page (OnApply) in
// order; the pages are released when the dialog is gone. The script
// commands "DocumentProperties" and "Properties" open them ("Properties"
// followed by answer words runs the pages' scripted form instead).

#include <vector>

#include <ui/AfxDialog.h>
#include <ulvane/UlvaneDialogPages.h>

class CUlvaneDoc;

constexpr int ULVANE_DOCUMENT_PROPERTIES_TEMPLATE = 31001;
constexpr int ULVANE_OBJECT_PROPERTIES_TEMPLATE = 31002;

class CUlvanePropertiesDialog : public CDialog {
 public:
  // The host dialog behind a window handle the driver gets; null for others.
  static CUlvanePropertiesDialog* FromHandle(HWND dialog);
  const std::vector<CUlvaneStackedDialogPage*>& Pages() const { return m_pages; }
  CUlvaneStackedDialogPage* FindPage(const wchar_t* englishTitle) const;
  int AppliedPages() const { return m_applied; }

 protected:
  explicit CUlvanePropertiesDialog(UINT templateId);
  ~CUlvanePropertiesDialog() override;
  // Asks the plug-ins for their pages.
  virtual void CollectPages() = 0;
  virtual void ReleasePage(CUlvaneStackedDialogPage* page) { page->Release(); }
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::vector<CUlvaneStackedDialogPage*> m_pages;
  int m_applied = 0;
};

class CUlvaneDocumentPropertiesDialog : public CUlvanePropertiesDialog {
 public:
  CUlvaneDocumentPropertiesDialog();

 protected:
  void CollectPages() override;
};

class CUlvaneObjectPropertiesPanel : public CUlvanePropertiesDialog {
 public:
  CUlvaneObjectPropertiesPanel();
  ~CUlvaneObjectPropertiesPanel() override;
  // Tells the shown pages that the document changed (the host's watcher
  // calls it while the panel is open).
  void NotifyModified();

 protected:
  void CollectPages() override;
  void ReleasePage(CUlvaneStackedDialogPage* page) override;
  BOOL OnInitDialog() override;

 private:
  class Watcher;
  Watcher* m_watcher = nullptr;
};

// Runs the Document Properties dialog; answers its result (IDOK, IDCANCEL).
INT_PTR UlvaneRunDocumentProperties();
INT_PTR UlvaneRunObjectProperties();
// The scripted form: each page applying to the selection runs RunScript
// with the selected objects; answers the last result (2, nothing, when no
// page applies).
int UlvaneRunObjectPropertiesScript();
