// The plug-in object's side of the document settings: the location of the
// active document's record, writing and reading it with documents, and the
// page of the Document Properties dialog.

#include <ui/AfxThread.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekDocument.h"
#include "Shell/TolvekDocOptionsDialogPage.h"
#include "Shell/TolvekDocumentEventWatcher.h"
#include "Shell/TolvekPlugIn.h"

CTolvekDocumentDataLocation* CTolvekPlugIn::DocumentDataLocation() {
  if (m_pDocumentDataLocation == nullptr) m_pDocumentDataLocation = new CTolvekDocumentDataLocation();
  return m_pDocumentDataLocation;
}

void CTolvekPlugIn::MarkDocumentDataChanged() {
  if (m_pDocumentEventWatcher != nullptr) m_pDocumentEventWatcher->MarkChanged();
}

void CTolvekPlugIn::DropDocumentDataLocation() {
  delete m_pDocumentDataLocation;
  m_pDocumentDataLocation = nullptr;
}

bool CTolvekPlugIn::CallWriteDocument(const CUlvaneFileWriteOptions& options) {
  // Copies to the clipboard (7) and small saves (6) carry no plug-in data.
  if (options.Mode() == 7 || options.Mode() == 6) return false;
  const CTolvekDocumentEventWatcher* watcher = DocumentEventWatcher();
  return watcher != nullptr && !watcher->IsUnchanged();
}

bool CTolvekPlugIn::WriteDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileWriteOptions& options) {
  (void)doc, (void)options;
  const CTolvekDocument settings;
  return settings.Write(archive);
}

// Opening a file is no edit of the user's: the settings are read without a
// snapshot or undo step; when they were read, they count as changed, so that
// the next save writes them back.
bool CTolvekPlugIn::ReadDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileReadOptions& options) {
  (void)doc, (void)options;
  CTolvekDocumentEventWatcher* watcher = DocumentEventWatcher();
  if (watcher == nullptr) return false;
  if (watcher->TopIsMerge() || watcher->TopIsReference()) return true;
  const bool read = TolvekChangeSettingsWithoutUndo([&archive](CTolvekDocument& settings) {
    return settings.Read(archive);
  });
  if (read) watcher->MarkChanged();
  return read;
}

void CTolvekPlugIn::AddPagesToDocumentPropertiesDialog(HWND parent, KV_SimpleArray<CUlvaneOptionsDialogPage*>& pages) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  pages.Append(new CTolvekDocOptionsDialogPage(CWnd::FromHandle(parent)));
}
