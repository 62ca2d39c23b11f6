#pragma once
// The sample-sequence file "Samples.dat": a 16-byte little-endian header
// (magic 0xbf73687f, version 1 or 2, number of sequences N, in version 1 its
// square root, sequence length L) and N x L float pairs, sample-major.
#include <cstddef>
#include <vector>

#include <Orvex/Vector.h>

namespace Orvex::Render {

struct SampleSequences {
  int numSequences = 0;
  int sequenceLength = 0;
  std::vector<Vector2f> samples;  // sample i of sequence s at i x N + s
};

enum class SampleSequenceRead {
  kOk = 0,
  kTooShort = 1,  // 16 bytes or fewer: refused without a message
  kCorrupt = 2,   // magic, version, counts or size wrong
};

// The largest table accepted, in samples.
constexpr long long kMaxSequenceSamples = 1LL << 26;

// Checks the counts in 64-bit arithmetic before anything is allocated: N and
// L must be positive, N x L at most kMaxSequenceSamples and the size exactly
// 16 + 8 x N x L. out is filled only on success.
SampleSequenceRead ReadSampleSequences(const unsigned char* data, size_t size, SampleSequences& out);

}  // namespace Orvex::Render
