#include <ulvane/MpxModule.h>

#include <dlfcn.h>

#include <string>

bool UlvaneLoadRenderKitModule() {
  static void* module = nullptr;
  if (module) return true;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&UlvaneLoadRenderKitModule), &info) == 0 || !info.dli_fname) return false;
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/mpx.ulp";
  module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return module != nullptr;
}
