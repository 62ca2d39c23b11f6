/*
 * Keeps one table of optional functions for the process. Lookup fills a local table and then
 * replaces the shared one, while readers get a reference to it and must test each pointer before
 * calling.
 */
#include "Base/TolvekMpxEntryPoints.h"

#include <ui/Module.h>

namespace {
TolvekMpxEntryPointTable& Table() {
  static TolvekMpxEntryPointTable table;
  return table;
}

template <typename Proc>
Proc Find(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}
}  // namespace

const TolvekMpxEntryPointTable& TolvekMpxEntryPoints() { return Table(); }

const TolvekMpxEntryPointTable& TolvekLookUpMpxEntryPoints() {
  TolvekMpxEntryPointTable found;
  // GetModuleHandleW neither loads the module nor holds a reference to it.
  HMODULE module = GetModuleHandleW(L"mpx_d.ulp");
  if (!module) module = GetModuleHandleW(L"mpx.ulp");
  if (module) {
    found.needsTextureBaking = Find<MPX_NeedsTextureBakingProc>(module, "MPX_NeedsTextureBaking");
    found.needsTextureBaking2 = Find<MPX_NeedsTextureBaking2Proc>(module, "MPX_NeedsTextureBaking2");
    found.bakeTexture = Find<MPX_BakeTextureProc>(module, "MPX_BakeTexture");
    found.linearWorkflowInfo = Find<MPX_LinearWorkflowInfoProc>(module, "MPX_LinearWorkflowInfo");
  }
  // Replaces every entry, so pointers from an earlier lookup do not survive a failed one.
  Table() = found;
  return Table();
}
