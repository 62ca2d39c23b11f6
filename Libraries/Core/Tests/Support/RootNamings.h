#pragma once
// Cache roots and their folders named in ways that have the system read a
// symbolic link's target instead of the link (a slash at the end, repeated
// slashes, a "." component) or go up through a link (".."), and a root not
// made yet. A check of private folders must refuse a link however it is
// named, make nothing through it, and make a missing root and folder with
// mode 0700. Plain POSIX: the SDK's and the stand-in's folder checks share
// these cases.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct RootNaming {
  const char* name;
  const char* root;    // inside the laid-out folder
  const char* folder;  // the cache folder, inside the root
  bool usable;
};

inline constexpr RootNaming kRootNamings[] = {
    {"LinkNamedWithASlash", "link/", "link/", false},
    {"LinkNamedWithSlashes", "link//", "link//cache", false},
    {"LinkNamedWithADot", "link/.", "link/./cache", false},
    {"FolderBelowALinkNamedWithASlash", "link/", "link/cache/", false},
    {"UpThroughALink", "real/../link", "real/../link/cache", false},
    {"PrivateFolderNamedWithASlash", "real/", "real/cache/", true},
    {"MissingRootAndFolder", "made/deep/root/", "made/deep/root//cache/", true},
};

// Lays out in base: "target", a private folder; "link", a link to it;
// "real", a private folder. False when it cannot.
inline bool LayOutRoots(const std::string& base) {
  const std::string target = base + "/target";
  return mkdir(target.c_str(), 0700) == 0 && symlink(target.c_str(), (base + "/link").c_str()) == 0 &&
         mkdir((base + "/real").c_str(), 0700) == 0;
}

// Whether nothing was made through the link.
inline bool TargetEmpty(const std::string& base) {
  DIR* folder = opendir((base + "/target").c_str());
  if (folder == nullptr) return false;
  int entries = 0;
  while (const dirent* item = readdir(folder))
    if (std::string(item->d_name) != "." && std::string(item->d_name) != "..") ++entries;
  closedir(folder);
  return entries == 0;
}

// The first folder on the way from base down to relative that is not a
// real folder of mode 0700 ("" when all are).
inline std::string FirstNotPrivate(const std::string& base, const std::string& relative) {
  std::string path = base;
  for (size_t at = 0; at < relative.size();) {
    size_t slash = relative.find('/', at);
    if (slash == std::string::npos) slash = relative.size();
    const std::string part = relative.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    path += "/" + part;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 0777) != 0700) return path;
  }
  return std::string();
}
