/*
 * Shows the document and object property dialogs, whose pages come from the loaded plug-ins, and
 * can run the object pages' scripts with no dialog. While a dialog starts, the derived class
 * collects its pages, then the shared base creates each one and drops those that fail. OK applies
 * the remaining pages in list order. The object panel also keeps an event watcher that passes
 * document changes on to its pages.
 */
#include <ulvane/UlvanePropertiesDialogs.h>

#include <cwchar>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneEvents.h>
#include <ulvane/UlvanePlugIn.h>

namespace {

void RegisterHostTemplates() {
  // The static initialiser runs once, when the first dialog is constructed, so both templates are
  // registered before any DoModal and are not registered again.
  static const bool registered = [] {
    for (auto [id, caption] : {std::pair<int, const char*>{ULVANE_DOCUMENT_PROPERTIES_TEMPLATE, "Document Properties"},
                               {ULVANE_OBJECT_PROPERTIES_TEMPLATE, "Object Properties"}}) {
      DialogTemplate t{id, caption, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "Shell", 8, 0, 0, 420, 520, {}};
      t.controls = {{IDOK, ControlKind::kDefaultButton, "OK", 250, 496, 76, 18, 0},
                    {IDCANCEL, ControlKind::kButton, "Cancel", 334, 496, 76, 18, 0}};
      RegisterDialogTemplate(t);
    }
    return true;
  }();
  (void)registered;
}

std::vector<CUlvanePlugIn*> LoadedPlugIns() { return CUlvanePlugInManager::LoadedPlugIns(); }

std::vector<CUlvaneObjectPropertiesDialogPage*> ObjectPages() {
  std::vector<CUlvaneObjectPropertiesDialogPage*> pages;
  for (CUlvanePlugIn* plugIn : LoadedPlugIns()) {
    KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*> added;
    plugIn->AddPagesToObjectPropertiesDialog(added);
    // Plug-ins may leave null entries in the array; dropping them here lets the callers use each
    // page without a test.
    for (CUlvaneObjectPropertiesDialogPage* page : added)
      if (page) pages.push_back(page);
  }
  return pages;
}

}  // namespace

CUlvanePropertiesDialog::CUlvanePropertiesDialog(UINT templateId) : CDialog(templateId) { RegisterHostTemplates(); }

CUlvanePropertiesDialog::~CUlvanePropertiesDialog() {
  for (CUlvaneStackedDialogPage* page : m_pages) ReleasePage(page);
}

CUlvanePropertiesDialog* CUlvanePropertiesDialog::FromHandle(HWND dialog) {
  // The dynamic_cast gives null both for a handle with no window object and for a window of some
  // other class.
  return dynamic_cast<CUlvanePropertiesDialog*>(CWnd::FromHandlePermanent(dialog));
}

CUlvaneStackedDialogPage* CUlvanePropertiesDialog::FindPage(const wchar_t* englishTitle) const {
  for (CUlvaneStackedDialogPage* page : m_pages)
    if (englishTitle && std::wcscmp(page->EnglishPageTitle(), englishTitle) == 0) return page;
  return nullptr;
}

BOOL CUlvanePropertiesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Collecting has to follow the base call: the document dialog hands m_hWnd to the plug-ins, and
  // the pages are created as children of this dialog.
  CollectPages();
  for (auto it = m_pages.begin(); it != m_pages.end();) {
    if ((*it)->CreatePage(this)) {
      ++it;
    } else {
      ReleasePage(*it);
      // erase returns the next position, so the iterator moves on only in the other branch. Later
      // loops then meet only pages that were created.
      it = m_pages.erase(it);
    }
  }
  return TRUE;
}

void CUlvanePropertiesDialog::OnOK() {
  for (CUlvaneStackedDialogPage* page : m_pages) {
    // A page that refuses keeps the dialog open, because CDialog::OnOK is not reached. The pages
    // before it have already been applied and stay so.
    if (!page->OnApply()) return;
    ++m_applied;
  }
  CDialog::OnOK();
}

CUlvaneDocumentPropertiesDialog::CUlvaneDocumentPropertiesDialog()
    : CUlvanePropertiesDialog(ULVANE_DOCUMENT_PROPERTIES_TEMPLATE) {}

void CUlvaneDocumentPropertiesDialog::CollectPages() {
  for (CUlvanePlugIn* plugIn : LoadedPlugIns()) {
    KV_SimpleArray<CUlvaneOptionsDialogPage*> added;
    plugIn->AddPagesToDocumentPropertiesDialog(m_hWnd, added);
    for (CUlvaneOptionsDialogPage* page : added)
      if (page) m_pages.push_back(page);
  }
}

// Forwards document changes to the panel's pages while it is shown.
class CUlvaneObjectPropertiesPanel::Watcher : public CUlvaneEventWatcher {
 public:
  // Events can arrive as soon as the constructor ends, so the panel builds this only after its
  // pages are ready. The reference means the watcher must not outlive the panel.
  explicit Watcher(CUlvaneObjectPropertiesPanel& panel) : m_panel(panel) {
    Register();
    Enable(true);
  }
  void OnReplaceObject(CUlvaneDoc&, CUlvaneObject&, CUlvaneObject&) override { m_panel.NotifyModified(); }
  void OnModifyObjectAttributes(CUlvaneDoc&, CUlvaneObject&, const CUlvaneObjectAttributes&) override {
    m_panel.NotifyModified();
  }
  void LightTableEvent(TableEvent, CUlvaneDoc&, int, const KV_Light*) override { m_panel.NotifyModified(); }

 private:
  CUlvaneObjectPropertiesPanel& m_panel;
};

CUlvaneObjectPropertiesPanel::CUlvaneObjectPropertiesPanel()
    : CUlvanePropertiesDialog(ULVANE_OBJECT_PROPERTIES_TEMPLATE) {}

// The watcher refers to this panel, so it goes before the base destructor starts on the page list.
CUlvaneObjectPropertiesPanel::~CUlvaneObjectPropertiesPanel() { delete m_watcher; }

void CUlvaneObjectPropertiesPanel::CollectPages() {
  for (CUlvaneObjectPropertiesDialogPage* page : ObjectPages()) {
    // ObjectPages asks the plug-ins for fresh pages and keeps none itself, so a page that does not
    // apply is told to go here; nothing else would hold it.
    if (page->AppliesTo(nullptr))
      m_pages.push_back(page);
    else
      page->OnDestroyRequest();
  }
}

void CUlvaneObjectPropertiesPanel::ReleasePage(CUlvaneStackedDialogPage* page) {
  // The cast holds because CollectPages puts only object pages into this panel's list.
  static_cast<CUlvaneObjectPropertiesDialogPage*>(page)->OnDestroyRequest();
}

BOOL CUlvaneObjectPropertiesPanel::OnInitDialog() {
  CUlvanePropertiesDialog::OnInitDialog();
  // Pages are filled before the watcher exists, so no page gets a change event ahead of its first
  // update.
  for (CUlvaneStackedDialogPage* page : m_pages) static_cast<CUlvaneObjectPropertiesDialogPage*>(page)->UpdatePage();
  // The test keeps a second initialisation from making another watcher, which would report each
  // change twice.
  if (m_watcher == nullptr) m_watcher = new Watcher(*this);
  return TRUE;
}

void CUlvaneObjectPropertiesPanel::NotifyModified() {
  // Without a window there is nothing to refresh, so events that arrive then are dropped.
  if (m_hWnd == nullptr) return;
  for (CUlvaneStackedDialogPage* page : m_pages)
    static_cast<CUlvaneObjectPropertiesDialogPage*>(page)->OnModifiedEvent();
}

INT_PTR UlvaneRunDocumentProperties() {
  CUlvaneDocumentPropertiesDialog dialog;
  return dialog.DoModal();
}

INT_PTR UlvaneRunObjectProperties() {
  CUlvaneObjectPropertiesPanel panel;
  return panel.DoModal();
}

// Builds a fresh set of pages, runs those that apply on the selected objects and returns the
// result of the last one run: success followed by cancel gives cancel. With no document or no
// selection no script runs and the result is nothing. Each page gets its destroy request either
// way.
int UlvaneRunObjectPropertiesScript() {
  CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  const std::vector<CUlvaneObject*> objects = doc ? doc->SelectedObjects() : std::vector<CUlvaneObject*>();
  int result = CUlvaneCommand::nothing;
  for (CUlvaneObjectPropertiesDialogPage* page : ObjectPages()) {
    if (!objects.empty() && page->AppliesTo(nullptr)) result = page->RunScript(objects);
    page->OnDestroyRequest();
  }
  return result;
}

namespace {

class CCommandDocumentProperties : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"6F0C2A51-3B1E-4C7D-9A42-1D5E8B7C3F01"); }
  const wchar_t* EnglishCommandName() const override { return L"DocumentProperties"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    return UlvaneRunDocumentProperties() == IDOK ? success : cancel;
  }
};

class CCommandProperties : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"6F0C2A51-3B1E-4C7D-9A42-1D5E8B7C3F02"); }
  const wchar_t* EnglishCommandName() const override { return L"Properties"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    // With script words waiting, the pages run without a dialog and their integer result is passed
    // on as the command's own.
    if (!UlvaneScriptWords().empty()) return static_cast<result>(UlvaneRunObjectPropertiesScript());
    return UlvaneRunObjectProperties() == IDOK ? success : cancel;
  }
};

CCommandDocumentProperties g_documentProperties;
CCommandProperties g_properties;

}  // namespace
