// Reads attribute values and indices out of buffer storage as the API
// converts them: size 1-4 components (missing y, z read 0 and a missing w 1),
// normalised integers to [0, 1] or [-1, 1]. Nothing is ever read outside the
// storage: an element beyond the data reads as if its stored components were
// 0 (so (0, 0, 0, 1)), an index beyond its
// stream reads as "no index".
#pragma once

#include "trace/GeometrySource.h"

namespace quarvel::trace {

inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// The index of corner in the attribute's stream, the corner itself without one.
uint32_t ReadIndex(const AttributeSource& attribute, uint32_t corner);

// The value of element index (kNoIndex reads as beyond the data) as four floats.
void ReadAttribute(const AttributeSource& attribute, uint32_t index, float out[4]);

// Bytes of one component of an attribute or index type (0 for unknown types).
int TypeBytes(uint32_t type);

}  // namespace quarvel::trace
