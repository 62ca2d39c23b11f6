#pragma once
// UTF-16 little-endian bytes of wide text, for checksums and stored records
// that are defined over UTF-16: characters above U+FFFF become surrogate pairs.

#include <cstddef>
#include <string>

std::string QFTToUTF16LE(const wchar_t* text, size_t count);
