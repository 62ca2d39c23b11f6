#include <Orvex/Effects/GraphTexts.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace Orvex {
namespace Effects {

namespace {

std::mutex gMutex;
bool gMade = false;
std::shared_ptr<KeptEntries> gKept;

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::optional<std::string> GraphTexts::FolderFromEnvironment() {
  if (const char* own = std::getenv("ORVEX_GRAPH_TEXTS"); own != nullptr && *own != '\0') {
    if (Absolute(own)) return std::string(own);
    return std::nullopt;
  }
  if (const char* code = std::getenv("QUARVEL_CODE_CACHE"); code != nullptr && *code != '\0') {
    if (Absolute(code)) return std::string(code) + "/graph-texts";
    return std::nullopt;
  }
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); Absolute(xdg))
    return std::string(xdg) + "/quarvel/native-code/graph-texts";
  if (const char* home = std::getenv("HOME"); Absolute(home))
    return std::string(home) + "/.cache/quarvel/native-code/graph-texts";
  return std::nullopt;
}

std::shared_ptr<KeptEntries> GraphTexts::Get() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gMade) {
    gMade = true;
    if (std::optional<std::string> folder = FolderFromEnvironment()) {
      std::string why;
      gKept = KeptEntries::Open(*folder, kSizeLimit, &why);
      // The folder's name is outside text: printed as a string, never as a format.
      if (!gKept)
        std::fprintf(stderr, "orvex: the graph-text folder %s is not used: %s; graphs are printed anew\n",
                     folder->c_str(), why.c_str());
    }
  }
  return gKept;
}

void GraphTexts::Set(std::shared_ptr<KeptEntries> kept) {
  std::lock_guard<std::mutex> lock(gMutex);
  gMade = true;
  gKept = std::move(kept);
}

const std::string& GraphTexts::BuildIdentity() {
  // The file this code was loaded from, by its place and its last write: a
  // new build writes the file again.
  static const std::string identity = [] {
    Dl_info info{};
    struct stat file {};
    if (::dladdr(reinterpret_cast<const void*>(&GraphTexts::BuildIdentity), &info) == 0 ||
        info.dli_fname == nullptr || ::stat(info.dli_fname, &file) != 0)
      return std::string();
    return std::string(info.dli_fname) + " " + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino) + " " +
           std::to_string(file.st_size) + " " + std::to_string(file.st_mtim.tv_sec) + "." +
           std::to_string(file.st_mtim.tv_nsec);
  }();
  return identity;
}

}  // namespace Effects
}  // namespace Orvex
