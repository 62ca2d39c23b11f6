// The plug-in object's hooks for the host's object dialog and display modes
// (its document hooks are in TolvekPlugInDocument.cpp).

#include "Shell/TolvekPlugIn.h"

// No light page yet: nothing is added.
void CTolvekPlugIn::AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
  (void)pages;
}

// The raytraced display mode comes with its pipeline; until then there is
// no mode to register or give back.
void CTolvekPlugIn::RegisterDisplayMode() {}
void CTolvekPlugIn::ReleaseDisplayMode() {}
