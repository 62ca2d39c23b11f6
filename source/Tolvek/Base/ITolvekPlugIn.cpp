#include "Base/ITolvekPlugIn.h"

namespace {
// Set and cleared on the UI thread with the shell's own pointer to the
// plug-in object.
ITolvekPlugIn* g_plugInInterface = nullptr;
}  // namespace

ITolvekPlugIn* TolvekPlugInInterface() { return g_plugInInterface; }

void TolvekSetPlugInInterface(ITolvekPlugIn* plugIn) { g_plugInInterface = plugIn; }
