#pragma once
// PNG output of bitmaps: 8-bit RGB (or RGBA with `withAlpha` for 32-bit
// bitmaps), pixel data in stored (uncompressed) deflate blocks.

#include <cstdint>
#include <string>
#include <vector>

class CUlvaneUiDib;

std::vector<uint8_t> UlvaneEncodePng(const CUlvaneUiDib& dib, bool withAlpha = false);
bool UlvaneWritePng(const CUlvaneUiDib& dib, const std::string& path, bool withAlpha = false);
