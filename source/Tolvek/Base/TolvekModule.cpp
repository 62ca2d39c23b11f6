#include "Base/TolvekModule.h"

#include <dlfcn.h>

#include <ui/CommonDialogs.h>
#include <ulvane/UlvaneApp.h>

#include "Base/TolvekPlugInInfo.h"

std::string TolvekModuleFolder() {
  // Looked up once: dladdr takes the dynamic loader's lock, which the
  // ray-tracing runtime's load holds for some 0.1 s while the plug-in starts.
  static const std::string folder = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(static_cast<std::string (*)()>(&TolvekModuleFolder)), &info) == 0 ||
        info.dli_fname == nullptr)
      return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  }();
  return folder;
}

CQFTString& TolvekModuleFolder(CQFTString& out) {
  out = CQFTString(TolvekModuleFolder().c_str());
  return out;
}

int TolvekMessageBox(const CQFTString& text, UINT type) {
  return MessageBoxW(CUlvaneApp::MainWnd(), text, TolvekPlugInName(), type);
}
