/*
 * Starts the soak program: it takes the soak's own flags off the command line, leaves the rest to
 * GoogleTest and runs the tests. Parsing writes into one process-wide options object, which the
 * test fixture copies in its SetUp, so parsing has to be done before RUN_ALL_TESTS. A malformed
 * flag ends the program with status 2 before a test starts.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "SoakOptions.h"

SoakOptions& TheSoakOptions() {
  static SoakOptions options;
  return options;
}

namespace {

bool ReadNumber(const char* text, double low, double high, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // The range test is negated as a whole so that NaN fails too; errno catches overflow, and value
  // stays untouched on failure.
  if (errno != 0 || *end != '\0' || !(v >= low && v <= high)) return false;
  value = v;
  return true;
}

}  // namespace

bool ParseSoakOptions(int& argc, char** argv, SoakOptions& options, std::string& why) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--calibrate") {
      options.calibrate = true;
      continue;
    }
    const bool ours = name == "--seed" || name == "--steps" || name == "--seconds" || name == "--round" ||
                      name == "--passes" || name == "--size" || name == "--kinds";
    if (!ours) {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc) {
      why = name + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    double v = 0;
    bool ok = true;
    if (name == "--seed") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long seed = std::strtoull(value, &end, 0);
      // Base 0 also reads 0x10 as 16; a leading minus is refused because strtoull would wrap it to
      // a huge number.
      ok = errno == 0 && *value != '-' && *value != '\0' && *end == '\0';
      options.seed = seed;
    } else if (name == "--steps") {
      // The range check runs first, so int(v) cannot overflow; 2.5 fails because int(v) is 2.
      ok = ReadNumber(value, 0, 1e9, v) && v == int(v), options.steps = int(v);
    } else if (name == "--seconds") {
      ok = ReadNumber(value, 0, 1e7, v), options.seconds = v;
    } else if (name == "--round") {
      ok = ReadNumber(value, 1, 100000, v) && v == int(v), options.round = int(v);
    } else if (name == "--passes") {
      ok = ReadNumber(value, 1, 1000, v) && v == int(v), options.passes = int(v);
    } else if (name == "--kinds") {
      options.kinds = value;
    } else {
      int w = 0, h = 0;
      char tail = 0;
      // The extra %c must find nothing: 64x48 converts two fields, 64x48x a third.
      ok = std::sscanf(value, "%dx%d%c", &w, &h, &tail) == 2 && w >= 8 && h >= 8 && w <= 1024 && h <= 1024;
      options.width = w, options.height = h;
    }
    if (!ok) {
      why = "bad value for " + name + ": " + value;
      return false;
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  // With both limits 0 the test's loop would never end.
  if (options.steps == 0 && options.seconds == 0) options.steps = 40;
  return true;
}

int main(int argc, char** argv) {
  // A line at a time, so a long run's log shows its progress and what a
  // crash cut short.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string why;
  if (!ParseSoakOptions(argc, argv, TheSoakOptions(), why)) {
    std::fprintf(stderr, "TolvekSoak: %s\n", why.c_str());
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
