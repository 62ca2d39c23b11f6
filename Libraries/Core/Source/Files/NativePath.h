#pragma once
// Names given to the file manager may use '\\' as a separator; the system
// calls get them with '/'.

#include <algorithm>
#include <string>

namespace Orvex {

inline std::string NativePath(const char* name) {
  std::string path = name != nullptr ? name : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace Orvex
