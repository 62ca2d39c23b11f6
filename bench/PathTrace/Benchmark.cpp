/*
 * Compares the speed of one or more renderers with a reference on a generated scene and turns the
 * outcome into an exit status. ParseOptions fills the options, and RunBenchmark writes the scene,
 * prepares the renderers, checks that their settings agree, and times them in alternating rounds.
 * Each renderer's rates are collected by round, and the ratio of the medians decides. Whatever
 * prevents a measurement goes through Fail, so it is kept apart from a result below the goal.
 */
#include "Benchmark.h"

#include "SceneWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace PathTrace {

namespace {

// The whole text must be a number: "12x", an empty text and a number too large for int all fail. A
// number below lowest is stored before it is refused, so value is not to be used after false.
bool ParseCount(const char* text, int lowest, int& value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  return result.ec == std::errc() && result.ptr == end && value >= lowest;
}

void PrintCosts(std::ostream& out, const std::string& who, const std::vector<OneTimeCost>& costs) {
  for (const OneTimeCost& cost : costs)
    out << "  " << who << ": " << cost.what << " " << std::fixed << std::setprecision(3) << cost.seconds << " s\n";
}

std::string Millions(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << value / 1e6 << " M";
  return text.str();
}

// Makes the parents first: "build/bench" tries "build" and then "build/bench". The search starts
// at index 1 so that the leading slash of an absolute path does not yield an empty name. A folder
// that exists already is no failure, so a run can be repeated.
bool MakeFolder(const std::string& path) {
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

// Returns the status so that a caller can report and leave in one statement.
ExitStatus Fail(std::ostream& out, const std::string& message) {
  out << "bench: cannot measure: " << message << "\n";
  return kFailed;
}

}  // namespace

// The defaults named here are plain text; they have to be changed together with those in
// BenchmarkOptions.
std::string Usage() {
  return "usage: PathTraceBench [--threads N] [--frames N] [--rounds N] [--out FOLDER] [--reference PROGRAM]\n"
         "  --threads N    both renderers use N threads (default: all)\n"
         "  --frames N     timed frames per round and renderer (default 30)\n"
         "  --rounds N     alternating rounds (default 3)\n"
         "  --out FOLDER   where the scene and the pictures go (default build/bench)\n"
         "  --reference P  the reference path tracer (default /usr/bin/pathtracer)\n"
         "Exit status: 0 when ours reaches the pass ratio, 1 when below, 2 when nothing could be measured.\n";
}

// Every option takes exactly one value, so a missing value is reported before the name is even
// looked at. Options not given keep what the caller put there, and of a repeated option the last
// one counts.
bool ParseOptions(int argc, char** argv, BenchmarkOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) {
      error = "option " + option + " needs a value";
      return false;
    }
    bool good = true;
    if (option == "--threads") {
      // Zero is allowed here, unlike for frames and rounds, because it stands for all threads.
      good = ParseCount(value, 0, options.settings.threads);
    } else if (option == "--frames") {
      good = ParseCount(value, 1, options.frames);
    } else if (option == "--rounds") {
      good = ParseCount(value, 1, options.rounds);
    } else if (option == "--out") {
      options.outputFolder = value;
      good = !options.outputFolder.empty();
    } else if (option == "--reference") {
      options.referenceProgram = value;
    } else {
      error = "unknown option " + option;
      return false;
    }
    if (!good) {
      error = "bad value '" + std::string(value) + "' of " + option;
      return false;
    }
    // Steps over the value; the loop's own increment then reaches the next option.
    ++i;
  }
  return true;
}

// Takes a copy because sorting would disturb the caller's order by round. {3, 1, 2} gives 2, {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5, and no values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Index 0 is the reference throughout, and renderer r is ours[r - 1]. options.rounds must be at
// least 1, as ParseOptions demands: without rounds both medians would be 0 and their ratio not a
// number.
ExitStatus RunBenchmark(const BenchmarkOptions& options, Renderer& reference, const std::vector<Contender>& ours,
                        const PictureWriter& writePicture, std::ostream& out) {
  if (!MakeFolder(options.outputFolder)) return Fail(out, "cannot make the folder " + options.outputFolder);
  SceneLayout layout = options.scene;
  // The scene files and the renderers' settings have to agree on the diffuse value, so the
  // settings' one replaces the layout's.
  layout.diffuse = options.settings.diffuse;
  std::string objPath, error;
  const auto start = std::chrono::steady_clock::now();
  if (!WriteSceneFiles(options.outputFolder, layout, objPath, error)) return Fail(out, error);
  out << "scene: " << objPath << ", " << SceneTriangleCount(layout) << " triangles, written in " << std::fixed
      << std::setprecision(3) << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
      << " s\n";

  out << "one-time costs (outside the timing):\n";
  std::vector<Renderer*> renderers{&reference};
  for (const Contender& contender : ours) renderers.push_back(contender.renderer);
  for (Renderer* renderer : renderers) {
    std::vector<OneTimeCost> costs;
    if (!renderer->Prepare(objPath, costs, error)) return Fail(out, renderer->Name() + ": " + error);
    PrintCosts(out, renderer->Name(), costs);
  }
  // Unequal work would make the comparison meaningless.
  const RenderSettings referenceSettings = reference.AppliedSettings();
  for (const Contender& contender : ours)
    if (const std::string mismatch =
            SettingsMismatch(options.settings, referenceSettings, contender.renderer->AppliedSettings());
        !mismatch.empty())
      return Fail(out, contender.renderer->Name() + ": " + mismatch);

  // rates[r] and rays[r] by round, r = 0 the reference.
  std::vector<std::vector<double>> rates(renderers.size()), rays(renderers.size());
  out << "rounds: " << options.rounds << ", the reference and ours alternating, each " << options.warmupFrames
      << " warm-up and " << options.frames << " timed frames:\n";
  // Taking turns within each round spreads a slow change of the machine's speed over all
  // renderers, instead of charging it to the one that happens to run last.
  for (int round = 1; round <= options.rounds; ++round) {
    std::vector<RoundResult> results(renderers.size());
    for (size_t r = 0; r < renderers.size(); ++r) {
      if (!renderers[r]->RenderRound(options.warmupFrames, options.frames, results[r], error))
        return Fail(out, renderers[r]->Name() + ": " + error);
      // Written as a negated comparison so that NaN is refused too. Only positive finite rates get
      // past this point, so the ratios below never divide by zero.
      if (!(results[r].samplesPerSecond > 0.0) || !std::isfinite(results[r].samplesPerSecond))
        return Fail(out, renderers[r]->Name() + ": no usable rate in round " + std::to_string(round));
      rates[r].push_back(results[r].samplesPerSecond);
      rays[r].push_back(results[r].raysPerSecond);
    }
    out << "  round " << round << ": reference " << Millions(results[0].samplesPerSecond) << "samples/s";
    // A rate of zero means that the renderer gave no ray count, so nothing is printed.
    if (results[0].raysPerSecond > 0.0) out << " (" << Millions(results[0].raysPerSecond) << "rays/s by its count)";
    for (size_t r = 1; r < renderers.size(); ++r) {
      out << ", " << renderers[r]->Name() << " " << Millions(results[r].samplesPerSecond) << "samples/s";
      if (results[r].raysPerSecond > 0.0) out << " (" << Millions(results[r].raysPerSecond) << "rays/s)";
      out << ", ratio " << std::setprecision(3) << results[r].samplesPerSecond / results[0].samplesPerSecond;
    }
    out << "\n";
    PrintCosts(out, "    reference, this round", results[0].costs);
    for (size_t r = 1; r < renderers.size(); ++r)
      if (!results[r].notes.empty()) out << "      " << renderers[r]->Name() << ": " << results[r].notes << "\n";
  }

  // Pictures are written only after the last round, which keeps their cost out of the timing.
  // Contenders need picture names that differ from each other and from "reference", or one file
  // would overwrite another.
  for (size_t r = 0; r < renderers.size(); ++r) {
    Image image;
    const std::string path = options.outputFolder + "/" + (r == 0 ? std::string("reference") : ours[r - 1].picture) + ".png";
    if (!renderers[r]->LastImage(image, error) || !writePicture(path, image, error))
      return Fail(out, renderers[r]->Name() + ": " + error);
    out << "picture: " << path << " (mean brightness " << std::setprecision(3) << image.MeanBrightness() << ")\n";
  }

  out << (ours.size() == 1 ? "settings of both: " : "settings of all: ") << DescribeSettings(referenceSettings)
      << "\n";
  for (Renderer* renderer : renderers) out << renderer->Name() << ": " << renderer->Describe() << "\n";
  const double referenceMedian = Median(rates[0]);
  out << "median samples/s: reference " << Millions(referenceMedian);
  for (size_t r = 1; r < renderers.size(); ++r) out << ", " << renderers[r]->Name() << " " << Millions(Median(rates[r]));
  out << "\n";
  // Starts true and can only be turned to false by a deciding contender; if none decides, the
  // result is kReached.
  bool reached = true;
  for (size_t r = 1; r < renderers.size(); ++r) {
    const Contender& contender = ours[r - 1];
    // The ratio of the medians, not the median of the rounds' ratios: reference rates of 100, 100
    // and 50 against 90, 80 and 60 give 80 / 100 = 0.8, although the middle ratio by round is 0.9.
    const double ratio = Median(rates[r]) / referenceMedian;
    const bool good = ratio >= contender.passRatio;
    out << "ratio (" << renderers[r]->Name() << " / reference): " << std::setprecision(3) << ratio << ", goal "
        << contender.passRatio << ": " << (good ? "reached" : "NOT reached")
        << (contender.decides ? "" : " (printed only)") << "\n";
    if (contender.decides) reached = reached && good;
  }
  return reached ? kReached : kBelow;
}

// The inner braces make a list of one contender, which selects the overload above. Its verdict
// decides, so the exit status follows options.passRatio.
ExitStatus RunBenchmark(const BenchmarkOptions& options, Renderer& reference, Renderer& ours,
                        const PictureWriter& writePicture, std::ostream& out) {
  return RunBenchmark(options, reference, {Contender{&ours, "ours", options.passRatio, true}}, writePicture, out);
}

}  // namespace PathTrace
