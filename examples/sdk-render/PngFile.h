#pragma once
// Writes 8-bit RGB rows, top row first, as a PNG file through libpng.

#include <cstdint>
#include <string>
#include <vector>

namespace SdkRender {

// False with the reason in error when the file cannot be written.
bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);

}  // namespace SdkRender
