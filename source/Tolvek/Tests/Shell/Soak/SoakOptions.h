#pragma once
// The command line of the soak program (TolvekSoak):
//
//   TolvekSoak [--seed N] [--steps N] [--seconds S] [--round N] [--passes N]
//              [--size WxH] [gtest flags]
//
// --seed      the random generator's seed (default 1); the same seed and
//             step count replay the same edits in the same order.
// --steps     stop after this many edits (0: no limit; default 0).
// --seconds   stop at the first checkpoint after this many seconds (0: no
//             limit; default 0). Without --steps and --seconds the program
//             makes 40 edits.
// --round     edits between two checkpoints (default 20).
// --passes    passes of each image (default 3).
// --size      the view's size at the start (default 64x48).
// --kinds     only these kinds of edit, comma-separated (e.g. move,undo;
//             the names are those the step lines print).
// --calibrate render the unedited document twice first and widen the noise
//             bound and the heap allowance by what the two differ (see
//             SoakTest.cpp).

#include <cstdint>
#include <string>

struct SoakOptions {
  uint64_t seed = 1;
  int steps = 0;
  double seconds = 0;
  int round = 20;
  int passes = 3;
  int width = 64, height = 48;
  bool calibrate = false;
  std::string kinds;  // empty: every kind
};

// The options of this run (set by main before the test runs).
SoakOptions& TheSoakOptions();

// Reads the soak's own arguments and removes them from argv; false with
// the reason when one is malformed.
bool ParseSoakOptions(int& argc, char** argv, SoakOptions& options, std::string& why);
