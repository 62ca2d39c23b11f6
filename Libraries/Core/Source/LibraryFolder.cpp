/*
 * Finds the folder of the loaded library that contains an address, with links resolved where
 * realpath succeeds. The result has no slash at its end except for "/", and is empty if no folder
 * is found.
 */
#include <Orvex/LibraryFolder.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace Orvex {

std::string GetLibraryFolderOf(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
  char resolved[PATH_MAX];
  std::string path = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string GetCoreLibraryFolder() {
  return GetLibraryFolderOf(reinterpret_cast<const void*>(&GetCoreLibraryFolder));
}

}  // namespace Orvex
