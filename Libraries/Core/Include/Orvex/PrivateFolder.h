#pragma once
// Folders private to the user running the process.

#include <string>

namespace Orvex {

// Creates the folder (mode 0700) when it is missing. True only when it then is
// a real directory (not a link to one) owned by this user and closed to
// everyone else, whoever made it; otherwise false, with the reason in why
// when it is given. A folder that is not so is left as it is.
bool EnsurePrivateFolder(const std::string& path, std::string* why = nullptr);

}  // namespace Orvex
