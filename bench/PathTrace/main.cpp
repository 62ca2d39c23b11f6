// The path-tracing benchmark: ours against the reference on the same scene
// with the same settings (see README.md, "Benchmark").
#include "ApiRenderer.h"
#include "Benchmark.h"
#include "Png.h"
#include "ReferenceRenderer.h"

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
  ApiRenderer ours(options.settings, options.programFolder);
  return RunBenchmark(options, reference, ours, WritePng, std::cout);
}
