/*
 * Fetches one element of an index or attribute stream in two steps: ReadIndex maps a corner to an
 * element number, and ReadAttribute turns that number into four floats. Both take the component
 * width from TypeBytes, and both let ElementAt check the whole element against the storage before
 * a byte is loaded. Component then converts each stored component by its type.
 */
#include "trace/AttributeReader.h"

#include "quarvel/quarvel.h"

#include <algorithm>
#include <cstring>

namespace quarvel::trace {
namespace {

// The byte position of element i, or false when the element lies beyond the storage.
bool ElementAt(const ByteStore& store, int64_t offset, int64_t stride, uint32_t i, size_t bytes, size_t& at) {
  if (store.data == nullptr || offset < 0 || stride < 0) return false;
  const uint64_t position = static_cast<uint64_t>(offset) + static_cast<uint64_t>(stride) * i;
  // The position is tested first so that the unsigned subtraction cannot wrap. With 16 bytes
  // stored, position 12 leaves 4: room for one float, not for two.
  if (position > store.size || store.size - position < bytes) return false;
  at = static_cast<size_t>(position);
  return true;
}

template <class T>
T Load(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

float Component(const unsigned char* p, uint32_t type, bool normalized) {
  switch (type) {
    case QV_FLOAT: return Load<float>(p);
    case QV_UNSIGNED_BYTE: {
      const float v = Load<uint8_t>(p);
      return normalized ? v / 255.0f : v;
    }
    case QV_UNSIGNED_SHORT: {
      const float v = Load<uint16_t>(p);
      return normalized ? v / 65535.0f : v;
    }
    case QV_SHORT: {
      const float v = Load<int16_t>(p);
      // -32768 / 32767 lies just below -1, hence the clamp.
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case QV_UNSIGNED_INT: {
      // Not every integer above 2^24 fits a float, so 32-bit values are divided as doubles and
      // narrowed at the end.
      const double v = Load<uint32_t>(p);
      return static_cast<float>(normalized ? v / 4294967295.0 : v);
    }
    case QV_INT: {
      const double v = Load<int32_t>(p);
      return static_cast<float>(normalized ? std::max(v / 2147483647.0, -1.0) : v);
    }
    default: return 0.0f;
  }
}

}  // namespace

int TypeBytes(uint32_t type) {
  switch (type) {
    case QV_UNSIGNED_BYTE: return 1;
    case QV_SHORT:
    case QV_UNSIGNED_SHORT: return 2;
    case QV_INT:
    case QV_UNSIGNED_INT:
    case QV_FLOAT: return 4;
    default: return 0;
  }
}

uint32_t ReadIndex(const AttributeSource& attribute, uint32_t corner) {
  if (!attribute.indexed) return corner;
  const int bytes = TypeBytes(attribute.indexType);
  // One-byte indices are refused here like unknown types.
  if (bytes != 2 && bytes != 4) return kNoIndex;
  const int64_t stride = attribute.indexStride != 0 ? attribute.indexStride : bytes;
  size_t at = 0;
  if (!ElementAt(attribute.indices, attribute.indexOffset, stride, corner, bytes, at)) return kNoIndex;
  const unsigned char* p = attribute.indices.data + at;
  return bytes == 2 ? Load<uint16_t>(p) : Load<uint32_t>(p);
}

void ReadAttribute(const AttributeSource& attribute, uint32_t index, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (attribute.constant) {
    std::copy(attribute.value, attribute.value + 3, out);
    return;
  }
  const int bytes = TypeBytes(attribute.type);
  const int size = std::clamp(attribute.size, 1, 4);
  if (bytes == 0 || index == kNoIndex) return;
  // Stride 0 means tightly packed: three floats step by 12 bytes.
  const int64_t stride = attribute.stride != 0 ? attribute.stride : int64_t{bytes} * size;
  size_t at = 0;
  // An element that only partly fits is dropped whole, leaving the defaults.
  if (!ElementAt(attribute.data, attribute.offset, stride, index, size_t(bytes) * size, at)) return;
  for (int c = 0; c < size; ++c) out[c] = Component(attribute.data.data + at + size_t(c) * bytes, attribute.type, attribute.normalized);
}

}  // namespace quarvel::trace
