#pragma once

namespace Orvex {

class IMgrConsole;
class Result;

namespace Effects {

// Prints a Result at level Error as one line: its lines from the last to the
// first, joined by ": ", ended by a line feed. An empty Result prints nothing.
void PrintResult(const Result& result, IMgrConsole* console);

}  // namespace Effects
}  // namespace Orvex
