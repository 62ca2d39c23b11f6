#include <Orvex/PrivateFolder.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Orvex {

bool EnsurePrivateFolder(const std::string& path, std::string* why) {
  const char* reason = nullptr;
  struct stat info;
  if (path.empty())
    reason = "no folder named";
  else if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    reason = "it cannot be made";
  // The folder may have been there before: trust it only when nobody else
  // can have put anything into it.
  else if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    reason = "it is not a folder";
  else if (info.st_uid != getuid())
    reason = "it belongs to another user";
  else if ((info.st_mode & 077) != 0)
    reason = "group or others may use it (mode 0700 wanted)";
  if (reason != nullptr && why != nullptr) *why = reason;
  return reason == nullptr;
}

bool EnsurePrivateFolders(const std::string& root, const std::string& path, std::string* why) {
  if (root.empty() || path.compare(0, root.size(), root) != 0 ||
      (path.size() > root.size() && path[root.size()] != '/')) {
    if (why != nullptr) *why = "it is not inside the folder " + root;
    return false;
  }
  for (size_t slash = root.find('/', 1); slash != std::string::npos; slash = root.find('/', slash + 1))
    mkdir(root.substr(0, slash).c_str(), 0700);
  for (size_t end = root.size();;) {
    const std::string folder = path.substr(0, end);
    std::string reason;
    if (!EnsurePrivateFolder(folder, &reason)) {
      if (why != nullptr) *why = end >= path.size() ? reason : "the folder " + folder + " that holds it: " + reason;
      return false;
    }
    if (end >= path.size()) return true;
    end = path.find('/', end + 1);
    if (end == std::string::npos) end = path.size();
  }
}

}  // namespace Orvex
