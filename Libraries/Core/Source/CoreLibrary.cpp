#include <Orvex/CoreLibrary.h>

#include <dlfcn.h>

#include <Orvex/AssertHandlers.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/MemoryUsageLog.h>

namespace Orvex {

namespace {

HMODULE g_module = nullptr;

HMODULE FindOwnModule() { return FindModuleContaining(reinterpret_cast<const void*>(&FindOwnModule)); }

// Runs when the library is loaded. Objects made here are function-local
// statics, so they are destroyed after every manager made later.
bool AttachLibrary() {
  g_module = FindOwnModule();
  MemoryUsageLog(nullptr, 0);  // makes the log (it records nothing until enabled)
  GetBuiltinNullAssertHandler();
  GetBuiltinStdoutAssertHandler();
  GetActiveAssertHandler();
  return true;
}

[[maybe_unused]] const bool g_attached = AttachLibrary();

}  // namespace

HMODULE FindModuleContaining(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // RTLD_NOLOAD only answers the handle of the already loaded object; the
  // extra reference is dropped again at once, the handle stays valid while the
  // library is loaded.
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return reinterpret_cast<HMODULE>(handle);
}

HMODULE GetCoreModuleHandle() {
  // Also answers when asked from another library's load-time code before ours ran.
  if (g_module == nullptr) g_module = FindOwnModule();
  return g_module;
}

}  // namespace Orvex
