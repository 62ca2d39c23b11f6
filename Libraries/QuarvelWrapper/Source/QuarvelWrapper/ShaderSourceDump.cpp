#include "ShaderSourceDump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <Orvex/PrivateFolder.h>

namespace Orvex {

namespace {

// The local time of the first dump of the process, as 2011-05-17_143205.
const std::string& ProcessStamp() {
  static const std::string stamp = [] {
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
    return std::string(text);
  }();
  return stamp;
}

// A real folder, not a link to one.
bool IsFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder (private to the user) when it is missing; an existing
// one is the user's choice and may be shared.
bool EnsureFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsFolder(path);
}

// Where dump files go, ending in "/" for the process's stamp folder or in
// "_" when that folder cannot be made (files are then prefixed with the
// stamp). Empty when no dump folder is configured.
std::string DumpPrefix(const char* folderVariable) {
  const char* base = std::getenv(folderVariable);
  if (base == nullptr || *base == '\0') return std::string();
  std::string folder(base);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!EnsureFolder(folder)) return std::string();
  // The stamp folder holds the dumps only while nobody else can reach into it.
  std::string stamped = folder + "/" + ProcessStamp();
  if (EnsurePrivateFolder(stamped)) return stamped + "/";
  return stamped + "_";
}

}  // namespace

std::string ShaderDumpFileName(const std::string& shaderName, int shaderType) {
  std::string name = shaderName;
  for (char& c : name) {
    if (std::strchr("\"*/:<>?\\|", c) != nullptr) c = '_';
  }
  switch (shaderType) {
    case 0:
    case 3: return name + ".rsh";
    case 1: return name + ".vsh";
    case 2: return name + ".fsh";
    default: return name + ".txt";
  }
}

bool WriteShaderDump(const char* folderVariable, const std::string& shaderName, int shaderType,
                     const char* source) {
  std::string prefix = DumpPrefix(folderVariable);
  if (prefix.empty()) return false;
  std::string path = prefix + ShaderDumpFileName(shaderName, shaderType);
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  FILE* file = fdopen(descriptor, "w");
  if (file == nullptr) {
    close(descriptor);
    return false;
  }
  std::fprintf(file, "//\n// Source for Shader %s\n//\n", shaderName.c_str());
  if (source != nullptr) std::fputs(source, file);
  return std::fclose(file) == 0;
}

}  // namespace Orvex
