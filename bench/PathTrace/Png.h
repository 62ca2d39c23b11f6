// Writes a picture as an 8-bit RGB PNG file (only the program needs libpng).
#pragma once

#include "Image.h"

#include <string>

namespace PathTrace {

// False with a message when the file cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace PathTrace
