// Runs a program without a shell and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace PathTrace {

struct ProcessResult {
  bool started = false;
  bool exited = false;  // ended by exit, not by a signal
  int status = 0;       // exit status, or the signal number
  std::string output;   // standard output and error together
  double seconds = 0.0; // wall time
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace PathTrace
