#pragma once
// Folders private to the user running the process.

#include <string>

namespace Orvex {

// Creates the folder (mode 0700) when it is missing. True only when it then is
// a real directory (not a link to one) owned by this user and closed to
// everyone else, whoever made it.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace Orvex
