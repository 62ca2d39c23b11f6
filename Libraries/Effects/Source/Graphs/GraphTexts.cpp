#include <Orvex/Effects/GraphTexts.h>

#include <Orvex/PrivateFolder.h>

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

// The texts' folder and the root of the caches it is inside: every folder
// from the root down to the texts' own must be private to the user.
struct Place {
  std::string root;
  std::string folder;
};

std::optional<Place> PlaceFromEnvironment() {
  if (const char* own = std::getenv("ORVEX_GRAPH_TEXTS"); own != nullptr && *own != '\0') {
    if (Absolute(own)) return Place{own, own};
    return std::nullopt;
  }
  if (const char* code = std::getenv("QUARVEL_CODE_CACHE"); code != nullptr && *code != '\0') {
    if (Absolute(code)) return Place{code, std::string(code) + "/graph-texts"};
    return std::nullopt;
  }
  std::string root;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); Absolute(xdg))
    root = std::string(xdg) + "/quarvel";
  else if (const char* home = std::getenv("HOME"); Absolute(home))
    root = std::string(home) + "/.cache/quarvel";
  else
    return std::nullopt;
  return Place{root, root + "/native-code/graph-texts"};
}

}  // namespace

std::optional<std::string> GraphTexts::FolderFromEnvironment() {
  const std::optional<Place> place = PlaceFromEnvironment();
  if (!place) return std::nullopt;
  return place->folder;
}

std::shared_ptr<KeptEntries> GraphTexts::OpenFromEnvironment() {
  const std::optional<Place> place = PlaceFromEnvironment();
  if (!place) return nullptr;
  std::string why;
  std::shared_ptr<KeptEntries> kept;
  if (EnsurePrivateFolders(place->root, place->folder, &why)) kept = KeptEntries::Open(place->folder, kSizeLimit, &why);
  // The folder's name is outside text: printed as a string, never as a format.
  if (!kept)
    std::fprintf(stderr, "orvex: the graph-text folder %s is not used: %s; graphs are printed anew\n",
                 place->folder.c_str(), why.c_str());
  return kept;
}

std::shared_ptr<KeptEntries> GraphTexts::Get() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gMade) {
    gMade = true;
    gKept = OpenFromEnvironment();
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
