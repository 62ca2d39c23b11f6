/*
 * Test control of the Quarvel stand-in: settings that tests use to provoke
 * situations (accelerators present, slow frames, failing creations, failing
 * compiles) and read-backs of state that the API itself does not answer.
 * Only tests include this header.
 */
#ifndef QUARVEL_QUARVEL_TEST_H
#define QUARVEL_QUARVEL_TEST_H

#include "quarvel/quarvel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Process-wide settings; QuarvelTestReset puts all of them back. */
void QuarvelTestReset(void);
void QuarvelTestSetHardwareAcceleratorCount(int count);
/* Every qvRenderFrame of the context lasts at least this long unless it is stopped. */
void QuarvelTestSetFrameDuration(QVcontext context, int milliseconds);
/* The answer of qvGetIntegerv(QV_MAX_FILTER_SIZE) for contexts made later (at least 1). */
void QuarvelTestSetMaxFilterSize(int size);
/* The answer of qvGetString(QV_VERSION) for every context; null restores the
 * stand-in's own. The text stays valid until the next call or reset. */
void QuarvelTestSetVersionString(const char* text);
/* The next qvGenTextures / qvGenBuffers of any context gives null handles. */
void QuarvelTestFailNextTextureCreation(void);
void QuarvelTestFailNextBufferCreation(void);
/* The next qvBufferData of any context fails with QV_OUT_OF_MEMORY and
   leaves the old store; the next qvMapBuffer for writing (QV_WRITE_ONLY,
   QV_READ_WRITE) answers null with QV_OUT_OF_MEMORY, as one without memory
   for the store's copy does. */
void QuarvelTestFailNextBufferStore(void);
void QuarvelTestFailNextBufferWriteMap(void);
/* The next qvCreateShader of any context answers null (QV_OUT_OF_MEMORY). */
void QuarvelTestFailNextShaderCreation(void);
/* The next qvCompileShader / qvLinkProgram fails with this log. */
void QuarvelTestFailNextCompile(const char* log);
void QuarvelTestFailNextLink(const char* log);
/* The next count frames of any context fail as a frame whose work cannot be
   run does: each sends the message to the error callback, qvGetError gives
   QV_INVALID_OPERATION. A count of 0 ends the failures. */
void QuarvelTestFailFrames(int count, const char* message);
/* The next frame of any context that the renderer runs runs out of memory
   after its code is made and before it renders anything. */
void QuarvelTestExhaustNextFrame(void);
/* The next frame of any context that the renderer runs has one member of its
   team throw as it starts its tiles: the member on the thread that renders
   the frame (QUARVEL_TEST_CALLER_MEMBER), or one on a pool thread
   (QUARVEL_TEST_POOL_MEMBER: the calling thread's member waits up to ten
   seconds for one to start; a team of one meets no fault). It throws
   std::bad_alloc when outOfMemory is QV_TRUE, another exception otherwise.
   Any other member value ends the request. */
#define QUARVEL_TEST_CALLER_MEMBER 1
#define QUARVEL_TEST_POOL_MEMBER 2
void QuarvelTestThrowInNextFrame(QVint member, QVboolean outOfMemory);
/* Sends an asynchronous diagnostic through the context's error callback. */
void QuarvelTestRaiseDiagnostic(QVcontext context, QVenum code, QVuint object, const char* message);

/* Frames */
typedef struct QuarvelTestFrameInfo {
  QVint framesRendered;   /* frames that ran to their end */
  QVint framesStopped;    /* frames ended by QuarvelStopContext */
  QVint framesInFlight;
  QVint lastViewport[4];  /* x, y, width, height of the last frame */
  QVint64 lastFrameNumber; /* the number of the last frame (its random streams' start); -1 before any */
} QuarvelTestFrameInfo;
QVboolean QuarvelTestGetFrameInfo(QVcontext context, QuarvelTestFrameInfo* info);

/* Primitives */
typedef struct QuarvelTestPrimitiveInfo {
  const char* name;       /* valid until the primitive changes */
  QVint visible;
  QVint animationHint;
  QVint occluder;
  QVfloat transform[12];
  QVenum frontFace;
  _QVprogram* program;
  QVenum drawMode;        /* 0 until qvDrawVertexAttribIndices */
  QVsizei drawCount;
} QuarvelTestPrimitiveInfo;
QVboolean QuarvelTestGetPrimitiveInfo(QVcontext context, QVprimitive primitive, QuarvelTestPrimitiveInfo* info);

/* Copies the stored value of the uniform at location of the primitive's current
 * program into out (at most outBytes). Answers the size of the stored value in
 * bytes, or -1 when nothing was ever set there. Matrices are stored with their
 * columns one after the other; textures as 64-bit handles. */
QVint QuarvelTestGetUniform(QVcontext context, QVprimitive primitive, QVint location, void* out, size_t outBytes);
_QVbuffer* QuarvelTestGetUniformBlockBuffer(QVcontext context, QVprimitive primitive, QVint blockIndex);

typedef struct QuarvelTestVertexAttrib {
  QVboolean isConstant;
  QVfloat constant[3];
  _QVbuffer* buffer;
  QVint size;
  QVenum type;
  QVboolean normalized;
  QVsizei stride;
  QVintptr offset;
  _QVbuffer* indexBuffer;
  QVenum indexType;
  QVsizei indexStride;
  QVintptr indexOffset;
} QuarvelTestVertexAttrib;
QVboolean QuarvelTestGetVertexAttrib(QVcontext context, QVprimitive primitive, QVint location,
                                     QuarvelTestVertexAttrib* attrib);

/* Buffers, textures, frame buffers */
typedef struct QuarvelTestBufferInfo {
  QVsizeiptr size;
  QVenum usage;
  QVboolean mapped;
  QVenum access;
  const void* data;
} QuarvelTestBufferInfo;
QVboolean QuarvelTestGetBufferInfo(QVcontext context, _QVbuffer* buffer, QuarvelTestBufferInfo* info);

typedef struct QuarvelTestTextureInfo {
  QVsizei width;
  QVsizei height;
  QVenum format;
  QVenum type;
  QVboolean clientStorage;
  const void* pixels;     /* the storage the texture reads and renders into */
  QVint minFilter;
  QVint magFilter;
  QVint wrapS;
  QVint wrapT;
  QVint mipmapLevels;     /* 1 until qvGenerateMipmap */
} QuarvelTestTextureInfo;
QVboolean QuarvelTestGetTextureInfo(QVcontext context, _QVtexture* texture, QuarvelTestTextureInfo* info);

typedef struct QuarvelTestAttachmentInfo {
  _QVtexture* texture;
  QVint filter;
  QVenum blendMode;
} QuarvelTestAttachmentInfo;
QVboolean QuarvelTestGetAttachmentInfo(QVcontext context, QVframebuffer framebuffer, QVint index,
                                       QuarvelTestAttachmentInfo* info);

/* Whether a shader handle still names a shader (a deferred deletion keeps it). */
QVboolean QuarvelTestShaderExists(QVcontext context, _QVshader* shader);

/* The context's ray-attribute registry entry of name: its type name (copied
   into typeName, at most typeSize bytes with the terminating zero) and its
   byte offset in the payload. False for an unknown name or context. */
QVboolean QuarvelTestGetRayAttribute(QVcontext context, const char* name, char* typeName, size_t typeSize,
                                     QVint* offset);

/* Rendering */
/* Workers of the frames of contexts made later (0: as many as the pool has). */
void QuarvelTestSetThreadCount(int count);
/* Whether this process has loaded the renderer library. */
QVboolean QuarvelTestRuntimeLoaded(void);
/* While held, a load of the renderer library started in the background (by
   a context made with QV_CONTEXT_PREPARE_PROGRAMS) waits before it loads
   anything; release it before the process ends normally. */
void QuarvelTestHoldRuntimeLoad(QVboolean hold);
/* Makes native code for the linked program now (loading the renderer when
   needed). False with the reason in *log (valid until the next call on this
   thread) when it cannot; log may be null. */
QVboolean QuarvelTestCompileProgramNow(QVcontext context, _QVprogram* program, const char** log);

typedef struct QuarvelTestRuntimeCounters {
  QVint64 modulesCompiled;   /* native modules made */
  QVint64 codeCacheHits;     /* programs whose code an identical earlier link had made */
  QVint64 geometriesBuilt;
  QVint64 geometriesShared;
  QVint64 geometryBuildsCutShort; /* geometry builds a stop ended before they were done */
  QVint64 samples;           /* samples that reached the attachments */
  QVint64 refusedByBudget;   /* emissions refused */
  QVint64 refusedByDepth;
  QVint64 refusedByMemory;
  QVint64 refusedBadRay;
  QVint64 nonFiniteDropped;  /* non-finite values given to accumulate */
  QVint64 loopsCut;          /* invocations whose loops were cut */
  QVint64 setupsRun;
  QVint64 quickModulesCompiled; /* quick code made (QV_CONTEXT_QUICK_FIRST_CODE) */
  QVint64 quickCodeReplaced;    /* programs whose quick code a frame's start replaced by the full code */
  QVint64 framesWithQuickCode;  /* frames that ran the quick code of any program: a frame not counted
                                   ran the fully optimised code of every program it ran */
} QuarvelTestRuntimeCounters;
/* Totals of the context since it was made (all 0 while the renderer is not
   loaded). False for an unknown context. */
QVboolean QuarvelTestGetRuntimeCounters(QVcontext context, QuarvelTestRuntimeCounters* counters);

/* The process's checked units kept by source (QuarvelTestReset forgets them):
   compiles done for a caller, compiles answered by a unit made before, and
   units compiled ahead from the sources kept on disk. */
typedef struct QuarvelTestUnitCounters {
  unsigned long long compiled;
  unsigned long long found;
  unsigned long long prepared;
} QuarvelTestUnitCounters;
void QuarvelTestGetUnitCounters(QuarvelTestUnitCounters* counters);

/* What holds checked units and linked programs now, to tell what a document
   needs from what is kept besides. The process's kept units by source: the
   entries, the bytes of their keys (each the whole source), those whose unit
   something holds, and those compiled ahead that nobody has taken. The
   context: the distinct units its shaders and its programs' links hold (what
   its objects need), the distinct links of its programs and its programs.
   The renderer (all 0 while it is not loaded): programs with native code
   kept, compile jobs not finished (those that may answer with quick code;
   those of full code only), programs whose code is being made ahead. Frames
   in flight hold their snapshots' links. */
typedef struct QuarvelTestHolders {
  QVint64 unitEntries;
  QVint64 unitKeyBytes;
  QVint64 unitsAlive;
  QVint64 unitsPinned;
  QVint64 unitsOfObjects;
  QVint64 programLinks;
  QVint64 programs;
  QVint64 programsWithCode;
  QVint64 compilesUnfinished;
  QVint64 fullCompilesUnfinished;
  QVint64 programsPreparing;
  QVint64 framesInFlight;
} QuarvelTestHolders;
QVboolean QuarvelTestGetHolders(QVcontext context, QuarvelTestHolders* holders);

#ifdef __cplusplus
}
#endif

#endif /* QUARVEL_QUARVEL_TEST_H */
