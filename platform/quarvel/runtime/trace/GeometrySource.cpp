/*
 * Flattens a geometry source into a list of words that decides equality, plus a hash of those
 * words for the map. Buffers enter by address, size and version, not by content, so making a key
 * reads no vertex data. The key shares ownership of the storage, since a freed address could be
 * reused and match another buffer.
 */
#include "trace/GeometrySource.h"

#include <algorithm>
#include <cstring>

namespace quarvel::trace {
namespace {

// Compares floats by bit pattern: 0.0 and -0.0 give different words, and a NaN equals itself.
uint64_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

GeometryKey GeometryKey::Of(const GeometrySource& source) {
  GeometryKey key;
  auto& w = key.words_;
  auto store = [&](const ByteStore& s) {
    w.push_back(reinterpret_cast<uintptr_t>(s.owner.get()));
    w.push_back(reinterpret_cast<uintptr_t>(s.data));
    w.push_back(s.size);
    w.push_back(s.version);
    if (s.owner) key.owners_.push_back(s.owner);
  };
  w.push_back(static_cast<uint64_t>(source.drawCount));
  w.push_back(reinterpret_cast<uintptr_t>(source.vertexCode));
  w.push_back(source.varyingBytes);
  // The count goes first, so that lists of different lengths cannot run into the words after them.
  w.push_back(source.stageInputs.size());
  w.insert(w.end(), source.stageInputs.begin(), source.stageInputs.end());
  key.owners_.insert(key.owners_.end(), source.stageOwners.begin(), source.stageOwners.end());
  std::vector<const AttributeSource*> byLocation;
  for (const AttributeSource& a : source.attributes) byLocation.push_back(&a);
  // Binding order does not matter: locations 3, 0 and 0, 3 give the same words.
  std::stable_sort(byLocation.begin(), byLocation.end(),
                   [](const AttributeSource* a, const AttributeSource* b) { return a->location < b->location; });
  for (const AttributeSource* attribute : byLocation) {
    const AttributeSource& a = *attribute;
    w.push_back(static_cast<uint64_t>(a.location));
    w.push_back(a.constant);
    if (a.constant) {
      for (float v : a.value) w.push_back(Bits(v));
      continue;
    }
    store(a.data);
    w.insert(w.end(), {static_cast<uint64_t>(a.size), a.type, a.normalized, static_cast<uint64_t>(a.stride),
                       static_cast<uint64_t>(a.offset), a.indexed});
    if (a.indexed) {
      store(a.indices);
      w.insert(w.end(), {a.indexType, static_cast<uint64_t>(a.indexStride), static_cast<uint64_t>(a.indexOffset)});
    }
  }
  // Mixes in whole words, FNV style. A collision is harmless, because equality compares the words.
  uint64_t hash = 14695981039346656037ull;
  for (uint64_t word : w) hash = (hash ^ word) * 1099511628211ull;
  key.hash_ = static_cast<size_t>(hash);
  return key;
}

}  // namespace quarvel::trace
