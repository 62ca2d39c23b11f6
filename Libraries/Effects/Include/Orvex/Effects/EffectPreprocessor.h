#pragma once
// The line-by-line preprocessor that effect-library text runs through before
// it is parsed. It knows #include, #import, #define, #undef, #ifdef, #ifndef,
// #else and #endif, and keeps the output aligned with the input: every input
// line gives one output line, except that an #include line is replaced by the
// lines of the included file.

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvex {

class IMgrConsole;
class Result;

namespace Effects {

// What one load of a library shares with every file it includes or imports:
// the defined symbols, the macros in order of definition, the files being
// processed right now (so that a file reached again through its own includes
// or imports is reported instead of recursing without end), and whether the
// symbols the system predefines were defined already (once per load, so that
// an #undef of one holds for the rest of the load).
struct PreprocessorLoad {
  std::set<std::string> setDefined;
  std::vector<std::pair<std::string, std::string>> vecMacros;
  std::vector<std::string> vecOpenFiles;
  bool bPredefined = false;
};

// What the preprocessor needs of the effects manager.
class IPreprocessorHost {
 public:
  virtual ~IPreprocessorHost() = default;
  // Reads an effect source through the asset manager: its resolved path and
  // its text; false (with its own console message) when it cannot be read.
  virtual bool ReadSource(const std::string& name, std::string& path, std::string& text) = 0;
  // Loads a file as a library of its own, sharing this load's symbols.
  virtual bool AddLibraryShared(const std::string& name, PreprocessorLoad& load, Result* result) = 0;
  // True when the ray-tracing context offers ray differentials of its own.
  virtual bool HasDifferentialSupport() = 0;
  // Moves the correction of parser line numbers that includes accumulate.
  virtual void AddLineOffset(int delta) = 0;
  virtual IMgrConsole* GetMessageConsole() = 0;
};

class EffectPreprocessor {
 public:
  explicit EffectPreprocessor(IPreprocessorHost& host) : _rHost(host) {}

  // Appends the processed text of one file to output; false on any failure.
  bool StreamAndProcessFile(const std::string& fileName, const std::string& text, std::string& output,
                            PreprocessorLoad& load, Result* result);

  // Replaces the macros' names in one line, the last defined macro first. A
  // name is replaced where the character after it is not part of a name.
  static void SubstituteMacros(std::string& line, const std::vector<std::pair<std::string, std::string>>& macros);

  static const char* const kSymbolDifferentialSupport;

 private:
  IPreprocessorHost& _rHost;
};

}  // namespace Effects
}  // namespace Orvex
