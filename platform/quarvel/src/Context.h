// A context: its object tables, bindings and frame state, the registry of live
// contexts, the current context of each thread and the per-thread error.
#pragma once

#include "Objects.h"
#include "cache/LinkCache.h"
#include "compiler/RayAttributeRegistry.h"
#include "frame/RuntimeInterface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarvel {

// Frames of one context run one at a time; a stop reaches every frame in
// flight, the running one and those waiting for their turn.
struct FrameState {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<FrameControl*> inFlight;  // running or waiting
  bool running = false;                 // a frame has its turn
  bool closing = false;                 // the context is being destroyed: no new frame starts
  int durationMs = 0;                   // test setting: the shortest frame unless stopped
  int64_t nextNumber = 0;               // QV_FRAME_NUMBER: the next frame's number
  int rendered = 0;
  int stopped = 0;
  QVint lastViewport[4] = {0, 0, 0, 0};
  int64_t lastNumber = -1;              // the number of the last frame that had its turn (none: -1)
  double lastSeconds = 0.0;
  FrameStatistics lastStatistics;
};

struct Context {
  uint32_t id = 0;
  std::atomic<bool> destroyed{false};
  std::vector<std::pair<QVint64, QVint64>> attributes;
  QVerrorCallback callback = nullptr;
  void* user = nullptr;

  // Guards everything below; one context may be current on several threads.
  std::recursive_mutex mutex;

  std::map<uint32_t, Primitive> primitives;  // holds the null primitive 0
  std::unordered_map<uint32_t, Shader> shaders;
  std::unordered_map<uint32_t, Program> programs;
  std::unordered_map<uint32_t, Buffer> buffers;
  std::unordered_map<uint32_t, Texture> textures;
  std::unordered_map<uint32_t, Framebuffer> framebuffers;

  // Changes when handles may resolve differently in frames: an object made
  // or deleted, a primitive given another program (frames order primitives
  // by program).
  uint64_t objectsVersion = 0;

  uint32_t boundPrimitive = 0;
  uint32_t boundTexture = 0;
  uint32_t boundArrayBuffer = 0;
  uint32_t boundElementBuffer = 0;
  uint32_t boundPixelPackBuffer = 0;
  uint32_t boundFramebuffer = 0;
  bool clientStorage = false;

  QVint viewport[4] = {0, 0, 0, 0};
  float clearColor[4] = {0, 0, 0, 0};
  QVint rayDepth = 8;
  QVint maxFilterSize = 64;
  float filterRadius = 1.0f;
  QVint filterSize = 1;
  std::vector<float> filterTable{1.0f};

  FrameState frame;
  int threadLimit = 0;  // workers its frames may use (0: all)
  bool preparePrograms = false;  // QV_CONTEXT_PREPARE_PROGRAMS: native code made at each link
  bool quickFirstCode = false;   // QV_CONTEXT_QUICK_FIRST_CODE: quick code until the full code is made
  // Programs linked while the runtime still loaded, each once: a link does
  // not wait for the load; the loading thread hands them to the runtime when
  // it is there (or the next link, or the next frame, does).
  std::vector<uint32_t> programsToPrepare;
  std::string info;     // the answer to qvGetString(QV_INFO), made on first use
  std::atomic<bool> runtimeFailureReported{false};
  compiler::RayAttributeRegistry rayAttributes;  // grows with every link, lives as long as the context
  cache::LinkCache links;  // the links made, shared by programs linked from the same units

  QVint64 Attribute(QVint64 key) const;
  Buffer* FindBuffer(uint32_t id);
  Texture* FindTexture(uint32_t id);
  Program* FindProgram(uint32_t id);
  Shader* FindLiveShader(uint32_t id);  // null for deleted shaders, also pending ones
  Primitive* BoundPrimitive();
  uint32_t* BufferBinding(QVenum target);  // null for an unknown target
};

inline constexpr QVint kMaxRayDepth = 32;
inline constexpr QVint kMaxTextureSize = 16384;
// No single store (buffer, texture image) reaches 2 GiB.
inline constexpr size_t kMaxStoreBytes = (size_t{1} << 31) - 1;

// Ids of every kind come from one process-wide counter and are never reused.
uint32_t NewId();

template <class T>
T* ToHandle(uint32_t id) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(id));
}
template <class T>
uint32_t FromHandle(T* handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Hands the programs linked while the runtime loaded to it to have their
// native code made (those deleted or left unlinked since are skipped);
// called with the context locked.
void PrepareWaitingPrograms(Context& ctx, IRuntime& runtime);

// Records code as the calling thread's pending error unless one is pending.
void SetError(QVenum code);
// The calling thread's pending error, left pending.
QVenum PendingError();

std::shared_ptr<Context> FindContext(QVcontext handle);

// Test settings shared by contexts (test-control header).
struct TestSettings {
  std::mutex mutex;
  int acceleratorCount = 0;
  int maxFilterSize = 64;
  bool failNextTexture = false;
  bool failNextBuffer = false;
  bool failNextShader = false;
  bool failNextStore = false;     // the next qvBufferData runs out of memory
  bool failNextWriteMap = false;  // the next qvMapBuffer for writing runs out of memory
  bool failNextCompile = false;
  std::string compileLog;
  bool failNextLink = false;
  std::string linkLog;
  int failingFrames = 0;
  bool exhaustNextFrame = false;  // the renderer's next frame runs out of memory
  int throwingMember = 0;         // the next frame's member that throws (quarvel_test.h; 0: none)
  bool memberOutOfMemory = false;  // and whether it runs out of memory
  std::string frameFailure;
  bool versionSet = false;
  std::string version;
  int threadCount = 0;  // workers of contexts made later (0: all)
};
TestSettings& Settings();
// One-shot flags: answers whether the flag was set and clears it.
bool TakeFlag(bool TestSettings::*flag);
bool TakeFailure(bool TestSettings::*flag, std::string TestSettings::*log, std::string& logOut);
// Whether a frame is to fail by test request (counting it); message is then its text.
bool TakeFrameFailure(std::string& message);

// The calling thread's current context, locked for the duration of one call.
// Without a current context it records QV_INVALID_OPERATION and converts to false.
class Api {
 public:
  Api();
  explicit operator bool() const { return ctx_ != nullptr; }
  // Lets other threads' calls on the context in while it lives; the context
  // is locked again at its end. Whatever the call read of the context
  // before may have changed meanwhile.
  class Unlocked {
   public:
    explicit Unlocked(Api& api) : lock_(api.lock_) { lock_.unlock(); }
    ~Unlocked() { lock_.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

   private:
    std::unique_lock<std::recursive_mutex>& lock_;
  };

  Context* operator->() const { return ctx_.get(); }
  Context& operator*() const { return *ctx_; }
  void Fail(QVenum code) const { SetError(code); }

 private:
  std::shared_ptr<Context> ctx_;
  std::unique_lock<std::recursive_mutex> lock_;
};

// Runs body; an allocation failure inside becomes QV_OUT_OF_MEMORY, so that no
// exception leaves the library.
template <class F>
void Guarded(F&& body) {
  try {
    body();
  } catch (...) {
    SetError(QV_OUT_OF_MEMORY);
  }
}

}  // namespace quarvel
