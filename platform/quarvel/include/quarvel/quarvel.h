/*
 * Quarvel: the ray-tracing API as the SDK sees it.
 *
 * A C interface. Every call acts on the context made current on the calling
 * thread with QuarvelSetCurrentContext and on the objects bound to its
 * targets. Handles are ids: 0 (or a null pointer) is "none", ids are never
 * reused, so a dead handle is recognised as such.
 *
 * Errors: a failing call leaves a code pending for the calling thread; the
 * first code wins until qvGetError() returns and clears it. The error callback
 * given to QuarvelCreateContext is for asynchronous diagnostics only; it never
 * receives a code that qvGetError reports, nor QV_FRAME_STOPPED.
 */
#ifndef QUARVEL_QUARVEL_H
#define QUARVEL_QUARVEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ------------------------------------------------------- */
typedef uint32_t QVenum;
typedef uint32_t QVbitfield;
typedef unsigned char QVboolean;
typedef int32_t QVint;
typedef uint32_t QVuint;
typedef int32_t QVsizei;
typedef ptrdiff_t QVsizeiptr;
typedef ptrdiff_t QVintptr;
typedef int64_t QVint64;
typedef float QVfloat;
typedef double QVdouble;

typedef struct _QVcontext _QVcontext;
typedef _QVcontext* QVcontext;
typedef struct _QVshader _QVshader;
typedef struct _QVprogram _QVprogram;
typedef struct _QVbuffer _QVbuffer;
typedef struct _QVtexture _QVtexture;
typedef uint32_t QVprimitive;
typedef uint32_t QVframebuffer;

/* Asynchronous diagnostics: code, the context, the id of the object concerned
 * (0 for none), the message (may be null), the user pointer. */
typedef void (*QVerrorCallback)(QVenum code, QVcontext context, QVuint object, const char* message, void* user);

/* ---- Values ------------------------------------------------------------ */
#define QV_FALSE 0
#define QV_TRUE 1

/* Error codes */
#define QV_NO_ERROR 0
#define QV_INVALID_ENUM 0x0500
#define QV_INVALID_VALUE 0x0501
#define QV_INVALID_OPERATION 0x0502
#define QV_OUT_OF_MEMORY 0x0505
#define QV_FRAME_STOPPED 0x0580 /* 1408: the frame was ended by QuarvelStopContext */
/* Error callback only: an event while a frame ran (a loop cut, values dropped,
 * a program without native code, a frame out of memory, which also leaves
 * QV_OUT_OF_MEMORY pending, the renderer missing); the object is the
 * program's id, or 0. Reported once per program and kind. */
#define QV_RUNTIME_DIAGNOSTIC 0x0581

/* Context attribute keys (key/value pairs of QVint64, ended by a 0 key) */
#define QV_CONTEXT_PROGRESSIVE 2
#define QV_CONTEXT_SHARED_THREADS 6
#define QV_CONTEXT_CPU_ONLY 8
#define QV_CONTEXT_NO_DIFFERENTIALS 9
#define QV_CONTEXT_FLOAT_ATTACHMENTS 10
#define QV_CONTEXT_THREADS 11 /* the most workers its frames use; 0 = all */
/* 1: the context will render, so the renderer loads in the background when
 * the context is made, and each program it links has its native code made
 * on the worker pool at once; the first frame then finds it made. */
#define QV_CONTEXT_PREPARE_PROGRAMS 12
/* 1: the context renders pass after pass, so a program without native code
 * is first compiled quickly with less optimisation (a fraction of the time;
 * slower passes, results that may differ in the last bits), and its fully
 * optimised code, made on the worker pool afterwards, replaces it between
 * frames. Only the full code is kept in the code cache on disk. */
#define QV_CONTEXT_QUICK_FIRST_CODE 13

/* Queries */
#define QV_VIEWPORT 0x0BA2
#define QV_COLOR_CLEAR_VALUE 0x0C22
#define QV_MAX_TEXTURE_SIZE 0x0D33
#define QV_VERSION 0x1F02
#define QV_HARDWARE_ACCELERATED 0x8000
#define QV_MAX_VERTEX_ATTRIBS 0x8869
#define QV_MAX_COLOR_ATTACHMENTS 0x8CDF
#define QV_MAX_RAY_DEPTH 0x10302
#define QV_STAT_FRAME_SECONDS 0x10305
#define QV_STAT_TRACE_SECONDS 0x10306
#define QV_STAT_SHADE_SECONDS 0x10307
#define QV_STAT_RAYS_TRACED 0x10308
#define QV_STAT_FRAMES_RENDERED 0x10309
#define QV_STAT_PRIMARY_RAYS 0x1030A
#define QV_STAT_SECONDARY_RAYS 0x1030B
#define QV_STAT_RAYS_PER_SECOND 0x1030C
#define QV_INFO 0x1030E
#define QV_MAX_FILTER_SIZE 0x10315
/* The calling thread's pending error, left pending (0 for none): a call that
 * must tell its own failure from one an earlier call left. */
#define QV_PENDING_ERROR 0x10316
/* Bytes of the store of the buffer bound to QV_ARRAY_BUFFER (0 for none). */
#define QV_ARRAY_BUFFER_SIZE 0x10317
/* Stores made so far for the buffer bound to QV_ARRAY_BUFFER (0 for none):
 * each qvBufferData that succeeded counts one, so a caller tells a new
 * store of the same size from the old store left by a failure. */
#define QV_ARRAY_BUFFER_STORES 0x10318
#define QV_DIFFERENTIALS_DISABLED 0x10400

/* Binding queries */
#define QV_PRIMITIVE_BINDING 0x10001
#define QV_TEXTURE_BINDING_2D 0x8069
#define QV_ARRAY_BUFFER_BINDING 0x8894
#define QV_ELEMENT_ARRAY_BUFFER_BINDING 0x8895
#define QV_PIXEL_PACK_BUFFER_BINDING 0x88ED
#define QV_FRAMEBUFFER_BINDING 0x8CA6
#define QV_CURRENT_PROGRAM 0x8B8D

/* Frame parameters */
#define QV_RAY_DEPTH 0x10303
#define QV_FILTER_RADIUS 0x10310
#define QV_FILTER_SIZE 0x10311
#define QV_FILTER_TABLE 0x10312

/* Targets */
#define QV_PRIMITIVE 0x10000
#define QV_TEXTURE_2D 0x0DE1
#define QV_ARRAY_BUFFER 0x8892
#define QV_ELEMENT_ARRAY_BUFFER 0x8893
#define QV_PIXEL_PACK_BUFFER 0x88EB
#define QV_FRAMEBUFFER 0x8D40

/* Primitive parameters and values */
#define QV_PRIMITIVE_VISIBLE 0x10100
#define QV_PRIMITIVE_ANIMATION_HINT 0x10101
#define QV_PRIMITIVE_OCCLUDER 0x10102
#define QV_ANIMATION_STATIC 0x10106
#define QV_ANIMATION_MOVING 0x10107
#define QV_ANIMATION_DEFORMING 0x10108
#define QV_PRIMITIVE_TRANSFORM 0x10110 /* 12 floats: a 4 x 3 matrix, rows one after the other */
#define QV_PRIMITIVE_NAME 0x10111
#define QV_CW 0x0900
#define QV_CCW 0x0901
#define QV_TRIANGLES 0x0004

/* Shaders and programs */
#define QV_VERTEX_SHADER 0x8B31
#define QV_RAY_SHADER 0x10200
#define QV_FRAME_SHADER 0x10201
#define QV_PREFIX_RAY_SHADER 0x10203
#define QV_SHADER_TYPE 0x8B4F
#define QV_DELETE_STATUS 0x8B80
#define QV_COMPILE_STATUS 0x8B81
#define QV_LINK_STATUS 0x8B82
#define QV_INFO_LOG_LENGTH 0x8B84
#define QV_ATTACHED_SHADERS 0x8B85
#define QV_ACTIVE_UNIFORMS 0x8B86
#define QV_SHADER_SOURCE_LENGTH 0x8B88
#define QV_ACTIVE_ATTRIBUTES 0x8B89
#define QV_ACTIVE_UNIFORM_BLOCKS 0x8A36
#define QV_SHADER_NAME 0x10115
#define QV_PROGRAM_NAME 0x10116
#define QV_SHADER_LOG 0x10117
#define QV_PROGRAM_LOG 0x10118
#define QV_SHADER_SOURCE 0x10119

/* Buffers */
#define QV_STREAM_DRAW 0x88E0
#define QV_STREAM_READ 0x88E1
#define QV_STREAM_COPY 0x88E2
#define QV_STATIC_DRAW 0x88E4
#define QV_STATIC_READ 0x88E5
#define QV_STATIC_COPY 0x88E6
#define QV_DYNAMIC_DRAW 0x88E8
#define QV_DYNAMIC_READ 0x88E9
#define QV_DYNAMIC_COPY 0x88EA
#define QV_READ_ONLY 0x88B8
#define QV_WRITE_ONLY 0x88B9
#define QV_READ_WRITE 0x88BA

/* Pixel formats and data types */
#define QV_RGB 0x1907
#define QV_RGBA 0x1908
#define QV_LUMINANCE 0x1909
#define QV_UNSIGNED_BYTE 0x1401
#define QV_SHORT 0x1402
#define QV_UNSIGNED_SHORT 0x1403
#define QV_INT 0x1404
#define QV_UNSIGNED_INT 0x1405
#define QV_FLOAT 0x1406

/* Texture parameters and values */
#define QV_TEXTURE_MAG_FILTER 0x2800
#define QV_TEXTURE_MIN_FILTER 0x2801
#define QV_TEXTURE_WRAP_S 0x2802
#define QV_TEXTURE_WRAP_T 0x2803
#define QV_NEAREST 0x2600
#define QV_LINEAR 0x2601
#define QV_NEAREST_MIPMAP_NEAREST 0x2700
#define QV_LINEAR_MIPMAP_NEAREST 0x2701
#define QV_NEAREST_MIPMAP_LINEAR 0x2702
#define QV_LINEAR_MIPMAP_LINEAR 0x2703
#define QV_REPEAT 0x2901
#define QV_CLAMP_TO_EDGE 0x812F
#define QV_MIRRORED_REPEAT 0x8370
#define QV_CLIENT_STORAGE 0x10330 /* pixel store: 1 = the texture keeps the caller's memory */

/* Frame buffers */
#define QV_COLOR_ATTACHMENT0 0x8CE0 /* attachment i is QV_COLOR_ATTACHMENT0 + i, i below 17 */
#define QV_ATTACHMENT_FILTER 0x10320
#define QV_ATTACHMENT_BLEND_MODE 0x10321
#define QV_BLEND_ADD 0x10322 /* sums; the sample weights add up in alpha */
#define QV_BLEND_MULTIPLY 0x10323
#define QV_BLEND_REPLACE QV_BLEND_ADD /* older names */
#define QV_BLEND_ACCUMULATE QV_BLEND_MULTIPLY
#define QV_BLEND_MINIMUM 0x10324
#define QV_BLEND_MAXIMUM 0x10325
#define QV_COLOR_BUFFER_BIT 0x4000 /* every colour attachment */
#define QV_COLOR_ATTACHMENT_BIT(i) (0x8000u << (i)) /* colour attachment i alone */

/* ---- Contexts ------------------------------------------------------------ */
QVcontext QuarvelCreateContext(const QVint64* attributes, QVerrorCallback callback, void* user);
void QuarvelDestroyContext(QVcontext context);
/* Makes the context current on the calling thread (null: none). A context may be
 * current on several threads at once. QV_FALSE for an unknown or destroyed context. */
QVboolean QuarvelSetCurrentContext(QVcontext context);
/* Thread-safe: ends the frame in progress, whose qvRenderFrame then leaves
 * QV_FRAME_STOPPED pending. A stop while no frame runs is forgotten. */
void QuarvelStopContext(QVcontext context);
int QuarvelGetHardwareAcceleratorCount(void);

/* ---- Errors and queries ------------------------------------------------- */
QVenum qvGetError(void);
void qvGetBooleanv(QVenum pname, QVboolean* params);
void qvGetIntegerv(QVenum pname, QVint* params);
void qvGetLongv(QVenum pname, QVint64* params);
void qvGetFloatv(QVenum pname, QVfloat* params);
void qvGetDoublev(QVenum pname, QVdouble* params);
const char* qvGetString(QVenum pname);

/* ---- Frame --------------------------------------------------------------- */
void qvFrameParameter1i(QVenum pname, QVint value);
void qvFrameParameter1f(QVenum pname, QVfloat value);
void qvFrameParameterfv(QVenum pname, const QVfloat* values);
void qvGetFrameParameteriv(QVenum pname, QVint* params);
void qvGetFrameParameterfv(QVenum pname, QVfloat* params);
void qvViewport(QVint x, QVint y, QVsizei width, QVsizei height);
void qvClearColor(QVfloat red, QVfloat green, QVfloat blue, QVfloat alpha);
void qvClear(QVbitfield mask);
void qvRenderFrame(void);

/* ---- Primitives ---------------------------------------------------------- */
void qvGenPrimitives(QVsizei n, QVprimitive* primitives);
void qvDeletePrimitives(QVsizei n, const QVprimitive* primitives);
void qvBindPrimitive(QVenum target, QVprimitive primitive);
void qvGetPrimitive(QVenum pname, QVprimitive* primitive);
void qvPrimitiveParameter1i(QVenum target, QVenum pname, QVint value);
void qvPrimitiveParameterString(QVenum target, QVenum pname, const char* value);
void qvPrimitiveParameterMatrixf(QVenum target, QVenum pname, const QVfloat* matrix);
void qvFrontFace(QVenum mode);
void qvUseProgram(_QVprogram* program);

/* Uniforms of the bound primitive, by location of its program. */
void qvUniform1f(QVint location, QVfloat value);
void qvUniform1fv(QVint location, QVsizei count, const QVfloat* values);
void qvUniform2fv(QVint location, QVsizei count, const QVfloat* values);
void qvUniform3fv(QVint location, QVsizei count, const QVfloat* values);
void qvUniform4fv(QVint location, QVsizei count, const QVfloat* values);
void qvUniformMatrix3fv(QVint location, QVsizei count, QVboolean transpose, const QVfloat* values);
void qvUniformMatrix4fv(QVint location, QVsizei count, QVboolean transpose, const QVfloat* values);
void qvUniform1i(QVint location, QVint value);
void qvUniform1iv(QVint location, QVsizei count, const QVint* values);
void qvUniform2iv(QVint location, QVsizei count, const QVint* values);
void qvUniform3iv(QVint location, QVsizei count, const QVint* values);
void qvUniform4iv(QVint location, QVsizei count, const QVint* values);
void qvUniformt(QVint location, _QVtexture* texture);
void qvUniformtv(QVint location, QVsizei count, _QVtexture* const* textures);
void qvUniformp(QVint location, QVprimitive primitive);
void qvUniformpv(QVint location, QVsizei count, const QVprimitive* primitives);
void qvUniformBlockBuffer(QVint blockIndex, _QVbuffer* buffer);

/* Vertex data of the bound primitive. */
void qvVertexAttribBuffer(QVint location, QVint size, QVenum type, QVboolean normalized, QVsizei stride, QVintptr offset);
void qvVertexAttribIndicesBuffer(QVint location, QVenum type, QVsizei stride, QVintptr offset);
void qvVertexAttrib3f(QVint location, QVfloat x, QVfloat y, QVfloat z);
void qvDrawVertexAttribIndices(QVenum mode, QVsizei count);

/* ---- Shaders and programs ----------------------------------------------- */
_QVshader* qvCreateShader(QVenum type);
void qvShaderSource(_QVshader* shader, QVsizei count, const char* const* strings, const QVint* lengths);
void qvCompileShader(_QVshader* shader);
void qvGetShaderiv(_QVshader* shader, QVenum pname, QVint* params);
const char* qvGetShaderString(_QVshader* shader, QVenum pname);
void qvShaderString(_QVshader* shader, QVenum pname, const char* value);
void qvDeleteShader(_QVshader* shader);

_QVprogram* qvCreateProgram(void);
void qvAttachShader(_QVprogram* program, _QVshader* shader);
void qvDetachShader(_QVprogram* program, _QVshader* shader);
void qvLinkProgram(_QVprogram* program);
void qvGetProgramiv(_QVprogram* program, QVenum pname, QVint* params);
const char* qvGetProgramString(_QVprogram* program, QVenum pname);
void qvProgramString(_QVprogram* program, QVenum pname, const char* value);
void qvDeleteProgram(_QVprogram* program);
QVint qvGetUniformLocation(_QVprogram* program, const char* name);
QVint qvGetUniformBlockIndex(_QVprogram* program, const char* name);
QVint qvGetAttribLocation(_QVprogram* program, const char* name);

/* ---- Buffers ------------------------------------------------------------- */
void qvGenBuffers(QVsizei n, _QVbuffer** buffers);
void qvDeleteBuffers(QVsizei n, _QVbuffer* const* buffers);
void qvBindBuffer(QVenum target, _QVbuffer* buffer);
_QVbuffer* qvGetBuffer(QVenum pname);
void qvBufferData(QVenum target, QVsizeiptr size, const void* data, QVenum usage);
void* qvMapBuffer(QVenum target, QVenum access);
QVboolean qvUnmapBuffer(QVenum target);

/* ---- Textures ------------------------------------------------------------ */
void qvGenTextures(QVsizei n, _QVtexture** textures);
void qvDeleteTextures(QVsizei n, _QVtexture* const* textures);
void qvBindTexture(QVenum target, _QVtexture* texture);
_QVtexture* qvGetTexture(QVenum pname);
void qvTexImage2D(QVenum target, QVint level, QVint internalFormat, QVsizei width, QVsizei height, QVint border,
                  QVenum format, QVenum type, const void* pixels);
void qvPixelStorei(QVenum pname, QVint value);
void qvTexParameteri(QVenum target, QVenum pname, QVint value);
void qvGenerateMipmap(QVenum target);

/* ---- Frame buffers ------------------------------------------------------- */
void qvGenFramebuffers(QVsizei n, QVframebuffer* framebuffers);
void qvDeleteFramebuffers(QVsizei n, const QVframebuffer* framebuffers);
void qvBindFramebuffer(QVenum target, QVframebuffer framebuffer);
QVframebuffer qvGetFramebuffer(QVenum pname);
void qvFramebufferTexture2D(QVenum target, QVenum attachment, QVenum textureTarget, _QVtexture* texture, QVint level);
void qvFramebufferAttachmentParameter1i(QVenum target, QVenum attachment, QVenum pname, QVint value);

#ifdef __cplusplus
}
#endif

#endif /* QUARVEL_QUARVEL_H */
