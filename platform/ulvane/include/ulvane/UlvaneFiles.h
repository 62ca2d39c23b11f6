#pragma once
// Small file helpers of the host.

#include <cstddef>
#include <string>

// Reads a whole file of at most `maxBytes` bytes; '\\' in the path is taken
// as '/'. False when the file cannot be read or is larger.
bool UlvaneReadSmallFile(const std::string& path, std::string& text, size_t maxBytes);
// Writes a file through a temporary beside it, then renames it into place.
bool UlvaneWriteFile(const std::string& path, const std::string& bytes);
// The path with '\\' turned into '/'.
std::string UlvaneNormalizePath(std::string path);
// Whether a regular file of that name exists.
bool UlvaneFileExists(const std::string& path);
