#pragma once
// A preprocessor host with its files in memory, for the preprocessor tests
// and its fuzzing harness.

#include <map>
#include <string>
#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/EffectPreprocessor.h>

namespace Orvex {
namespace Effects {

// A host with files in memory; "import" runs the imported file through the
// same preprocessor into an output of its own, as the manager does.
class MemoryPreprocessorHost : public IPreprocessorHost {
 public:
  bool ReadSource(const std::string& name, std::string& path, std::string& text) override {
    auto found = files.find(name);
    if (found == files.end()) return false;
    path = "/effects/" + name;
    text = found->second;
    return true;
  }
  bool AddLibraryShared(const std::string& name, PreprocessorLoad& load, Orvex::Result* result) override {
    std::string path, text, output;
    if (!ReadSource(name, path, text)) return false;
    EffectPreprocessor preprocessor(*this);
    const bool ok = preprocessor.StreamAndProcessFile(path, text, output, load, result);
    if (ok) imported.push_back(path);
    return ok;
  }
  bool HasDifferentialSupport() override { return differentials; }
  void AddLineOffset(int delta) override { lineOffset += delta; }
  Orvex::IMgrConsole* GetMessageConsole() override { return Orvex::GetMgrConsole(); }

  std::map<std::string, std::string> files;
  std::vector<std::string> imported;
  bool differentials = false;
  int lineOffset = 0;
};

}  // namespace Effects
}  // namespace Orvex
