#pragma once
// Where the plug-in module lives, and message boxes for the user.

#include <string>

#include <ui/Handles.h>

#include "Utilities/QFTString.h"

// The folder of the plug-in module (the object that holds this function),
// with a trailing '/'; empty when the module cannot be found. No length limit.
std::string TolvekModuleFolder();
CQFTString& TolvekModuleFolder(CQFTString& out);

// A message box over the host's main window with the plug-in's name as its
// caption; answers the button chosen.
int TolvekMessageBox(const CQFTString& text, UINT type);
