#include "frame/RuntimeLoader.h"

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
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

// Whether the thread that loads the runtime in the background still runs.
// Never destroyed, like the state above.
struct BackgroundLoad {
  std::once_flag once;
  std::mutex mutex;
  std::condition_variable finished;
  bool running = false;
  bool held = false;  // test control: the loading thread waits before it loads

  void AwaitEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return !running; });
  }
};

BackgroundLoad& Background() {
  static auto* background = new BackgroundLoad();
  return *background;
}

// The loading thread, joined when libQuarvel.so is unloaded or the process
// ends, if nothing waited for it before.
struct LoadingThread {
  std::thread thread;
  ~LoadingThread() {
    if (thread.joinable()) thread.join();
  }
};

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

namespace {

// Held by each thread that may end the process while the runtime loads in
// the background: when that thread ends, it waits for the load to finish.
// When it ends because it called exit() (or returned from main), the C
// library runs its thread_local destructors before any static's, so the
// runtime, and what LLVM makes as the runtime starts, are complete before
// the process tears statics down, not destroyed under the loading thread.
struct LoadWaiter {
  ~LoadWaiter() { Background().AwaitEnd(); }
};

// The thread that loads this library (the main thread of nearly every
// process) holds one from the start: it is the one that usually calls
// exit, also while another thread's context has the runtime loading.
const bool g_loadingThreadWaits = (AwaitBackgroundLoadAtThreadEnd(), true);

}  // namespace

void AwaitBackgroundLoadAtThreadEnd() {
  static thread_local LoadWaiter waiter;
  (void)waiter;
}

void LoadRuntimeInBackground(void (*loaded)(IRuntime* runtime)) {
  if (LoadedRuntime() != nullptr) return;
  AwaitBackgroundLoadAtThreadEnd();
  static LoadingThread loading;
  BackgroundLoad& background = Background();
  std::call_once(background.once, [&background, loaded] {
    {
      std::lock_guard<std::mutex> lock(background.mutex);
      background.running = true;
    }
    try {
      loading.thread = std::thread([&background, loaded] {
        {
          std::unique_lock<std::mutex> lock(background.mutex);
          background.finished.wait(lock, [&] { return !background.held; });
        }
        std::string unused;
        IRuntime* runtime = LoadRuntime(unused);
        if (loaded != nullptr) loaded(runtime);
        std::lock_guard<std::mutex> lock(background.mutex);
        background.running = false;
        background.finished.notify_all();
      });
    } catch (...) {
      // No thread to spare: the first frame loads it.
      std::lock_guard<std::mutex> lock(background.mutex);
      background.running = false;
    }
  });
}

IRuntime* LoadedRuntime() { return State().runtime.load(); }

void HoldBackgroundLoad(bool hold) {
  BackgroundLoad& background = Background();
  std::lock_guard<std::mutex> lock(background.mutex);
  background.held = hold;
  background.finished.notify_all();
}

}  // namespace quarvel
