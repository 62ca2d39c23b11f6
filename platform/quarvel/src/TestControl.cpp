// The test-control entries: settings that provoke situations and read-backs.
#include "Context.h"
#include "cache/UnitCache.h"
#include "compiler/LinkedProgram.h"
#include "frame/RuntimeLoader.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace quarvel {
namespace {

// Runs read with the context locked; false for an unknown context.
template <class F>
QVboolean WithContext(QVcontext handle, F&& read) {
  // The shared pointer keeps the Context object alive until read has finished, even if another
  // thread drops the context meanwhile. QV_FALSE stands both for an unknown context and for a read
  // that returned false, so callers can't tell the two apart.
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context) return QV_FALSE;
  std::lock_guard<std::recursive_mutex> lock(context->mutex);
  return read(*context) ? QV_TRUE : QV_FALSE;
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void QuarvelTestReset(void) {
  TestSettings& settings = Settings();
  // Held to the end, so code that reads the settings under this mutex sees them either all old or
  // all reset.
  std::lock_guard<std::mutex> lock(settings.mutex);
  // These are process-wide settings. What a test stored in a context, such as the frame duration,
  // and the hold set by QuarvelTestHoldRuntimeLoad are not touched here.
  settings.acceleratorCount = 0;
  settings.maxFilterSize = 64;
  settings.failNextTexture = settings.failNextBuffer = settings.failNextShader = false;
  settings.failNextStore = settings.failNextWriteMap = false;
  settings.failNextCompile = settings.failNextLink = false;
  settings.compileLog.clear();
  settings.linkLog.clear();
  settings.failingFrames = 0;
  settings.exhaustNextFrame = false;
  settings.throwingMember = 0;
  settings.memberOutOfMemory = false;
  settings.frameFailure.clear();
  settings.versionSet = false;
  settings.version.clear();
  settings.threadCount = 0;
  // Runs with the settings mutex still held. That mutex is not recursive, so nothing Clear calls
  // may lock it again.
  cache::UnitCache::Instance().Clear();
}

void QuarvelTestGetUnitCounters(QuarvelTestUnitCounters* counters) {
  if (counters == nullptr) return;
  // Takes one copy of the counters and fills the caller's struct from it, rather than asking the
  // cache once per field.
  const cache::UnitCache::Counters counted = cache::UnitCache::Instance().GetCounters();
  counters->compiled = counted.compiled;
  counters->found = counted.found;
  counters->prepared = counted.prepared;
}

void QuarvelTestSetVersionString(const char* text) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // A null text brings back the built-in version; an empty text counts as a version and is
  // returned as such by qvGetString.
  Settings().versionSet = text != nullptr;
  Settings().version = text != nullptr ? text : "";
}

void QuarvelTestSetHardwareAcceleratorCount(int count) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // A negative count is stored as 0, which makes QV_HARDWARE_ACCELERATED answer 0 for every
  // context.
  Settings().acceleratorCount = std::max(count, 0);
}

void QuarvelTestSetFrameDuration(QVcontext handle, int milliseconds) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context) return;
  // The duration belongs to the frame state, so the frame mutex guards it, not the context mutex.
  // The setting affects this one context only, and a negative duration is stored as 0.
  std::lock_guard<std::mutex> lock(context->frame.mutex);
  context->frame.durationMs = std::max(milliseconds, 0);
}

void QuarvelTestSetMaxFilterSize(int size) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // At least 1 is stored, so 0 and negative sizes both become 1.
  Settings().maxFilterSize = std::max(size, 1);
}

void QuarvelTestFailNextTextureCreation(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // A flag, not a counter: arming it twice before a creation is the same as arming it once. The
  // same goes for the other fail-next entries below.
  Settings().failNextTexture = true;
}

void QuarvelTestFailNextBufferCreation(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  Settings().failNextBuffer = true;
}

void QuarvelTestFailNextBufferStore(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // Separate from failNextWriteMap, so a test can arm a failing store and a failing write map
  // independently.
  Settings().failNextStore = true;
}

void QuarvelTestFailNextBufferWriteMap(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  Settings().failNextWriteMap = true;
}

void QuarvelTestFailNextShaderCreation(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // Picked up by qvCreateShader, which then reports QV_OUT_OF_MEMORY and returns null.
  Settings().failNextShader = true;
}

void QuarvelTestFailNextCompile(const char* log) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  Settings().failNextCompile = true;
  // The text is copied, so the caller may free its own afterwards; null becomes an empty log.
  // qvCompileShader hands this log to the shader whose compile it fails, without running the
  // compiler.
  Settings().compileLog = log ? log : "";
}

void QuarvelTestFailNextLink(const char* log) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  Settings().failNextLink = true;
  // Kept apart from compileLog, so a failing compile and a failing link can be armed together,
  // each with its own text.
  Settings().linkLog = log ? log : "";
}

void QuarvelTestFailFrames(int count, const char* message) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // Replaces the count instead of adding to it: a call with 3 followed at once by one with 2
  // leaves 2. Zero or a negative count calls off failures still outstanding.
  Settings().failingFrames = std::max(count, 0);
  Settings().frameFailure = message ? message : "";
}

void QuarvelTestExhaustNextFrame(void) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  Settings().exhaustNextFrame = true;
}

void QuarvelTestThrowInNextFrame(QVint member, QVboolean outOfMemory) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // Only the two named members are accepted; any other value is stored as 0, the value
  // QuarvelTestReset also sets, so passing one disarms an earlier request.
  const bool known = member == QUARVEL_TEST_CALLER_MEMBER || member == QUARVEL_TEST_POOL_MEMBER;
  Settings().throwingMember = known ? member : 0;
  // Only QV_TRUE itself counts; another non-zero value is taken as false.
  Settings().memberOutOfMemory = outOfMemory == QV_TRUE;
}

void QuarvelTestRaiseDiagnostic(QVcontext handle, QVenum code, QVuint object, const char* message) {
  std::shared_ptr<Context> context = FindContext(handle);
  // A stopped frame is not a diagnostic; it is reported through qvGetError only.
  if (!context || context->callback == nullptr || code == QV_FRAME_STOPPED) return;
  // Calls the application's callback directly, on the calling thread and before this function
  // returns. The object and message are passed on as given, so a test may name an object that does
  // not exist.
  context->callback(code, handle, object, message, context->user);
}

QVboolean QuarvelTestGetFrameInfo(QVcontext handle, QuarvelTestFrameInfo* info) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context || info == nullptr) return QV_FALSE;
  // Held over all the copies, so the counts, the viewport and the frame number describe the same
  // moment even while frames are being finished on another thread.
  std::lock_guard<std::mutex> lock(context->frame.mutex);
  info->framesRendered = context->frame.rendered;
  info->framesStopped = context->frame.stopped;
  info->framesInFlight = static_cast<QVint>(context->frame.inFlight.size());
  std::copy(context->frame.lastViewport, context->frame.lastViewport + 4, info->lastViewport);
  info->lastFrameNumber = context->frame.lastNumber;
  return QV_TRUE;
}

QVboolean QuarvelTestGetPrimitiveInfo(QVcontext handle, QVprimitive primitive, QuarvelTestPrimitiveInfo* info) {
  return WithContext(handle, [&](Context& ctx) {
    // Looked up with find, since indexing the map would create a primitive for an unknown id and
    // the read-back would change the state it reports.
    auto it = ctx.primitives.find(primitive);
    if (it == ctx.primitives.end() || info == nullptr) return false;
    const Primitive& p = it->second;
    // Points into the primitive's own string, so it must be read before the primitive is renamed
    // or deleted.
    info->name = p.name.c_str();
    info->visible = p.visible;
    info->animationHint = p.animationHint;
    info->occluder = p.occluder;
    std::copy(p.transform.begin(), p.transform.end(), info->transform);
    info->frontFace = p.frontFace;
    info->program = ToHandle<_QVprogram>(p.program);
    info->drawMode = p.drawMode;
    info->drawCount = p.drawCount;
    return true;
  });
}

QVint QuarvelTestGetUniform(QVcontext handle, QVprimitive primitive, QVint location, void* out, size_t outBytes) {
  // The lambda's result is ignored; -1 reports every miss, from an unknown context to a uniform
  // that was not set, and so stays distinct from a stored value of size 0.
  QVint size = -1;
  WithContext(handle, [&](Context& ctx) {
    auto p = ctx.primitives.find(primitive);
    if (p == ctx.primitives.end()) return false;
    // Values are filed by program first and then by location. Only those of the program now
    // assigned to the primitive are looked at; one set under another program is reported as
    // missing.
    auto perProgram = p->second.uniforms.find(p->second.program);
    if (perProgram == p->second.uniforms.end()) return false;
    auto value = perProgram->second.find(location);
    if (value == perProgram->second.end()) return false;
    // The full size is returned even if less is copied: a 12-byte value read with outBytes 8
    // copies 8 bytes and returns 12. A null out asks for the size alone.
    size = static_cast<QVint>(value->second.size());
    if (out != nullptr) std::memcpy(out, value->second.data(), std::min(outBytes, value->second.size()));
    return true;
  });
  return size;
}

_QVbuffer* QuarvelTestGetUniformBlockBuffer(QVcontext handle, QVprimitive primitive, QVint blockIndex) {
  // Stays 0 on every path that finds no binding, so an unknown context, an unknown primitive and
  // an unbound block all give the same handle.
  uint32_t id = 0;
  WithContext(handle, [&](Context& ctx) {
    auto p = ctx.primitives.find(primitive);
    if (p == ctx.primitives.end()) return false;
    auto perProgram = p->second.blockBuffers.find(p->second.program);
    if (perProgram == p->second.blockBuffers.end()) return false;
    auto bound = perProgram->second.find(blockIndex);
    if (bound != perProgram->second.end()) id = bound->second;
    return true;
  });
  return ToHandle<_QVbuffer>(id);
}

QVboolean QuarvelTestGetVertexAttrib(QVcontext handle, QVprimitive primitive, QVint location,
                                     QuarvelTestVertexAttrib* attrib) {
  return WithContext(handle, [&](Context& ctx) {
    auto p = ctx.primitives.find(primitive);
    if (p == ctx.primitives.end() || attrib == nullptr) return false;
    auto it = p->second.attribs.find(location);
    // Attributes without an entry at this location fail the call and leave the caller's struct
    // untouched.
    if (it == p->second.attribs.end()) return false;
    const VertexAttrib& a = it->second;
    // Constant and buffer fields are both copied whatever the kind of attribute, so callers should
    // look at isConstant before deciding which of them matter.
    attrib->isConstant = a.isConstant ? QV_TRUE : QV_FALSE;
    std::copy(a.constant, a.constant + 3, attrib->constant);
    attrib->buffer = ToHandle<_QVbuffer>(a.buffer);
    attrib->size = a.size;
    attrib->type = a.type;
    attrib->normalized = a.normalized ? QV_TRUE : QV_FALSE;
    attrib->stride = a.stride;
    attrib->offset = a.offset;
    attrib->indexBuffer = ToHandle<_QVbuffer>(a.indexBuffer);
    attrib->indexType = a.indexType;
    attrib->indexStride = a.indexStride;
    attrib->indexOffset = a.indexOffset;
    return true;
  });
}

QVboolean QuarvelTestGetBufferInfo(QVcontext handle, _QVbuffer* buffer, QuarvelTestBufferInfo* info) {
  return WithContext(handle, [&](Context& ctx) {
    const Buffer* b = ctx.FindBuffer(FromHandle(buffer));
    if (b == nullptr || info == nullptr) return false;
    info->size = static_cast<QVsizeiptr>(b->Bytes().size());
    info->usage = b->usage;
    info->mapped = b->mapped ? QV_TRUE : QV_FALSE;
    info->access = b->access;
    // Hands out the address of the buffer's own bytes, not a copy. The context lock ends with this
    // call, so a test must not let the buffer be stored to or deleted while it reads them.
    info->data = b->Bytes().data();
    return true;
  });
}

QVboolean QuarvelTestGetTextureInfo(QVcontext handle, _QVtexture* texture, QuarvelTestTextureInfo* info) {
  return WithContext(handle, [&](Context& ctx) {
    Texture* t = ctx.FindTexture(FromHandle(texture));
    if (t == nullptr || info == nullptr) return false;
    info->width = t->width;
    info->height = t->height;
    info->format = t->format;
    info->type = t->type;
    info->clientStorage = t->clientStorage ? QV_TRUE : QV_FALSE;
    // As with a buffer's data, this is a pointer and not a copy, so it should be read before the
    // texture changes.
    info->pixels = t->Pixels();
    info->minFilter = t->minFilter;
    info->magFilter = t->magFilter;
    info->wrapS = t->wrapS;
    info->wrapT = t->wrapT;
    info->mipmapLevels = t->mipmapLevels;
    return true;
  });
}

QVboolean QuarvelTestGetAttachmentInfo(QVcontext handle, QVframebuffer framebuffer, QVint index,
                                       QuarvelTestAttachmentInfo* info) {
  return WithContext(handle, [&](Context& ctx) {
    auto it = ctx.framebuffers.find(framebuffer);
    // The index is checked before it reaches the attachments array; valid values run from 0 to
    // kMaxColorAttachments - 1.
    if (it == ctx.framebuffers.end() || info == nullptr || index < 0 || index >= kMaxColorAttachments) return false;
    const Attachment& a = it->second.attachments[index];
    info->texture = ToHandle<_QVtexture>(a.texture);
    info->filter = a.filter;
    info->blendMode = a.blendMode;
    return true;
  });
}

QVboolean QuarvelTestShaderExists(QVcontext handle, _QVshader* shader) {
  // Asks the map itself instead of looking for a live shader, so a shader that was deleted while
  // still attached counts as existing until its entry is erased. This lets a test see when the
  // deferred deletion takes place.
  return WithContext(handle, [&](Context& ctx) { return ctx.shaders.count(FromHandle(shader)) != 0; });
}

QVboolean QuarvelTestGetRayAttribute(QVcontext handle, const char* name, char* typeName, size_t typeSize,
                                     QVint* offset) {
  return WithContext(handle, [&](Context& ctx) {
    if (name == nullptr) return false;
    const compiler::RayAttributeRegistry::Entry* entry = ctx.rayAttributes.Find(name);
    if (entry == nullptr) return false;
    if (typeName != nullptr && typeSize > 0) {
      // Leaves room for the terminating NUL and cuts longer names: "float3" with typeSize 4
      // becomes "flo". Since typeSize is above 0 here, the subtraction can't wrap around.
      const size_t length = std::min(entry->typeName.size(), typeSize - 1);
      std::memcpy(typeName, entry->typeName.data(), length);
      typeName[length] = '\0';
    }
    // Either output may be left out by passing null; with both null the call just tells whether
    // the attribute is registered.
    if (offset != nullptr) *offset = static_cast<QVint>(entry->offset);
    return true;
  });
}

void QuarvelTestSetThreadCount(int count) {
  std::lock_guard<std::mutex> lock(Settings().mutex);
  // Negative counts become 0, the value QuarvelTestReset restores.
  Settings().threadCount = std::max(count, 0);
}

QVboolean QuarvelTestRuntimeLoaded(void) { return LoadedRuntime() != nullptr ? QV_TRUE : QV_FALSE; }

// Anything other than QV_TRUE releases the hold.
void QuarvelTestHoldRuntimeLoad(QVboolean hold) { HoldBackgroundLoad(hold == QV_TRUE); }

QVboolean QuarvelTestCompileProgramNow(QVcontext handle, _QVprogram* program, const char** log) {
  // One string per thread, so the returned log stays readable after the call without being freed,
  // until the same thread calls again.
  thread_local std::string reason;
  reason.clear();
  // Set early so that the caller has a valid, empty log from the start, and set again at the end
  // because assigning to reason may move its characters.
  if (log != nullptr) *log = reason.c_str();
  std::shared_ptr<const compiler::LinkedProgram> code;
  const uint32_t programId = FromHandle(program);
  uint32_t contextId = 0;
  const bool found = WithContext(handle, [&](Context& ctx) {
    const Program* linked = ctx.FindProgram(programId);
    if (linked == nullptr || !linked->linked || !linked->code) return false;
    // Taking a share of the linked code keeps it alive after the context is unlocked, so the
    // compile below runs without blocking other calls on this context, even if the program is
    // relinked or deleted meanwhile.
    code = linked->code;
    contextId = ctx.id;
    return true;
  });
  QVboolean made = QV_FALSE;
  try {
    if (!found) {
      reason = "no linked program";
    } else if (IRuntime* runtime = LoadRuntime(reason)) {
      made = runtime->CompileProgram(contextId, programId, std::move(code), reason) ? QV_TRUE : QV_FALSE;
    }
  } catch (...) {
    // Every exception ends up here and is reported with this text, so none crosses the C
    // interface.
    reason = "out of memory";
    made = QV_FALSE;
  }
  if (log != nullptr) *log = reason.c_str();
  return made;
}

QVboolean QuarvelTestGetRuntimeCounters(QVcontext handle, QuarvelTestRuntimeCounters* counters) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context || counters == nullptr) return QV_FALSE;
  // If the runtime is not loaded, these defaults are reported and the call still succeeds;
  // QV_FALSE means only an unknown context or null counters.
  RuntimeCounters totals;
  if (IRuntime* runtime = LoadedRuntime()) totals = runtime->Counters(context->id);
  counters->modulesCompiled = totals.modulesCompiled;
  counters->codeCacheHits = totals.codeCacheHits;
  counters->geometriesBuilt = totals.geometriesBuilt;
  counters->geometriesShared = totals.geometriesShared;
  counters->geometryBuildsCutShort = totals.geometryBuildsCutShort;
  counters->samples = totals.samples;
  counters->refusedByBudget = totals.refusedByBudget;
  counters->refusedByDepth = totals.refusedByDepth;
  counters->refusedByMemory = totals.refusedByMemory;
  counters->refusedBadRay = totals.refusedBadRay;
  counters->nonFiniteDropped = totals.nonFiniteDropped;
  counters->loopsCut = totals.loopsCut;
  counters->setupsRun = totals.setupsRun;
  counters->quickModulesCompiled = totals.quickModulesCompiled;
  counters->quickCodeReplaced = totals.quickCodeReplaced;
  counters->framesWithQuickCode = totals.framesWithQuickCode;
  return QV_TRUE;
}

QVboolean QuarvelTestGetHolders(QVcontext handle, QuarvelTestHolders* holders) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (!context || holders == nullptr) return QV_FALSE;
  *holders = QuarvelTestHolders{};
  // The unit cache, the context, the frame state and the runtime are read one after another, each
  // lock released before the next is taken. No lock order is needed that way, but the groups of
  // numbers may come from slightly different moments if other threads are at work.
  const cache::UnitCache::Holdings units = cache::UnitCache::Instance().GetHoldings();
  holders->unitEntries = static_cast<QVint64>(units.entries);
  holders->unitKeyBytes = static_cast<QVint64>(units.keyBytes);
  holders->unitsAlive = static_cast<QVint64>(units.alive);
  holders->unitsPinned = static_cast<QVint64>(units.pinned);
  {
    std::lock_guard<std::recursive_mutex> lock(context->mutex);
    // Sets of addresses count each shared object once: if two shaders and a program all hold the
    // same unit, it adds 1 to unitsOfObjects, not 3.
    std::set<const void*> objectUnits, links;
    for (const auto& [id, shader] : context->shaders)
      if (shader.unit) objectUnits.insert(shader.unit.get());
    for (const auto& [id, program] : context->programs) {
      // A program without linked code adds no link and no units, though it is still included in
      // the programs count below.
      if (!program.code) continue;
      links.insert(program.code.get());
      // Both stages contribute, since a program may hold units that no shader object keeps any
      // longer, for instance after the shader was compiled again.
      for (const compiler::LinkedStage* stage : {&program.code->vertex, &program.code->tracing})
        for (const auto& unit : stage->units) objectUnits.insert(unit.get());
    }
    holders->unitsOfObjects = static_cast<QVint64>(objectUnits.size());
    holders->programLinks = static_cast<QVint64>(links.size());
    holders->programs = static_cast<QVint64>(context->programs.size());
  }
  {
    std::lock_guard<std::mutex> lock(context->frame.mutex);
    holders->framesInFlight = static_cast<QVint64>(context->frame.inFlight.size());
  }
  // Without a loaded runtime the four fields below keep the zeros they were given when the struct
  // was cleared above.
  if (IRuntime* runtime = LoadedRuntime()) {
    const RuntimeCounters held = runtime->Counters(context->id);
    holders->programsWithCode = held.programsWithCode;
    holders->compilesUnfinished = held.compilesUnfinished;
    holders->fullCompilesUnfinished = held.fullCompilesUnfinished;
    holders->programsPreparing = held.programsPreparing;
  }
  return QV_TRUE;
}

}  // extern "C"
