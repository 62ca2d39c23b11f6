#pragma once
// Where loaded code lives on disk.

#include <string>

namespace Orvex {

// The folder (without a trailing '/') of the shared object or program that
// contains address; empty when it cannot be found.
std::string GetLibraryFolderOf(const void* address);

// The folder of the core library itself.
std::string GetCoreLibraryFolder();

}  // namespace Orvex
