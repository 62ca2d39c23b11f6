// The procedure: make the scene, prepare both renderers, time alternating
// rounds, compare the medians and write both pictures.
#pragma once

#include "Renderer.h"
#include "SceneWriter.h"
#include "Settings.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace PathTrace {

struct BenchmarkOptions {
  RenderSettings settings;
  SceneLayout scene;  // its diffuse value is the settings'
  int warmupFrames = 2;
  int frames = 30;
  int rounds = 3;
  double passRatio = 1.0;     // ours over the reference, in API mode
  double sdkPassRatio = 0.8;  // the same through the SDK (the exit status)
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

// Writes a picture to a file; false with a message.
using PictureWriter = std::function<bool(const std::string& path, const Image& image, std::string& error)>;

// One of our renderers in the comparison: its picture's file name (without
// ".png"), its goal against the reference, and whether its verdict is the
// exit status (the others' verdicts are only printed).
struct Contender {
  Renderer* renderer = nullptr;
  std::string picture;
  double passRatio = 0.6;
  bool decides = true;
};

// Writes the scene into the output folder, prepares every renderer, runs the
// alternating rounds and writes every picture. kFailed (with a message on
// `out`) when anything cannot be measured: a renderer that fails, settings
// that differ, a rate that is not a positive number, a picture not written.
// Otherwise kReached when every deciding contender reaches its goal.
ExitStatus RunBenchmark(const BenchmarkOptions& options, Renderer& reference, const std::vector<Contender>& ours,
                        const PictureWriter& writePicture, std::ostream& out);
// The reference against one renderer ("ours") with the options' goal.
ExitStatus RunBenchmark(const BenchmarkOptions& options, Renderer& reference, Renderer& ours,
                        const PictureWriter& writePicture, std::ostream& out);

}  // namespace PathTrace
