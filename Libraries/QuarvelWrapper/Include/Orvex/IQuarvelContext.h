#pragma once
// One ray-tracing context: owns (or wraps) one API context and is the only
// factory of the wrapper objects (primitives, shaders, programs, textures,
// frame buffers, buffers). It counts the live objects of each kind, forwards
// API errors to its console, renders and stops frames, and saves and restores
// texture and pixel-pack bindings under two locks.

#include <cstdint>

#include <quarvel/quarvel.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>

namespace Orvex {

struct Color3f;
class IQVPrimitive;
class IQVProgram;
class IQVTexImage2D;
class IQVFrameBuffer;
class IQVBuffer;

// A rectangle given by two corners: x0, y0 inclusive, x1, y1 exclusive.
struct QVRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

// Per-frame statistics, in the order the API reports them.
struct QVFrameStatistics {
  double value1 = 0.0;  // query 0x10305
  double value2 = 0.0;  // query 0x10306
  double value3 = 0.0;  // query 0x10307
  int64_t value4 = 0;   // query 0x10308
  int32_t value5 = 0;   // query 0x10309
  int64_t value6 = 0;   // query 0x1030A
  int64_t value7 = 0;   // query 0x1030B
  float value8 = 0.0f;  // query 0x1030C
};

class IQuarvelContext {
 public:
  // Answers of RenderFrame.
  enum RenderResult { kRenderFailed = 0, kRendered = 1, kStopped = 2 };

  virtual ~IQuarvelContext() {}
  virtual void Release() = 0;
  virtual IMgrConsole* GetConsole() = 0;
  // Reads and clears the API's pending error: false for none; a stopped
  // frame counts as an error but prints nothing.
  virtual bool CheckError() = 0;
  virtual bool IsHardwareAccelerated() = 0;
  // True when the API supplies ray differentials.
  virtual bool QueryStateFlag() = 0;
  virtual bool IsShaderSourceSuppressed() = 0;
  virtual bool SetViewport(const QVRect& rectangle) = 0;
  virtual bool SetViewport(int x, int y, int width, int height) = 0;
  virtual bool Clear(const Color3f& colour, float alpha, int mask) = 0;
  // kRendered, kStopped, or kRenderFailed after printing the API's error.
  virtual int RenderFrame() = 0;
  virtual bool RenderFrameRegion(const QVRect& rectangle, bool clear, const Color3f& colour) = 0;
  // Ends the frame in progress (thread-safe); its RenderFrame gives kStopped.
  virtual void Stop() = 0;

  virtual IQVPrimitive* CreatePrimitive() = 0;
  virtual bool DestroyPrimitive(IQVPrimitive* primitive) = 0;
  virtual IQVPrimitive* GetNullPrimitive() = 0;
  virtual _QVshader* CompileShaderHandle(int apiType, const char** strings, int count) = 0;
  virtual bool DeleteShaderHandle(_QVshader* shader) = 0;
  virtual IQVShader* CreateShader(IQVShader::Type type) = 0;
  virtual bool DestroyShader(IQVShader* shader) = 0;
  virtual IQVProgram* CreateProgram() = 0;
  virtual bool DestroyProgram(IQVProgram* program) = 0;
  virtual IQVTexImage2D* CreateTexImage2D() = 0;
  virtual bool DestroyTexImage2D(IQVTexImage2D* texture) = 0;
  // The frame buffer is not initialised: the caller calls its Init.
  virtual IQVFrameBuffer* CreateFrameBuffer() = 0;
  virtual bool DestroyFrameBuffer(IQVFrameBuffer* frameBuffer) = 0;
  // The buffer has no store yet: the caller calls its Init.
  virtual IQVBuffer* CreateBuffer() = 0;
  virtual bool DestroyBuffer(IQVBuffer* buffer) = 0;

  // BindTexture ... RestoreTexture is one critical section on one thread;
  // the pairs do not nest. The same holds for the pixel-pack pair.
  virtual void BindTexture(_QVtexture* texture) = 0;
  virtual void RestoreTexture() = 0;
  virtual void BindPixelPackBuffer(_QVbuffer* buffer) = 0;
  virtual void RestorePixelPackBuffer() = 0;

  virtual int GetMaxRayDepthLimit() = 0;
  virtual int GetRayDepthLimit() = 0;
  // False, with the limit unchanged, when n is above the maximum.
  virtual bool SetRayDepthLimit(int n) = 0;
  virtual const char* GetVersionString() = 0;
  virtual const char* GetInfoString() = 0;
  virtual void GetFrameStatistics(QVFrameStatistics* statistics) = 0;
  virtual int GetHardwareAcceleratorCount() = 0;
  virtual bool QueryHardwareAccelerated() = 0;
  // Stores the version this SDK needs (1.3) in the outputs and answers
  // whether the API's version string reaches it.
  virtual bool CheckVersion(int* requiredMajor, int* requiredMinor) = 0;
};

}  // namespace Orvex
