// The path-tracing benchmark: the reference against ours through the
// ray-tracing API and ours through the SDK, on the same scene with the same
// settings (see README.md, "Benchmark"). The SDK mode decides the exit status.
#include "ApiRenderer.h"
#include "Benchmark.h"
#include "Png.h"
#include "ReferenceRenderer.h"
#include "SdkRenderer.h"

#include <iostream>

int main(int argc, char** argv) {
  using namespace PathTrace;
  BenchmarkOptions options;
  options.programFolder = PATHTRACE_PROGRAM_FOLDER;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "bench: " << error << "\n" << Usage();
    return kFailed;
  }
  ReferenceRenderer reference(options.referenceProgram, options.settings, options.outputFolder);
  ApiRenderer api(options.settings, options.programFolder);
  SdkRenderer sdk(options.settings, PATHTRACE_SDK_LAYOUT);
  const std::vector<Contender> ours = {{&api, "ours-api", options.passRatio, false},
                                       {&sdk, "ours-sdk", options.sdkPassRatio, true}};
  return RunBenchmark(options, reference, ours, WritePng, std::cout);
}
