#include "Base/ITolvekPlugIn.h"

#include "Base/TolvekDocumentData.h"

namespace {
// Set and cleared on the UI thread with the shell's own pointer to the
// plug-in object.
ITolvekPlugIn* g_plugInInterface = nullptr;
}  // namespace

ITolvekPlugIn* TolvekPlugInInterface() { return g_plugInInterface; }

void TolvekSetPlugInInterface(ITolvekPlugIn* plugIn) { g_plugInInterface = plugIn; }

CTolvekDocumentDataLocation* TolvekDocumentDataLocation() {
  ITolvekPlugIn* plugIn = TolvekPlugInInterface();
  return plugIn != nullptr ? plugIn->DocumentDataLocation() : nullptr;
}

void TolvekMarkDocumentDataChanged() {
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->MarkDocumentDataChanged();
}

void TolvekAnnounceDocumentDataChanged(const CTolvekDocument& old, const CTolvekDocument& now) {
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->EventMachine()->OnDocumentDataChanged(old, now);
}
