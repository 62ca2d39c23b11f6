// Context life cycle, the current context of each thread and the error model.
#include "Context.h"
#include "cache/UnitCache.h"
#include "frame/RuntimeLoader.h"
#include "frame/TestFaults.h"
#include "frame/Workers.h"

#include <algorithm>
#include <atomic>

namespace quarvel {
namespace {

// Threads that compile the sources of earlier sessions ahead at start-up.
constexpr int kPrepareThreads = 3;

std::mutex g_registryMutex;
std::unordered_map<uint32_t, std::shared_ptr<Context>>& Registry() {
  static auto* registry = new std::unordered_map<uint32_t, std::shared_ptr<Context>>();
  return *registry;
}

thread_local std::shared_ptr<Context> t_current;
thread_local QVenum t_pendingError = QV_NO_ERROR;

// Run by the thread that loaded the runtime in the background: the programs
// the contexts linked meanwhile are handed to it.
void PrepareProgramsLinkedDuringTheLoad(IRuntime* runtime) {
  if (runtime == nullptr) return;  // the first frame reports why
  try {
    std::vector<std::shared_ptr<Context>> contexts;
    {
      std::lock_guard<std::mutex> lock(g_registryMutex);
      for (const auto& [id, context] : Registry())
        if (context->preparePrograms) contexts.push_back(context);
    }
    for (const std::shared_ptr<Context>& context : contexts) {
      std::lock_guard<std::recursive_mutex> lock(context->mutex);
      if (!context->destroyed) PrepareWaitingPrograms(*context, *runtime);
    }
  } catch (...) {
    // Out of memory: the next link or frame hands them over.
  }
}

}  // namespace

uint32_t NewId() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

void SetError(QVenum code) {
  if (t_pendingError == QV_NO_ERROR) t_pendingError = code;
}

QVenum PendingError() { return t_pendingError; }

std::shared_ptr<Context> FindContext(QVcontext handle) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto it = Registry().find(FromHandle(handle));
  return it == Registry().end() ? nullptr : it->second;
}

TestSettings& Settings() {
  static auto* settings = new TestSettings();
  return *settings;
}

bool TakeFlag(bool TestSettings::*flag) {
  TestSettings& settings = Settings();
  std::lock_guard<std::mutex> lock(settings.mutex);
  const bool set = settings.*flag;
  settings.*flag = false;
  return set;
}

bool TakeFailure(bool TestSettings::*flag, std::string TestSettings::*log, std::string& logOut) {
  TestSettings& settings = Settings();
  std::lock_guard<std::mutex> lock(settings.mutex);
  if (!(settings.*flag)) return false;
  settings.*flag = false;
  logOut = settings.*log;
  return true;
}

bool TakeFrameFailure(std::string& message) {
  TestSettings& settings = Settings();
  std::lock_guard<std::mutex> lock(settings.mutex);
  if (settings.failingFrames == 0) return false;
  --settings.failingFrames;
  message = settings.frameFailure;
  return true;
}

bool TakeFrameExhaustion() { return TakeFlag(&TestSettings::exhaustNextFrame); }

FrameMemberFault TakeFrameMemberFault() {
  TestSettings& settings = Settings();
  std::lock_guard<std::mutex> lock(settings.mutex);
  FrameMemberFault fault;
  if (settings.throwingMember == QUARVEL_TEST_CALLER_MEMBER) fault.where = FrameMemberFault::Where::kCaller;
  if (settings.throwingMember == QUARVEL_TEST_POOL_MEMBER) fault.where = FrameMemberFault::Where::kPoolMember;
  fault.outOfMemory = settings.memberOutOfMemory;
  settings.throwingMember = 0;
  return fault;
}

Api::Api() {
  if (t_current && !t_current->destroyed) {
    ctx_ = t_current;
    lock_ = std::unique_lock<std::recursive_mutex>(ctx_->mutex);
    if (ctx_->destroyed) {  // destroyed while this thread waited for the lock
      lock_.unlock();
      ctx_.reset();
    }
  }
  if (!ctx_) SetError(QV_INVALID_OPERATION);
}

QVint64 Context::Attribute(QVint64 key) const {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return 0;
}

Buffer* Context::FindBuffer(uint32_t id) {
  auto it = buffers.find(id);
  return it == buffers.end() ? nullptr : &it->second;
}

Texture* Context::FindTexture(uint32_t id) {
  auto it = textures.find(id);
  return it == textures.end() ? nullptr : &it->second;
}

Program* Context::FindProgram(uint32_t id) {
  auto it = programs.find(id);
  return it == programs.end() ? nullptr : &it->second;
}

Shader* Context::FindLiveShader(uint32_t id) {
  auto it = shaders.find(id);
  return it == shaders.end() || it->second.deletePending ? nullptr : &it->second;
}

Primitive* Context::BoundPrimitive() {
  auto it = primitives.find(boundPrimitive);
  return it == primitives.end() ? nullptr : &it->second;
}

uint32_t* Context::BufferBinding(QVenum target) {
  switch (target) {
    case QV_ARRAY_BUFFER: return &boundArrayBuffer;
    case QV_ELEMENT_ARRAY_BUFFER: return &boundElementBuffer;
    case QV_PIXEL_PACK_BUFFER: return &boundPixelPackBuffer;
    default: return nullptr;
  }
}

}  // namespace quarvel

using namespace quarvel;

extern "C" {

QVcontext QuarvelCreateContext(const QVint64* attributes, QVerrorCallback callback, void* user) {
  try {
    auto context = std::make_shared<Context>();
    context->id = NewId();
    context->callback = callback;
    context->user = user;
    // Attribute lists are short; a list without its 0 key is cut off rather than overrun.
    constexpr int kMaxAttributePairs = 256;
    for (int i = 0; attributes && attributes[2 * i] != 0; ++i) {
      if (i == kMaxAttributePairs) return nullptr;
      context->attributes.emplace_back(attributes[2 * i], attributes[2 * i + 1]);
    }
    context->primitives[0] = Primitive();
    {
      std::lock_guard<std::mutex> lock(Settings().mutex);
      context->maxFilterSize = Settings().maxFilterSize;
      context->threadLimit = Settings().threadCount;
    }
    const QVint64 threads = context->Attribute(QV_CONTEXT_THREADS);
    if (threads > 0) context->threadLimit = static_cast<int>(std::min<QVint64>(threads, 1024));
    // The checked units' cache (and the compiler's tables before it) is
    // made with the first context, before a caller can compile on threads of
    // its own: such a caller's threads, made later, are torn down before it
    // when the process exits.
    cache::UnitCache& units = cache::UnitCache::Instance();
    context->preparePrograms = context->Attribute(QV_CONTEXT_PREPARE_PROGRAMS) == 1;
    context->quickFirstCode = context->Attribute(QV_CONTEXT_QUICK_FIRST_CODE) == 1;
    if (context->preparePrograms) {
      // The runtime library's load, started last, holds the dynamic loader's
      // locks while it relocates the library (some 0.1 s), and a thread that
      // starts meanwhile (its TLS is set up under one of them) or registers
      // its first thread_local destructor (under the other) waits for it.
      // So this thread's slot for its current context is taken, and the
      // threads that compile the sources of earlier sessions again while the
      // process starts up are started, before it.
      t_current.get();
      units.Prepare(std::min(PoolThreadsWanted(), kPrepareThreads));
      LoadRuntimeInBackground(&PrepareProgramsLinkedDuringTheLoad);
    }
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry()[context->id] = context;
    return ToHandle<_QVcontext>(context->id);
  } catch (...) {
    return nullptr;
  }
}

void QuarvelDestroyContext(QVcontext handle) {
  std::shared_ptr<Context> context;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = Registry().find(FromHandle(handle));
    if (it == Registry().end()) return;
    context = it->second;
    Registry().erase(it);
  }
  {
    // Stop the frames in flight and wait until the last has returned; no new one starts.
    std::unique_lock<std::mutex> lock(context->frame.mutex);
    context->frame.closing = true;
    for (FrameControl* frame : context->frame.inFlight) frame->RequestStop();
    context->frame.wake.notify_all();
    context->frame.wake.wait(lock, [&] { return context->frame.inFlight.empty(); });
  }
  {
    std::lock_guard<std::recursive_mutex> lock(context->mutex);
    context->destroyed = true;
    if (t_current == context) t_current.reset();
    // Threads that still have it current hold their own reference; their calls fail.
  }
  if (IRuntime* runtime = LoadedRuntime()) runtime->ForgetContext(context->id);
}

QVboolean QuarvelSetCurrentContext(QVcontext handle) {
  if (handle == nullptr) {
    t_current.reset();
    return QV_TRUE;
  }
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context) return QV_FALSE;
  // A thread that renders may be the one that ends the process.
  AwaitBackgroundLoadAtThreadEnd();
  t_current = std::move(context);
  return QV_TRUE;
}

void QuarvelStopContext(QVcontext handle) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context) return;
  // Only frames in flight now are stopped; a stop with none in flight is forgotten.
  std::lock_guard<std::mutex> lock(context->frame.mutex);
  for (FrameControl* frame : context->frame.inFlight) frame->RequestStop();
  context->frame.wake.notify_all();
}

int QuarvelGetHardwareAcceleratorCount(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  return Settings().acceleratorCount;
}

QVenum qvGetError(void) {
  const QVenum code = t_pendingError;
  t_pendingError = QV_NO_ERROR;
  return code;
}

}  // extern "C"
