/*
 * Turns the command line into Options and supplies the usage text. ParseOptions walks the
 * arguments as name and value pairs, sends numbers through ReadNumber with their limits, and
 * finally checks that an output was named.
 */
#include "Options.h"

#include <cerrno>
#include <cstdlib>

namespace SdkRender {

namespace {

// Largest image side and pass count the example accepts.
constexpr long kMaxSide = 8192;
constexpr long kMaxPasses = 100000;

// Leaves value untouched on failure. The sign check turns away "+5" and "-5" before strtol could
// accept them.
bool ReadNumber(const std::string& text, long low, long high, int& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  // The end pointer catches trailing text: "12px" stops at the p and is refused. errno catches
  // numbers too large for a long. Both upper limits fit an int, so the cast below loses nothing.
  if (errno != 0 || end == nullptr || *end != '\0' || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

// Expects the arguments without the program's name. A repeated option keeps its last value, and
// options may be partly filled when this returns false.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& name = arguments[i];
    // Tested before the name is looked up, so an unknown option at the very end is reported as
    // missing its value.
    if (i + 1 >= arguments.size()) {
      error = "missing value after " + name;
      return false;
    }
    const std::string& value = arguments[i + 1];
    bool read = true;
    if (name == "--width")
      read = ReadNumber(value, 1, kMaxSide, options.width);
    else if (name == "--height")
      read = ReadNumber(value, 1, kMaxSide, options.height);
    else if (name == "--passes")
      read = ReadNumber(value, 1, kMaxPasses, options.passes);
    else if (name == "--output")
      options.output = value;
    else if (name == "--layout")
      options.layout = value;
    else {
      error = "unknown option " + name;
      return false;
    }
    // The empty check matters for --output and --layout, which skip ReadNumber: the default layout
    // is chosen by leaving the option out, not by passing an empty value.
    if (!read || value.empty()) {
      error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  if (options.output.empty()) {
    error = "--output is required";
    return false;
  }
  return true;
}

std::string Usage() {
  return "usage: OrvexSdkRender --output FILE.png [--width N] [--height N] [--passes N] [--layout FOLDER]\n"
         "  --width, --height  image size in pixels (default 320 x 240, at most 8192 each)\n"
         "  --passes           passes to render (default 16)\n"
         "  --layout           the plug-in layout holding resources/effects/ and Resources/Samples.dat\n"
         "                     (default: ../Tolvek beside the program's folder)\n";
}

}  // namespace SdkRender
