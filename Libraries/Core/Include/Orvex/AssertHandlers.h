#pragma once
// The two built-in handlers that need no window.

#include <cstdio>

#include <Orvex/IAssertHandler.h>

namespace Orvex {

// Always answers "continue", silently.
class AssertHandler_Null : public IAssertHandler {
 public:
  int Assert(const char* expression, int line, const char* file, const char* message) override;
};

// Asks on standard output and reads the answer from standard input. At end of
// input or on a read error it answers "continue" instead of asking again.
class AssertHandler_Stdout : public IAssertHandler {
 public:
  AssertHandler_Stdout(FILE* in = stdin, FILE* out = stdout) : m_in(in), m_out(out) {}
  int Assert(const char* expression, int line, const char* file, const char* message) override;

 private:
  FILE* m_in;
  FILE* m_out;
};

AssertHandler_Null& GetBuiltinNullAssertHandler();
AssertHandler_Stdout& GetBuiltinStdoutAssertHandler();

}  // namespace Orvex
