/*
 * Finds shared libraries by trying the stored folders in the order they were added and opening the
 * first match with dlopen. The constructor's folder serves only the accelerator probe, so
 * AddSearchPath must be called before Load; without folders, Load fails without an error line.
 * LoadAll and the overload taking an id translate ids to file names and go through the same
 * search.
 */
#include "Shell/LibLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "Base/TolvekModule.h"

namespace Orvex {

namespace {

// Indexed by LibraryId, so the order must match the enum; entries 3 and 7 name the same file.
const char* const kFileNames[] = {"libQuarvel.so",      "libOrvexCore.so",     "libOrvexQuarvelWrapper.so",
                                  "libOrvexImage.so",   "libOrvexEffects.so",  "libOrvexEntities.so",
                                  "libOrvexRender.so",  "libOrvexImage.so"};

void Line(const std::string& text) { std::cout << text << std::endl; }

// The absolute form of a folder, or the folder itself when it has none.
std::string Absolute(const std::string& folder) {
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

// The system's code for a library that would not load: dlopen does not set
// errno, so the file is opened once more to learn why; a file that opens
// but does not load is no loadable library.
int FailureCode(const std::string& path) {
  // A missing file gives ENOENT here. ENOEXEC also covers a valid library whose own dependencies
  // could not be resolved; the dlerror text printed beside the code tells these apart.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return ENOEXEC;
}

}  // namespace

int ProbeHardwareAcceleratorCount(const std::string& folder, const std::string& fileName) {
  // The two strings are joined as they are, so the folder must already end in a separator.
  // RTLD_LOCAL keeps the probed library's symbols from resolving imports of libraries loaded
  // later.
  void* library = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return 0;
  int count = 0;
  auto entry = reinterpret_cast<int (*)()>(dlsym(library, "QuarvelGetHardwareAcceleratorCount"));
  if (entry != nullptr) count = entry();
  dlclose(library);
  return count;
}

LibLoader::LibLoader(const std::string& apiFolder)
    : m_acceleratorCount(ProbeHardwareAcceleratorCount(apiFolder, kFileNames[kLibQuarvel])) {}

const char* LibLoader::FileName(LibraryId id) {
  return id >= kLibQuarvel && id <= kLibOrvexImageAgain ? kFileNames[id] : "";
}

bool LibLoader::AddSearchPath(const std::string& folder) {
  // "/opt/sdk" is stored as "/opt/sdk/", and an empty folder becomes "/". The empty test comes
  // first because back() is undefined on an empty string.
  const bool ended = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  m_folders.push_back(ended ? folder : folder + "/");
  if (m_verbose) Line("LibLoader: search path added \"" + folder + "\"");
  return true;
}

bool LibLoader::Load(const std::string& fileName) {
  for (const std::string& folder : m_folders) {
    const std::string path = folder + fileName;
    if (m_verbose) Line("LibLoader: attempting to load " + path);
    // RTLD_GLOBAL offers the symbols to libraries loaded after this one, and RTLD_NOW makes
    // unresolved functions fail here instead of at their first call. The handle is not kept, so
    // nothing can close the library again.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr) {
      if (m_verbose) {
        Line(fileName + " loaded from " + Absolute(folder));
        Line("LibLoader: successfully loaded " + fileName);
      }
      return true;
    }
    // Read straight after the failed dlopen, since another dl call could replace the message.
    const char* why = dlerror();
    const int code = FailureCode(path);
    Line("Error (" + std::to_string(code) + "): " + (why != nullptr ? why : "the library could not be loaded"));
  }
  if (m_verbose) Line("LibLoader: failed to load " + fileName);
  return false;
}

bool LibLoader::Load(LibraryId id) {
  const std::string name = FileName(id);
  return !name.empty() && Load(name);
}

bool LibLoader::LoadAll(bool includeImageLibrary) {
  // Runs over ids 1 to 6, leaving out the ray-tracing library and the repeated image entry.
  // Libraries loaded before a failure stay loaded.
  for (int id = kLibOrvexCore; id <= kLibOrvexRender; ++id) {
    const std::string name = kFileNames[id];
    if (name == kFileNames[kLibOrvexImage] && !includeImageLibrary) continue;
    if (!Load(name)) return false;
  }
  return true;
}

void LibLoader::OpenDebugConsole() {
  // C permits setvbuf only before other operations on a stream, so this belongs ahead of the first
  // output.
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
  setvbuf(stdin, nullptr, _IONBF, 0);
  std::ios::sync_with_stdio(true);
  std::cout << std::unitbuf;
  std::cerr << std::unitbuf;
}

void LibLoader::PrintSearchPaths() {
  for (const std::string& folder : m_folders) Line(folder);
}

// The separator follows the last folder too: "/a/" and "/b/" with ";" give "/a/;/b/;".
std::string LibLoader::GetSearchPaths(const std::string& separator) {
  std::string text;
  for (const std::string& folder : m_folders) text += folder + separator;
  return text;
}

ILibLoader* GetLibLoader() {
  // Destroyed at process exit; the libraries it loaded stay.
  static LibLoader loader(TolvekModuleFolder() + "bin/");
  return &loader;
}

}  // namespace Orvex
