// Modules of the process on top of the dynamic loader.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include <ui/Errors.h>
#include <ui/Module.h>

#include "Internal.h"

namespace {

// Accepts both separators, so "lib\sub/a.so" gives "a.so". A path that ends in a separator gives
// an empty name, which GetModuleHandle treats as not found.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The casts to unsigned char are required: tolower is undefined for negative char values other
// than EOF.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::vector<std::string> LoadedModulePaths() {
  std::vector<std::string> paths;
  // The loader takes a plain function pointer, so the lambda cannot capture; the vector travels
  // through the data argument.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The main program is usually reported with an empty name, so it does not enter the list.
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        // A nonzero result would stop the walk at this module.
        return 0;
      },
      &paths);
  return paths;
}

// The handle of a module that is loaded, without keeping a count on it.
HMODULE HandleOfLoaded(const char* path) {
  // RTLD_NOLOAD makes this a pure lookup: a module that is not loaded gives null instead of being
  // loaded. A null path stands for the main program.
  void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  // The module stays loaded by whoever loaded it; this lookup holds nothing.
  if (path != nullptr) dlclose(handle);
  return reinterpret_cast<HMODULE>(handle);
}

// readlink neither terminates its result nor reports that it was cut off. A completely filled
// buffer therefore counts as too small and is doubled: 256, 512, and so on. The last attempt uses
// 2 MiB, and failure gives an empty string.
std::string ProgramPath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// Compares file names without their directories, so of two modules with the same name the first
// one listed wins. The handle adds no reference: do not pair this call with FreeLibrary.
HMODULE GetModuleHandle(const char* name) {
  if (name == nullptr) return HandleOfLoaded(nullptr);
  const std::string wanted = BaseName(name);
  if (!wanted.empty())
    for (const std::string& path : LoadedModulePaths())
      if (SameNameIgnoringCase(BaseName(path), wanted))
        if (HMODULE module = HandleOfLoaded(path.c_str())) return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE GetModuleHandleW(const wchar_t* name) {
  if (name == nullptr) return GetModuleHandle(nullptr);
  return GetModuleHandle(ui::detail::Utf8FromWide(name).c_str());
}

HMODULE GetModuleFromAddress(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (address == nullptr || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return nullptr;
  // The loader's record of the main program has an empty name, which dlopen must be given as null.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return HandleOfLoaded(nullptr);
  return HandleOfLoaded(map->l_name);
}

// The handle is the loader's own, merely cast. A handle from LoadControlLibrary is a made-up
// number and must not be passed here.
FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* symbol = dlsym(reinterpret_cast<void*>(module), name);
  return reinterpret_cast<FARPROC>(symbol);
}

// Each success adds a reference that FreeLibrary must give back. RTLD_NOW makes unresolved
// functions fail here rather than at their first call, and backslashes become slashes, so
// "plugins\a.so" opens "plugins/a.so".
HMODULE LoadLibrary(const char* path) {
  if (path == nullptr) return nullptr;
  std::string unixPath = path;
  for (char& c : unixPath)
    if (c == '\\') c = '/';
  void* handle = dlopen(unixPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return reinterpret_cast<HMODULE>(handle);
}

// TRUE means that one reference was given back; the module can stay loaded through others.
BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(reinterpret_cast<void*>(module)) == 0;
}

std::string GetModuleFileName(HMODULE module) {
  if (module == nullptr) return ProgramPath();
  link_map* map = nullptr;
  if (dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::string();
  }
  // An empty name marks the main program, whose path comes from the process link instead.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return ProgramPath();
  return map->l_name;
}

std::wstring GetModuleFileNameW(HMODULE module) {
  return ui::detail::WideFromUtf8(GetModuleFileName(module));
}
