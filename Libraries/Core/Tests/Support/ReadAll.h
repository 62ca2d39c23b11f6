// Everything written to a temporary file so far, for tests that hand a
// FILE* to the code under test and check what it wrote.
#pragma once

#include <cstdio>
#include <string>

inline std::string ReadAll(FILE* file) {
  fflush(file);
  rewind(file);
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}
