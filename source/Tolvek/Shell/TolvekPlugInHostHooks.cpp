// The plug-in object's hooks for the host's object dialog and display modes
// (its document hooks are in TolvekPlugInDocument.cpp).

#include "Shell/TolvekPlugIn.h"

#include "Scene/TolvekPropertiesLightPage.h"

// The light page; it decides itself whether the selection has lights.
void CTolvekPlugIn::AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
  pages.Append(new CTolvekPropertiesLightPage());
}

// The raytraced display mode comes with its pipeline; until then there is
// no mode to register or give back.
void CTolvekPlugIn::RegisterDisplayMode() {}
void CTolvekPlugIn::ReleaseDisplayMode() {}
