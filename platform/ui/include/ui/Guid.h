#pragma once
// The 16-byte identifier in its platform layout: a 32-bit field, two 16-bit
// fields and eight bytes, each field in the machine's byte order.

#include <cstdint>

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID UUID;

static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
