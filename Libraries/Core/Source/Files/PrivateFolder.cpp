#include <Orvex/PrivateFolder.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace Orvex {

std::string PlainFolderPath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::string plain;
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::string();
    if (absolute || !plain.empty()) plain += '/';
    plain += part;
  }
  if (plain.empty() && absolute) plain = "/";
  return plain;
}

bool EnsurePrivateFolder(const std::string& path, std::string* why) {
  const char* reason = nullptr;
  // Checked as named without a slash at the end: "link/" is what the link
  // leads to, and lstat would pass a link for its target.
  const std::string folder = PlainFolderPath(path);
  struct stat info;
  if (path.empty())
    reason = "no folder named";
  else if (folder.empty())
    reason = "its name goes up through '..'";
  else if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    reason = "it cannot be made";
  // The folder may have been there before: trust it only when nobody else
  // can have put anything into it. The owner wanted is the effective user,
  // the one the system checks this process's file accesses against and
  // gives the folders it makes.
  else if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    reason = "it is not a folder";
  else if (info.st_uid != geteuid())
    reason = "it belongs to another user";
  else if ((info.st_mode & 077) != 0)
    reason = "group or others may use it (mode 0700 wanted)";
  if (reason != nullptr && why != nullptr) *why = reason;
  return reason == nullptr;
}

bool EnsurePrivateFolders(const std::string& rootNamed, const std::string& pathNamed, std::string* why) {
  const std::string root = PlainFolderPath(rootNamed);
  const std::string path = PlainFolderPath(pathNamed);
  if (root.empty() || path.empty()) {
    if (why != nullptr) *why = "its name or its root's goes up through '..'";
    return false;
  }
  if (path.compare(0, root.size(), root) != 0 ||
      (path.size() > root.size() && root != "/" && path[root.size()] != '/')) {
    if (why != nullptr) *why = "it is not inside the folder " + rootNamed;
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
