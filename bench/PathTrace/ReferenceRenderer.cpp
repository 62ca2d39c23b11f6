/*
 * Measures the reference by running it as a new process for each round. A round must pass checks
 * on the process, its printed report and its picture, in that order, before any result is filled
 * in. Prepare has to come first, as it stores the scene path used in the command line. The picture
 * stays on disk between calls, and imageWritten_ records whether the latest round left a usable
 * one.
 */
#include "ReferenceRenderer.h"

#include "Process.h"
#include "ReferenceCommand.h"

#include <unistd.h>

namespace PathTrace {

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

// The frame counts 0 and 1 are placeholders that the read-back ignores. Diffuse is passed
// separately because the command line has no option for it.
RenderSettings ReferenceRenderer::AppliedSettings() const {
  // Read back from the command line it is given, so a wrong option shows.
  return SettingsFromReferenceArguments(ReferenceArguments(settings_, objPath_, imagePath_, 0, 1), settings_.diffuse);
}

bool ReferenceRenderer::RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) {
  // Removes the previous round's picture, so a run that writes none cannot pass with an old one.
  unlink(imagePath_.c_str());
  imageWritten_ = false;
  const ProcessResult run = RunProcess(program_, ReferenceArguments(settings_, objPath_, imagePath_, warmupFrames, frames));
  // Error messages quote at most the last 2000 bytes, where a failing program usually says why.
  const std::string tail = run.output.size() > 2000 ? run.output.substr(run.output.size() - 2000) : run.output;
  if (!run.started) {
    error = "the reference path tracer " + program_ + " could not be started";
    return false;
  }
  // A program that could not be executed also ends up here, with exit status 127.
  if (!run.exited || run.status != 0) {
    error = "the reference path tracer " + std::string(run.exited ? "exited with status " : "was ended by signal ") +
            std::to_string(run.status) + "; its output ended with:\n" + tail;
    return false;
  }
  ReferenceReport report;
  if (!ParseReferenceOutput(run.output, report, error)) {
    error = "the reference path tracer: " + error + "; it ended with:\n" + tail;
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
  // The exact comparison works because the mean is a sum of whole bytes: it is 0 just when all of
  // them are 0 or there are none.
  if (image.MeanBrightness() == 0.0) {
    error = "the reference path tracer rendered nothing (its image is black)";
    return false;
  }
  imageWritten_ = true;
  result.frames = frames;
  // 10 frames per second at 100 x 100 pixels and 4 samples make 400,000 samples per second.
  // Starting with the double keeps the product out of int range limits.
  result.samplesPerSecond = report.framesPerSecond * settings_.width * settings_.height * settings_.samplesPerPixel;
  result.raysPerSecond = report.raysPerSecond;
  if (report.setupSeconds >= 0.0) result.costs.push_back({"scene load and build (its log)", report.setupSeconds});
  // A process of 12 s with 100 timed frames at 20 per second spent 5 s on them, so 7 s are listed
  // here. Warm-up frames are part of that remainder.
  result.costs.push_back({"process, less the timed frames", run.seconds - frames / report.framesPerSecond});
  // A round that does not print these keeps what an earlier one reported.
  if (!report.version.empty()) version_ = report.version;
  if (!report.threads.empty()) threads_ = report.threads;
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
  // Decoded from disk again on each call; the next round deletes the file when it starts.
  return ReadTga(imagePath_, image, error);
}

}  // namespace PathTrace
