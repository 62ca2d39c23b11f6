// The render library's module handle, found once when the library loads.

#include "RenderModule.h"

#include <Orvex/CoreLibrary.h>

namespace Orvex::Render {

namespace {

const char g_anchor = 0;
HMODULE g_module = FindModuleContaining(&g_anchor);

}  // namespace

HMODULE GetRenderModuleHandle() {
  if (g_module == nullptr) g_module = FindModuleContaining(&g_anchor);
  return g_module;
}

}  // namespace Orvex::Render
