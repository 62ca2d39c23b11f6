/*
 * Builds the reference's command line, reads such a command line back into settings, and extracts
 * the measurements from the text a run prints. The first two are a pair: an option spelled
 * differently in one of them leaves its setting unset in the other. Output parsing searches for
 * fixed keys, and just the average frame rate is required; the other values have fallbacks.
 */
#include "ReferenceCommand.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace PathTrace {

namespace {

std::string Number(float value) {
  // The stream's default of six significant digits applies: 0.1234567 is passed, and read back, as
  // 0.123457.
  std::ostringstream out;
  out << value;
  return out.str();
}

void Append(std::vector<std::string>& arguments, const char* option, const Vec3& v) {
  arguments.insert(arguments.end(), {option, Number(v[0]), Number(v[1]), Number(v[2])});
}

template <typename T>
bool ParseWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Text left over after the number is a failure, so "12px" is refused.
  return result.ec == std::errc() && result.ptr == end;
}

// The values after the option at `at`, or false when they are too few or unreadable.
bool Values(const std::vector<std::string>& arguments, size_t at, float* values, size_t count) {
  // `at` must be a valid position, or the unsigned subtraction wraps. With four arguments and the
  // option at 2, one value is left.
  if (arguments.size() - at - 1 < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!ParseWhole(arguments[at + 1 + i], values[i]) || !std::isfinite(values[i])) return false;
  return true;
}

bool Counts(const std::vector<std::string>& arguments, size_t at, int* values, size_t count) {
  if (arguments.size() - at - 1 < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!ParseWhole(arguments[at + 1 + i], values[i])) return false;
  return true;
}

// The text after `key` on the first line that holds it, up to the line's end.
bool ValueAfter(const std::string& output, const std::string& key, std::string& value) {
  const size_t at = output.find(key);
  if (at == std::string::npos) return false;
  const size_t start = at + key.size();
  // On a last line without a newline find gives npos; the difference is still larger than the
  // rest, and substr cuts it to what is there.
  value = output.substr(start, output.find('\n', start) - start);
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return true;
}

bool NumberAfter(const std::string& output, const std::string& key, double& number) {
  std::string text;
  return ValueAfter(output, key, text) && ParseWhole(text, number) && std::isfinite(number);
}

// The time stamp of the last "[ 1.234s, ..." log line before the first frame: loading and building.
bool SetupSeconds(const std::string& output, double& seconds) {
  // Without a frame line this is npos, and the whole output is searched.
  const size_t frames = output.find("frame [");
  bool found = false;
  // Later stamps overwrite earlier ones, so the last one before the first frame remains.
  for (size_t at = output.find("\n["); at != std::string::npos && at < frames; at = output.find("\n[", at + 1)) {
    // Skips the padding after the bracket: "[  1.234s" yields 1.234.
    size_t start = at + 2;
    while (start < output.size() && output[start] == ' ') ++start;
    double value = 0.0;
    const auto result = std::from_chars(output.data() + start, output.data() + output.size(), value);
    // The 's' tells a time stamp from other bracketed numbers; the bounds test comes first so that
    // the end of the output is not read past.
    if (result.ec == std::errc() && result.ptr < output.data() + output.size() && *result.ptr == 's') {
      seconds = value;
      found = true;
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> ReferenceArguments(const RenderSettings& s, const std::string& objPath,
                                            const std::string& imagePath, int warmupFrames, int frames) {
  std::vector<std::string> arguments{"-i", objPath, "--size", std::to_string(s.width), std::to_string(s.height)};
  Append(arguments, "--vp", s.cameraPosition);
  Append(arguments, "--vi", s.cameraTarget);
  Append(arguments, "--vu", s.cameraUp);
  arguments.insert(arguments.end(), {"--fov", Number(s.verticalFieldOfView), "--spp", std::to_string(s.samplesPerPixel),
                                     "--max-path-length", std::to_string(s.maxPathLength)});
  Append(arguments, "--ambientlight", s.ambientLight);
  // Leaving the option out for 0 matches the read-back, where a missing --threads also gives 0.
  if (s.threads > 0) arguments.insert(arguments.end(), {"--threads", std::to_string(s.threads)});
  arguments.insert(arguments.end(), {"--legacy", "--verbose", "1", "--benchmark", std::to_string(warmupFrames),
                                     std::to_string(frames), "-o", imagePath});
  return arguments;
}

RenderSettings SettingsFromReferenceArguments(const std::vector<std::string>& arguments, float sceneDiffuse) {
  // NaN is unequal even to itself, so a comparison with a field left like this fails.
  const float unset = std::numeric_limits<float>::quiet_NaN();
  RenderSettings applied;
  applied.width = applied.height = applied.samplesPerPixel = applied.maxPathLength = 0;
  applied.cameraPosition = applied.cameraTarget = applied.cameraUp = applied.ambientLight = {unset, unset, unset};
  applied.verticalFieldOfView = unset;
  applied.threads = 0;  // without --threads it uses every processor
  applied.diffuse = sceneDiffuse;
  // Each argument is tried as an option, values included; "800" after --size simply matches none.
  // If an option is repeated, the later readable one wins.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    int size[2];
    if (option == "--size" && Counts(arguments, i, size, 2)) applied.width = size[0], applied.height = size[1];
    // Groups are parsed into a scratch value and assigned when complete, so a triple with two
    // readable numbers leaves the field unset.
    Vec3 v;
    if (option == "--vp" && Values(arguments, i, v.data(), 3)) applied.cameraPosition = v;
    if (option == "--vi" && Values(arguments, i, v.data(), 3)) applied.cameraTarget = v;
    if (option == "--vu" && Values(arguments, i, v.data(), 3)) applied.cameraUp = v;
    if (option == "--ambientlight" && Values(arguments, i, v.data(), 3)) applied.ambientLight = v;
    if (option == "--fov") Values(arguments, i, &applied.verticalFieldOfView, 1);
    if (option == "--spp") Counts(arguments, i, &applied.samplesPerPixel, 1);
    if (option == "--max-path-length") Counts(arguments, i, &applied.maxPathLength, 1);
    if (option == "--threads") Counts(arguments, i, &applied.threads, 1);
  }
  return applied;
}

bool ParseReferenceOutput(const std::string& output, ReferenceReport& report, std::string& error) {
  report = ReferenceReport{};
  // Zero is refused as well, because the renderer later divides the frame count by this rate.
  if (!NumberAfter(output, "BENCHMARK_RENDER_AVG ", report.framesPerSecond) || report.framesPerSecond <= 0.0) {
    error = "its output has no usable BENCHMARK_RENDER_AVG";
    return false;
  }
  double megaRays = 0.0;
  // The printed figure is in millions: 12.5 becomes 12,500,000 rays per second. A missing figure
  // leaves 0.
  if (NumberAfter(output, "BENCHMARK_RENDER_MRAYPS_AVG ", megaRays) && megaRays > 0.0) report.raysPerSecond = megaRays * 1e6;
  double setup = 0.0;
  if (SetupSeconds(output, setup)) report.setupSeconds = setup;
  std::string text;
  if (ValueAfter(output, "Embree Ray Tracing Kernels ", text)) report.version = "Embree " + text;
  std::string configured, processor;
  // The keys differ in their spaces: one before the colon here, two in the next. Results are
  // ignored because a missing line leaves the text empty.
  ValueAfter(output, "    Threads : ", configured);
  ValueAfter(output, "Threads  : ", processor);
  // "default" names no number, so the processor's count stands in for it, as it does when the line
  // is missing.
  report.threads = configured.empty() || configured == "default" ? processor : configured;
  return true;
}

}  // namespace PathTrace
