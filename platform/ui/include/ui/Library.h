#pragma once
// The control libraries of the toolkit. Loading one registers its window
// classes ("RICHED32.DLL" registers "RICHEDIT"); names are compared without
// regard to case. Unknown names fail with ERROR_MOD_NOT_FOUND.

#include <ui/Handles.h>

HMODULE LoadControlLibrary(const char* name);
BOOL FreeControlLibrary(HMODULE module);
