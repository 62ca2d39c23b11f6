// The procedure: make the scene, prepare both renderers, time alternating
// rounds, compare the medians and write both pictures.
#pragma once

#include "Renderer.h"
#include "Settings.h"

#include <iosfwd>
#include <string>

namespace PathTrace {

struct BenchmarkOptions {
  RenderSettings settings;
  int warmupFrames = 2;
  int frames = 30;
  int rounds = 3;
  double passRatio = 0.6;  // ours over the reference, in API mode
  std::string outputFolder = "build/bench";
  std::string referenceProgram = "/usr/bin/pathtracer";
  std::string programFolder;  // our QVSL programs
};

enum ExitStatus { kReached = 0, kBelow = 1, kFailed = 2 };

// Options of the command line; false with a message for an unknown or bad one.
bool ParseOptions(int argc, char** argv, BenchmarkOptions& options, std::string& error);
std::string Usage();

// The median of the values (the mean of the middle two for an even count).
double Median(std::vector<double> values);

ExitStatus RunBenchmark(const BenchmarkOptions& options, Renderer& reference, Renderer& ours, std::ostream& out);

}  // namespace PathTrace
