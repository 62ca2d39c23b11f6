#pragma once
// The effect libraries as the build copies them into the plug-in layout: the
// load order of the render manager and the plug-in, a preprocessor host that
// reads the tree's folders, and libraries parsed into modules.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/EffectPreprocessor.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/QvslParser.h>

namespace Orvex {
namespace Effects {
namespace Testing {

inline const std::string kEffectsDir = ORVEX_EFFECTS_DIR;

// The folders of the tree, in the plug-in's search order.
inline const std::vector<std::string> kEffectFolders = {"", "Constants/", "Interfaces/", "Utilities/", "Classes/"};

// The render manager's fixed order of the standard libraries.
inline const std::vector<std::string> kStandardLibraries = {
    "StdEffectUtilities.orfx",          "StdEffectInterfaces.orfx",           "StdEffectClasses_Accumulators.orfx",
    "StdEffectClasses_Environs.orfx",   "StdEffectClasses_Integrators.orfx",  "StdEffectClasses_Lenses.orfx",
    "StdEffectClasses_Lights.orfx",     "StdEffectClasses_Renderers.orfx",    "StdEffectClasses_Shadows.orfx",
    "StdEffectClasses_Surfaces.orfx",   "StdEffectClasses_Textures.orfx",     "StdEffectClasses_DisplayModes.orfx",
    "StdEffectInterfacesArray.orfx",    "StdEffectClasses_LightsArray.orfx",  "StdEffectClasses_ShadowsArray.orfx"};

// The plug-in's libraries, in the order it adds them.
inline const std::vector<std::string> kPluginLibraries = {"Tolvek_Shaders.orfx", "Tolvek_Procedurals.orfx",
                                                          "Tolvek_ProceduralNoise.orfx", "Tolvek_Utilities.orfx",
                                                          "Tolvek_OrvexBased.orfx"};

// Names of the two differential modes, the parameter of the suites.
inline std::string ModeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithDifferentials" : "WithoutDifferentials";
}

inline std::vector<std::string> AllLibraries() {
  std::vector<std::string> all = kStandardLibraries;
  all.insert(all.end(), kPluginLibraries.begin(), kPluginLibraries.end());
  return all;
}

inline bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

// Finds a file of the tree by name through the folders, as the asset
// manager's search path does; answers its path or "".
inline std::string FindEffectFile(const std::string& name, const std::string& root = kEffectsDir) {
  for (const std::string& folder : kEffectFolders) {
    std::ifstream probe(root + "/" + folder + name);
    if (probe) return root + "/" + folder + name;
  }
  return "";
}

// A preprocessor host over the tree's folders.
class FolderPreprocessorHost : public IPreprocessorHost {
 public:
  explicit FolderPreprocessorHost(bool differentials) : differentials(differentials) {}
  bool ReadSource(const std::string& name, std::string& path, std::string& text) override {
    path = FindEffectFile(name);
    return !path.empty() && ReadWholeFile(path, text) && !text.empty();
  }
  bool AddLibraryShared(const std::string&, PreprocessorLoad&, Result*) override { return false; }
  bool HasDifferentialSupport() override { return differentials; }
  void AddLineOffset(int delta) override { lineOffset += delta; }
  IMgrConsole* GetMessageConsole() override { return GetMgrConsole(); }

  bool differentials;
  int lineOffset = 0;
};

// One library preprocessed and parsed, as the effects manager makes it.
struct ParsedLibrary {
  std::string name, path, text;
  std::unique_ptr<Module> module{Module::Create()};
  std::vector<std::string> errors;
  bool ok = false;
};

inline std::unique_ptr<ParsedLibrary> ParseLibrary(const std::string& name, bool differentials) {
  auto library = std::make_unique<ParsedLibrary>();
  library->name = name;
  FolderPreprocessorHost host(differentials);
  std::string source;
  PreprocessorLoad load;
  EffectPreprocessor preprocessor(host);
  if (!host.ReadSource(name, library->path, source) ||
      !preprocessor.StreamAndProcessFile(library->path, source, library->text, load, nullptr))
    return library;
  library->ok = QvslParser::Parse(library->module.get(), library->errors, library->path, library->text, host.lineOffset);
  return library;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
