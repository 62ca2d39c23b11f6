#pragma once
// The example's command line.

#include <string>
#include <vector>

namespace SdkRender {

struct Options {
  int width = 320;
  int height = 240;
  int passes = 16;
  std::string output;
  // The plug-in layout folder with resources/effects/ and Resources/;
  // empty: the layout beside the program's own folder.
  std::string layout;
};

// Reads "--width N", "--height N", "--passes N", "--output FILE" and
// "--layout FOLDER" (--output is required); false with the reason in error
// for anything else, a missing value, or a number out of range.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// How to call the program, one option a line.
std::string Usage();

}  // namespace SdkRender
