#include "ReferenceRenderer.h"

#include "Process.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <sstream>

namespace PathTrace {

namespace {

std::string Number(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

void Append(std::vector<std::string>& arguments, const char* option, const Vec3& v) {
  arguments.insert(arguments.end(), {option, Number(v[0]), Number(v[1]), Number(v[2])});
}

// The text after `key` on the first line that holds it, up to the line's end.
bool ValueAfter(const std::string& output, const std::string& key, std::string& value) {
  const size_t at = output.find(key);
  if (at == std::string::npos) return false;
  const size_t start = at + key.size();
  value = output.substr(start, output.find('\n', start) - start);
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return true;
}

bool NumberAfter(const std::string& output, const std::string& key, double& number) {
  std::string text;
  if (!ValueAfter(output, key, text)) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  return result.ec == std::errc() && std::isfinite(number);
}

// The time stamp of the last "[ 1.234s, ..." log line before the first frame: loading and building.
bool SetupSeconds(const std::string& output, double& seconds) {
  const size_t frames = output.find("frame [");
  bool found = false;
  for (size_t at = output.find("\n["); at != std::string::npos && at < frames; at = output.find("\n[", at + 1)) {
    size_t start = at + 2;
    while (start < output.size() && output[start] == ' ') ++start;
    double value = 0.0;
    const auto result = std::from_chars(output.data() + start, output.data() + output.size(), value);
    if (result.ec == std::errc() && result.ptr < output.data() + output.size() && *result.ptr == 's') {
      seconds = value;
      found = true;
    }
  }
  return found;
}

}  // namespace

ReferenceRenderer::ReferenceRenderer(std::string program, RenderSettings settings, std::string outputFolder)
    : program_(std::move(program)), settings_(settings), imagePath_(outputFolder + "/reference.tga") {}

bool ReferenceRenderer::Prepare(const std::string& objPath, std::vector<OneTimeCost>&, std::string& error) {
  objPath_ = objPath;
  if (access(program_.c_str(), X_OK) != 0) {
    error = "the reference path tracer " + program_ + " is missing (Debian package embree-tools)";
    return false;
  }
  return true;
}

std::vector<std::string> ReferenceRenderer::Arguments(int warmupFrames, int frames) const {
  const RenderSettings& s = settings_;
  std::vector<std::string> arguments{"-i", objPath_, "--size", std::to_string(s.width), std::to_string(s.height)};
  Append(arguments, "--vp", s.cameraPosition);
  Append(arguments, "--vi", s.cameraTarget);
  Append(arguments, "--vu", s.cameraUp);
  arguments.insert(arguments.end(), {"--fov", Number(s.verticalFieldOfView), "--spp", std::to_string(s.samplesPerPixel),
                                     "--max-path-length", std::to_string(s.maxPathLength)});
  Append(arguments, "--ambientlight", s.ambientLight);
  if (s.threads > 0) arguments.insert(arguments.end(), {"--threads", std::to_string(s.threads)});
  arguments.insert(arguments.end(), {"--legacy", "--verbose", "1", "--benchmark", std::to_string(warmupFrames),
                                     std::to_string(frames), "-o", imagePath_});
  return arguments;
}

RenderSettings ReferenceRenderer::AppliedSettings() const {
  // Read back from the command line it is given, so a wrong option shows.
  RenderSettings applied = settings_;
  const std::vector<std::string> arguments = Arguments(0, 1);
  auto vec3At = [&](size_t i) {
    return Vec3{std::stof(arguments[i + 1]), std::stof(arguments[i + 2]), std::stof(arguments[i + 3])};
  };
  applied.threads = 0;
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--size") applied.width = std::stoi(arguments[i + 1]), applied.height = std::stoi(arguments[i + 2]);
    if (option == "--vp") applied.cameraPosition = vec3At(i);
    if (option == "--vi") applied.cameraTarget = vec3At(i);
    if (option == "--vu") applied.cameraUp = vec3At(i);
    if (option == "--fov") applied.verticalFieldOfView = std::stof(arguments[i + 1]);
    if (option == "--spp") applied.samplesPerPixel = std::stoi(arguments[i + 1]);
    if (option == "--max-path-length") applied.maxPathLength = std::stoi(arguments[i + 1]);
    if (option == "--ambientlight") applied.ambientLight = vec3At(i);
    if (option == "--threads") applied.threads = std::stoi(arguments[i + 1]);
  }
  return applied;  // the diffuse value is the scene file's, shared by both
}

bool ReferenceRenderer::RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) {
  unlink(imagePath_.c_str());
  imageWritten_ = false;
  const ProcessResult run = RunProcess(program_, Arguments(warmupFrames, frames));
  const std::string tail = run.output.size() > 2000 ? run.output.substr(run.output.size() - 2000) : run.output;
  if (!run.started) {
    error = "the reference path tracer " + program_ + " could not be started";
    return false;
  }
  if (!run.exited || run.status != 0) {
    error = "the reference path tracer " + std::string(run.exited ? "exited with status " : "was ended by signal ") +
            std::to_string(run.status) + "; its output ended with:\n" + tail;
    return false;
  }
  double framesPerSecond = 0.0;
  if (!NumberAfter(run.output, "BENCHMARK_RENDER_AVG ", framesPerSecond) || framesPerSecond <= 0.0) {
    error = "the reference path tracer's output has no usable BENCHMARK_RENDER_AVG; it ended with:\n" + tail;
    return false;
  }
  Image image;
  if (!ReadTga(imagePath_, image, error)) {
    error = "the reference path tracer wrote no usable image: " + error;
    return false;
  }
  if (image.width != settings_.width || image.height != settings_.height) {
    error = "the reference path tracer's image is " + std::to_string(image.width) + " x " +
            std::to_string(image.height) + ", not the size asked for";
    return false;
  }
  if (image.MeanBrightness() == 0.0) {
    error = "the reference path tracer rendered nothing (its image is black)";
    return false;
  }
  imageWritten_ = true;
  result.frames = frames;
  result.samplesPerSecond = framesPerSecond * settings_.width * settings_.height * settings_.samplesPerPixel;
  double megaRays = 0.0;
  if (NumberAfter(run.output, "BENCHMARK_RENDER_MRAYPS_AVG ", megaRays)) result.raysPerSecond = megaRays * 1e6;
  double setup = 0.0;
  if (SetupSeconds(run.output, setup)) result.costs.push_back({"scene load and build (its log)", setup});
  result.costs.push_back({"process, less the timed frames", run.seconds - frames / framesPerSecond});
  std::string text;
  if (ValueAfter(run.output, "Embree Ray Tracing Kernels ", text)) version_ = "Embree " + text;
  std::string configured, hardware;
  ValueAfter(run.output, "    Threads : ", configured);
  ValueAfter(run.output, "Threads  : ", hardware);
  threads_ = configured.empty() || configured == "default" ? hardware : configured;
  return true;
}

std::string ReferenceRenderer::Describe() const {
  return program_ + " (" + version_ + "), " + threads_ + " threads";
}

bool ReferenceRenderer::LastImage(Image& image, std::string& error) const {
  if (!imageWritten_) {
    error = "the reference has rendered no image";
    return false;
  }
  return ReadTga(imagePath_, image, error);
}

}  // namespace PathTrace
