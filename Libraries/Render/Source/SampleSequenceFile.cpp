/*
 * Decodes a block of memory into a table of 2-D sample sequences: a 16-byte header of four
 * little-endian words, then one pair of floats for each sample. The header is checked first, then
 * the announced counts are held against the limit and the exact byte size, and only then is memory
 * allocated and filled.
 */
#include "Orvex/Render/SampleSequenceFile.h"

#include <cstdint>
#include <cstring>

namespace Orvex::Render {
namespace {

constexpr uint32_t kMagic = 0xbf73687fu;
constexpr size_t kHeaderSize = 16;

// Built byte by byte, so neither the host's byte order nor the alignment of the pointer matters.
uint32_t ReadU32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int32_t ReadI32(const unsigned char* bytes) {
  const uint32_t word = ReadU32(bytes);
  int32_t value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

float ReadF32(const unsigned char* bytes) {
  const uint32_t word = ReadU32(bytes);
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

SampleSequenceRead ReadSampleSequences(const unsigned char* data, size_t size, SampleSequences& out) {
  if (data == nullptr || size <= kHeaderSize) return SampleSequenceRead::kTooShort;
  const int32_t version = ReadI32(data + 4);
  if (ReadU32(data) != kMagic || (version != 1 && version != 2)) return SampleSequenceRead::kCorrupt;
  const int64_t announced = ReadI32(data + 8);
  const int64_t length = ReadI32(data + 12);
  // Version 1 holds the square root of the number of sequences.
  if (announced <= 0 || length <= 0) return SampleSequenceRead::kCorrupt;
  // A version 1 header that announces 16 therefore means 256 sequences.
  const int64_t sequences = version == 1 ? announced * announced : announced;
  // Both factors are below 2^31 (2^62 for a squared count), so the product of
  // a count at most 2^26 with a positive length cannot wrap.
  if (sequences > kMaxSequenceSamples || length > kMaxSequenceSamples ||
      sequences * length > kMaxSequenceSamples)
    return SampleSequenceRead::kCorrupt;
  const int64_t count = sequences * length;
  // The size must match exactly, so trailing bytes are refused too: 4 sequences of 8 samples need
  // 16 + 8 * 32 = 272 bytes.
  if (static_cast<uint64_t>(size) != kHeaderSize + 8 * static_cast<uint64_t>(count))
    return SampleSequenceRead::kCorrupt;

  std::vector<Vector2f> samples(static_cast<size_t>(count));
  const unsigned char* pair = data + kHeaderSize;
  for (Vector2f& sample : samples) {
    sample.x = ReadF32(pair);
    sample.y = ReadF32(pair + 4);
    pair += 8;
  }
  // The output is written only from here on, so a refused block leaves the caller's table as it
  // was.
  out.numSequences = static_cast<int>(sequences);
  out.sequenceLength = static_cast<int>(length);
  out.samples = std::move(samples);
  return SampleSequenceRead::kOk;
}

}  // namespace Orvex::Render
