#pragma once
// Modules of the process (shared objects). GetModuleHandle finds a module
// that is already loaded, by its file name (the base name, compared without
// regard to case; a folder part of the argument is ignored); it never loads
// one and does not change the loader's count, so its handle is not to be
// freed. A null name gives the program itself.

#include <string>

#include <ui/Handles.h>

typedef void (*FARPROC)();

HMODULE GetModuleHandle(const char* name);
HMODULE GetModuleHandleW(const wchar_t* name);
// The module that holds the given code or data address; null when none.
HMODULE GetModuleFromAddress(const void* address);
// Null when the module does not export the name.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Releases a module loaded with dlopen (or LoadLibrary).
BOOL FreeLibrary(HMODULE module);
HMODULE LoadLibrary(const char* path);
// The module's full path (a null module: the program); empty for a handle
// that is not a module. No length limit.
std::string GetModuleFileName(HMODULE module);
std::wstring GetModuleFileNameW(HMODULE module);
