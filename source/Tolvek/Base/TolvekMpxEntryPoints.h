#pragma once
// The render kit's optional entry points, looked up once when the module
// loads: in "mpx_d.ulp", else in "mpx.ulp", only when one of them is already
// loaded in the process. Each is null when not found.

#include <ulvane/MpxModule.h>

struct TolvekMpxEntryPointTable {
  MPX_NeedsTextureBakingProc needsTextureBaking = nullptr;
  MPX_NeedsTextureBaking2Proc needsTextureBaking2 = nullptr;
  MPX_BakeTextureProc bakeTexture = nullptr;
  MPX_LinearWorkflowInfoProc linearWorkflowInfo = nullptr;
};

// The table as last looked up (all null before).
const TolvekMpxEntryPointTable& TolvekMpxEntryPoints();
// Looks the entry points up again (the module's static objects do it once
// at load).
const TolvekMpxEntryPointTable& TolvekLookUpMpxEntryPoints();
