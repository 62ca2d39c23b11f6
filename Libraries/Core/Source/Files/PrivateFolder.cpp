#include <Orvex/PrivateFolder.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Orvex {

bool EnsurePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // The folder may have been there before: trust it only when nobody else
  // can have put anything into it.
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace Orvex
