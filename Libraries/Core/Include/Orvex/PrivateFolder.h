#pragma once
// Folders private to the user running the process.

#include <string>

namespace Orvex {

// The path with repeated slashes as one, without "." components and without
// a slash at the end ("/" stays), so that its last component names the
// folder itself: "link/" and "link/." name what a link leads to. Empty
// when a component is "..", which may go up through a link.
std::string PlainFolderPath(const std::string& path);

// Creates the folder (mode 0700) when it is missing. True only when it then is
// a real directory (not a link to one, however the path ends) owned by this
// process's effective user (whose identity the system checks file accesses
// against and gives the folders it makes) and closed to everyone else,
// whoever made it; otherwise false, with the reason in why when it is
// given. A folder that is not so is left as it is.
bool EnsurePrivateFolder(const std::string& path, std::string* why = nullptr);

// The same for every folder from root down to path, root and path included
// (path is root itself or a folder inside it), from the top: whoever may
// write into one of them may replace everything under it. The missing
// folders above root are made with mode 0700 first. Stops at the first
// folder that is not private, making nothing below it; why then names that
// folder when it is not path itself.
bool EnsurePrivateFolders(const std::string& root, const std::string& path, std::string* why = nullptr);

}  // namespace Orvex
