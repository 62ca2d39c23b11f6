// The reference path tracer's side of the conversation: the command line a
// round runs it with, the settings that command line applies, and what its
// benchmark mode prints.
#pragma once

#include "Settings.h"

#include <string>
#include <vector>

namespace PathTrace {

// The command line (without the program) of a round: `warmupFrames` untimed
// and `frames` timed frames of the scene `objPath`, the picture to `imagePath`.
std::vector<std::string> ReferenceArguments(const RenderSettings& settings, const std::string& objPath,
                                            const std::string& imagePath, int warmupFrames, int frames);

// The settings a command line applies. Everything the command line must carry
// and does not (or carries unreadably) stays unset (zero sizes and counts, NaN
// camera and light), so it never compares equal to real settings. The
// diffuse value is the scene file's, `sceneDiffuse`.
RenderSettings SettingsFromReferenceArguments(const std::vector<std::string>& arguments, float sceneDiffuse);

// What one benchmark-mode run printed.
struct ReferenceReport {
  double framesPerSecond = 0.0;  // BENCHMARK_RENDER_AVG
  double raysPerSecond = 0.0;    // BENCHMARK_RENDER_MRAYPS_AVG in rays; 0 when it is missing
  double setupSeconds = -1.0;    // its last log time stamp before the first frame; negative when missing
  std::string version;           // empty when missing
  std::string threads;           // the configured count, else the processor's; empty when neither shows
};

// False with a message when the output holds no finite, positive average frame rate.
bool ParseReferenceOutput(const std::string& output, ReferenceReport& report, std::string& error);

}  // namespace PathTrace
