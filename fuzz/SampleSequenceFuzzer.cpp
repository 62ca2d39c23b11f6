// The sample-sequence file reader ("Samples.dat"): a table it accepts holds
// exactly the announced number of samples, every one of them read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <Orvex/Render/SampleSequenceFile.h>

using namespace Orvex::Render;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SampleSequences sequences;
  if (ReadSampleSequences(data, size, sequences) != SampleSequenceRead::kOk) {
    if (!sequences.samples.empty()) abort();
    return 0;
  }
  const long long count = static_cast<long long>(sequences.numSequences) * sequences.sequenceLength;
  if (sequences.numSequences <= 0 || sequences.sequenceLength <= 0 || count > kMaxSequenceSamples ||
      static_cast<size_t>(count) != sequences.samples.size() || 16 + 8 * static_cast<size_t>(count) != size)
    abort();
  volatile float sum = 0;
  for (const auto& sample : sequences.samples) sum = sum + sample.x + sample.y;
  return 0;
}
