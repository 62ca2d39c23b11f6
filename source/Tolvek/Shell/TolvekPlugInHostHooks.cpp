// The plug-in object's hooks for the host's object dialog and display modes
// (its document hooks are in TolvekPlugInDocument.cpp).

#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneProfile.h>

#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/VaxilDisplayAttributes.h"
#include "Utilities/QFTPath.h"

#include "Scene/TolvekPropertiesLightPage.h"

// The light page; it decides itself whether the selection has lights.
void CTolvekPlugIn::AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) {
  pages.Append(new CTolvekPropertiesLightPage());
}

// The mode is offered only when its definition file lies beside the plug-in.
// An entry that exists already (a profile of the user's, or an earlier load)
// is renamed and repointed without reading the file again; a new one reads
// the file's "DisplayMode" section. Either way its attributes become the
// plug-in's class.
void CTolvekPlugIn::RegisterDisplayMode() {
  const std::string file = PlugInFolder() + "TolvekRaytraced.ini";
  if (PlugInFolder().empty() || !QFTFileExists(CQFTString(file.c_str()))) return;
  DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(TolvekDisplayModeUuid());
  if (entry) {
    if (entry->m_pAttrs) {
      entry->m_pAttrs->SetName(L"Raytraced with Vaxil");
      entry->m_pAttrs->SetPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline));
    }
    // The plug-in shades the mode itself: the host's shading options do
    // not apply, and the mode sorts first among the plug-in modes.
    entry->m_bSupportsShading = false;
    entry->m_nSortOrder = 1;
  } else {
    entry = CUlvaneDisplayAttrsMgr::AppendNewEntry();
    if (!entry) return;
    if (entry->m_pAttrs) {
      entry->m_pAttrs->SetUuid(TolvekDisplayModeUuid());
      CUlvaneIniProfileContext profile(1);
      profile.SetIniFileName(KV_Widen(file).c_str());
      entry->LoadProfile(L"DisplayMode", profile);
    }
  }
  entry->ReplaceAttributes(RUNTIME_CLASS(CVaxilDisplayAttributes));
}

// The entry outlives the plug-in: it gets the host's plain class back.
void CTolvekPlugIn::ReleaseDisplayMode() {
  if (DisplayAttrsMgrListDesc* entry = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(TolvekDisplayModeUuid()))
    entry->ReplaceAttributes(RUNTIME_CLASS(CDisplayPipelineAttributes));
}
