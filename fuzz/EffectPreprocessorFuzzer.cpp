// The effect-library preprocessor over a small set of files in memory: the
// input's parts (cut at 0 bytes) are the top file and the files "a.orfx",
// "b.orfx" and "c.orfx" it may include or import. The first byte's low bit
// says whether the context offers ray differentials.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Support/MemoryPreprocessorHost.h"

using namespace Orvex::Effects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryPreprocessorHost host;
  host.differentials = (OrvexFuzz::TakeByte(data, size) & 1) != 0;
  const auto parts = OrvexFuzz::SplitAtZero(data, size, 4);
  const char* const names[] = {"top.orfx", "a.orfx", "b.orfx", "c.orfx"};
  for (size_t i = 0; i < parts.size(); ++i) host.files[names[i]] = parts[i];
  PreprocessorLoad load;
  std::string output;
  EffectPreprocessor preprocessor(host);
  preprocessor.StreamAndProcessFile("/effects/top.orfx", parts[0], output, load, nullptr);
  return 0;
}
