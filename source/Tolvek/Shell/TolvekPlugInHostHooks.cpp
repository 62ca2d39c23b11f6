// The plug-in object's hooks for the host's documents, dialogs and display
// modes.

#include "Shell/TolvekPlugIn.h"

// The plug-in keeps no data of its own in documents yet.
bool CTolvekPlugIn::CallWriteDocument(const CUlvaneFileWriteOptions& options) {
  (void)options;
  return false;
}

bool CTolvekPlugIn::WriteDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileWriteOptions& options) {
  (void)doc, (void)archive, (void)options;
  return false;
}

bool CTolvekPlugIn::ReadDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileReadOptions& options) {
  (void)doc, (void)archive, (void)options;
  return DocumentEventWatcher() != nullptr;
}

// No light page yet: nothing is added.
void CTolvekPlugIn::AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
  (void)pages;
}

// The raytraced display mode comes with its pipeline; until then there is
// no mode to register or give back.
void CTolvekPlugIn::RegisterDisplayMode() {}
void CTolvekPlugIn::ReleaseDisplayMode() {}
