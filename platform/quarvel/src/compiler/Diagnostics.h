// The first problem of a compile, with the place it was found, and the log
// line made of it. Messages quote user text, so they are built by
// concatenation and never used as a format.
#pragma once

#include <stdexcept>
#include <string>

namespace quarvel::compiler {

struct Location {
  int string = 0;  // index of the source string
  int line = 1;    // 1-based line in that string
};

struct CompileError : std::runtime_error {
  CompileError(const Location& at, const std::string& what) : std::runtime_error(what), where(at) {}
  Location where;
};

// "'name'" with the quotes.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// "ERROR: String S Line N: text\n"
inline std::string LogLine(const CompileError& error) {
  return "ERROR: String " + std::to_string(error.where.string) + " Line " + std::to_string(error.where.line) + ": " +
         error.what() + "\n";
}

}  // namespace quarvel::compiler
