/*
 * Looks up the load address of the library holding this function once and keeps the answer, null
 * included.
 */
#include "CoreModule.h"

#include <dlfcn.h>

namespace Orvex {

HINSTANCE CoreModuleHandle() {
  static HINSTANCE handle = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CoreModuleHandle), &info) == 0) return HINSTANCE(nullptr);
    return static_cast<HINSTANCE>(info.dli_fbase);
  }();
  return handle;
}

}  // namespace Orvex
