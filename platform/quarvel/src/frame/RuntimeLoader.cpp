#include "frame/RuntimeLoader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace quarvel {
namespace {

constexpr const char* kLibraryName = "libQuarvelRuntime.so";
constexpr const char* kOverrideVariable = "QUARVEL_RUNTIME_LIBRARY";

struct LoadState {
  std::once_flag once;
  std::atomic<IRuntime*> runtime{nullptr};
  std::string error;
};

LoadState& State() {
  static auto* state = new LoadState();  // never destroyed: the library is never unloaded either
  return *state;
}

// The folder of the file that holds this code (libQuarvel.so), with a final '/'.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadRuntime), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash + 1);
}

// Where to load the runtime from; false with the reason when the override is unusable.
bool RuntimePath(std::string& path, std::string& error) {
  if (const char* chosen = std::getenv(kOverrideVariable); chosen != nullptr && *chosen != '\0') {
    path = chosen;
    if (path.front() != '/') {
      error = std::string(kOverrideVariable) + " must be a full path: " + path;
      return false;
    }
    return true;
  }
  const std::string folder = OwnFolder();
  if (folder.empty()) {
    error = "the folder of libQuarvel.so is unknown";
    return false;
  }
  path = folder + kLibraryName;
  return true;
}

IRuntime* Load(std::string& error) {
  std::string path;
  if (!RuntimePath(path, error)) return nullptr;
  dlerror();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = dlerror();
    error = text != nullptr ? text : "cannot open " + path;
    return nullptr;
  }
  // The library is never closed: code made from it may still be referenced anywhere.
  auto create = reinterpret_cast<RuntimeFactory>(dlsym(library, kRuntimeFactorySymbol));
  if (create == nullptr) {
    const char* text = dlerror();
    error = text != nullptr ? text : path + " has no " + kRuntimeFactorySymbol;
    return nullptr;
  }
  IRuntime* runtime = create(kRuntimeAbiVersion);
  if (runtime == nullptr) error = path + " was built for another version of libQuarvel.so";
  return runtime;
}

}  // namespace

IRuntime* LoadRuntime(std::string& error) {
  LoadState& state = State();
  std::call_once(state.once, [&] {
    try {
      state.runtime.store(Load(state.error));
    } catch (...) {
      state.error = "out of memory while loading the runtime";
    }
  });
  IRuntime* runtime = state.runtime.load();
  if (runtime == nullptr) error = state.error;
  return runtime;
}

// The thread that loads the runtime in the background. It is joined when the
// process exits (or libQuarvel.so is unloaded), before the loaded libraries'
// destructors run: a process that ends while the runtime's constructors still
// run must not tear down what they use.
struct BackgroundLoad {
  std::once_flag once;
  std::thread thread;
  ~BackgroundLoad() {
    if (thread.joinable()) thread.join();
  }
};

void LoadRuntimeInBackground() {
  if (LoadedRuntime() != nullptr) return;
  static BackgroundLoad background;
  std::call_once(background.once, [] {
    try {
      background.thread = std::thread([] {
        std::string unused;
        LoadRuntime(unused);
      });
    } catch (...) {
      // No thread to spare: the first frame loads it.
    }
  });
}

IRuntime* LoadedRuntime() { return State().runtime.load(); }

}  // namespace quarvel
