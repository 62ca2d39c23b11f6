#include <Orvex/PrivateFolder.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace Orvex
