#pragma once
// Folders private to the user running the process.

#include <string>

namespace Orvex {

// Creates the folder (mode 0700) when it is missing. True only when it then is
// a real directory (not a link to one) owned by this user and closed to
// everyone else, whoever made it; otherwise false, with the reason in why
// when it is given. A folder that is not so is left as it is.
bool EnsurePrivateFolder(const std::string& path, std::string* why = nullptr);

// The same for every folder from root down to path, root and path included
// (path is root itself or a folder inside it), from the top: whoever may
// write into one of them may replace everything under it. The missing
// folders above root are made with mode 0700 first. Stops at the first
// folder that is not private, making nothing below it; why then names that
// folder when it is not path itself.
bool EnsurePrivateFolders(const std::string& root, const std::string& path, std::string* why = nullptr);

}  // namespace Orvex
