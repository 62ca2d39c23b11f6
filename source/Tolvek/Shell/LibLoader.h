#pragma once
// The SDK library loader. The plug-in reaches the SDK libraries through
// imports bound on first use; none of them lies on the host's search path, so
// the loader loads them explicitly, from its search folders and in an order
// where each comes after every SDK library it imports, before anything of
// them is used. Loaded libraries stay loaded until the process ends.
//
// Messages go to standard output, one line each: the error of every folder
// that did not give a library always, progress only in verbose mode.

#include <string>
#include <vector>

namespace Orvex {

class ILibLoader {
 public:
  enum LibraryId {
    kLibQuarvel = 0,
    kLibOrvexCore = 1,
    kLibOrvexQuarvelWrapper = 2,
    kLibOrvexImage = 3,
    kLibOrvexEffects = 4,
    kLibOrvexEntities = 5,
    kLibOrvexRender = 6,
    kLibOrvexImageAgain = 7,
  };

  virtual ~ILibLoader() = default;
  virtual int GetHardwareAcceleratorCount() = 0;
  virtual bool AddSearchPath(const std::string& folder) = 0;
  virtual bool Load(const std::string& fileName) = 0;
  virtual bool Load(LibraryId id) = 0;
  virtual bool LoadAll(bool includeImageLibrary) = 0;
  virtual bool Unload(const std::string& fileName) = 0;
  virtual bool Unload(LibraryId id) = 0;
  virtual bool UnloadAll() = 0;
  virtual void SetVerbose(bool verbose) = 0;
  virtual void OpenDebugConsole() = 0;
  virtual void PrintSearchPaths() = 0;
  virtual std::string GetSearchPaths(const std::string& separator) = 0;
};

class LibLoader : public ILibLoader {
 public:
  // Reads the accelerator count from the ray-tracing library, looked for
  // first in apiFolder and then by its bare name.
  explicit LibLoader(const std::string& apiFolder);

  int GetHardwareAcceleratorCount() override { return m_acceleratorCount; }
  // A folder ending in '/' or '\' is kept as it is; any other gets a '/'.
  bool AddSearchPath(const std::string& folder) override;
  bool Load(const std::string& fileName) override;
  bool Load(LibraryId id) override;
  // OrvexCore, OrvexQuarvelWrapper, OrvexImage (only when asked for),
  // OrvexEffects, OrvexEntities, OrvexRender; stops at the first failure.
  bool LoadAll(bool includeImageLibrary) override;
  // Libraries are never unloaded.
  bool Unload(const std::string&) override { return true; }
  bool Unload(LibraryId) override { return true; }
  bool UnloadAll() override { return true; }
  void SetVerbose(bool verbose) override { m_verbose = verbose; }
  // Makes standard output, input and error unbuffered, so that messages of a
  // failed load are out before anything else happens.
  void OpenDebugConsole() override;
  void PrintSearchPaths() override;
  std::string GetSearchPaths(const std::string& separator) override;

  static const char* FileName(LibraryId id);

 private:
  std::vector<std::string> m_folders;
  bool m_verbose = false;
  int m_acceleratorCount = 0;
};

// The count the ray-tracing library at folder + fileName (or, when that
// cannot be loaded, found by fileName alone) reports through its
// "QuarvelGetHardwareAcceleratorCount"; 0 when neither loads or the entry is
// missing. The library is closed again.
int ProbeHardwareAcceleratorCount(const std::string& folder, const std::string& fileName);

// The one loader of the process, made on the first call; its ray-tracing
// library probe looks in the plug-in's "bin/" folder first.
ILibLoader* GetLibLoader();

}  // namespace Orvex
