/*
 * Loads mpx.ulp from the folder of the module that holds this code, or by bare name if that folder
 * is unknown; a successful handle is kept, while a failed load is tried again on the next call.
 */
#include <ulvane/MpxModule.h>

#include <dlfcn.h>

#include <string>

std::string UlvaneRenderKitModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&UlvaneLoadRenderKitModule), &info) == 0 || !info.dli_fname) return "mpx.ulp";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/mpx.ulp";
}

bool UlvaneLoadRenderKitModule() {
  static void* module = nullptr;
  if (module) return true;
  module = dlopen(UlvaneRenderKitModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  return module != nullptr;
}
