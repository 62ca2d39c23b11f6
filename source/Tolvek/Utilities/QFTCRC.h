#pragma once
// The standard CRC-32 (IEEE 802.3, reflected, initial value and final XOR all
// ones); a count of 0 gives 0.

#include <cstddef>
#include <cstdint>

uint32_t QFTCRC32(const void* bytes, size_t count);
