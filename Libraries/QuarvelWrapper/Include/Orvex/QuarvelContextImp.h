/*
 * Adds to the factory interface the state behind it: the API context with its ownership flag, one
 * atomic live count per kind of object, and a saved binding with its own lock for textures and for
 * pixel-pack buffers. Setting up takes two steps, the constructor and then Init, whose answer
 * tells whether the context can be used. The counts feed GetLiveCount and the leak report.
 */
#pragma once
// The one implementation of IQuarvelContext.

#include <atomic>

#include <Orvex/Mutex.h>

#include <Orvex/IQuarvelContext.h>

namespace Orvex {

class QVPrimitive;

class QuarvelContextImp : public IQuarvelContext {
 public:
  // ownsApiContext false: handle is a caller's API context that this context
  // wraps and never destroys.
  QuarvelContextImp(bool ownsApiContext, QVcontext handle, IMgrConsole* console,
                    bool suppressShaderSource, bool reportLeaks);
  ~QuarvelContextImp() override;

  void Release() override;
  IMgrConsole* GetConsole() override { return m_console; }
  bool CheckError() override;
  bool IsHardwareAccelerated() override;
  bool QueryStateFlag() override;
  bool IsShaderSourceSuppressed() override { return m_suppressShaderSource; }
  bool SetViewport(const QVRect& rectangle) override;
  bool SetViewport(int x, int y, int width, int height) override;
  bool Clear(const Color3f& colour, float alpha, int mask) override;
  // The int is a RenderResult and not a bool: kStopped is 2, so a plain truth test would take a
  // stopped frame for a rendered one.
  int RenderFrame() override;
  bool RenderFrameRegion(const QVRect& rectangle, bool clear, const Color3f& colour) override;
  void Stop() override;

  IQVPrimitive* CreatePrimitive() override;
  bool DestroyPrimitive(IQVPrimitive* primitive) override;
  IQVPrimitive* GetNullPrimitive() override;
  _QVshader* CompileShaderHandle(int apiType, const char** strings, int count) override;
  bool DeleteShaderHandle(_QVshader* shader) override;
  IQVShader* CreateShader(IQVShader::Type type) override;
  bool DestroyShader(IQVShader* shader) override;
  IQVProgram* CreateProgram() override;
  bool DestroyProgram(IQVProgram* program) override;
  IQVTexImage2D* CreateTexImage2D() override;
  bool DestroyTexImage2D(IQVTexImage2D* texture) override;
  IQVFrameBuffer* CreateFrameBuffer() override;
  bool DestroyFrameBuffer(IQVFrameBuffer* frameBuffer) override;
  IQVBuffer* CreateBuffer() override;
  bool DestroyBuffer(IQVBuffer* buffer) override;

  void BindTexture(_QVtexture* texture) override;
  void RestoreTexture() override;
  void BindPixelPackBuffer(_QVbuffer* buffer) override;
  void RestorePixelPackBuffer() override;

  int GetMaxRayDepthLimit() override;
  int GetRayDepthLimit() override;
  bool SetRayDepthLimit(int n) override;
  const char* GetVersionString() override;
  const char* GetInfoString() override;
  void GetFrameStatistics(QVFrameStatistics* statistics) override;
  int GetHardwareAcceleratorCount() override;
  bool QueryHardwareAccelerated() override;
  bool CheckVersion(int* requiredMajor, int* requiredMinor) override;

  // Not on the interface, so code holding only an IQuarvelContext pointer cannot run it; whoever
  // constructs the object must call it.
  bool Init(bool shutdownFirst, const int64_t* attributes);
  void Shutdown();
  bool MakeCurrent();
  // Receives the API's asynchronous diagnostics.
  void OnError(int code, const char* text);
  // Works on raw API handles: the result is no IQVProgram, so it goes back through
  // DeleteProgramHandle and not DestroyProgram.
  _QVprogram* LinkProgramHandle(_QVshader* shader);
  _QVprogram* LinkProgramHandle(_QVshader* first, _QVshader* second);
  bool DeleteProgramHandle(_QVprogram* program);

  // The API version this SDK needs.
  static constexpr int kRequiredMajor = 1;
  static constexpr int kRequiredMinor = 3;
  // Whether a version text starting "major.minor" reaches the given version.
  static bool VersionReaches(const char* version, int major, int minor);

  QVcontext GetApiContext() const { return m_apiContext; }

  // Live counts, in the order of the leak report.
  enum CountKind { kPrimitives, kShaders, kPrograms, kBuffers, kFrameBuffers, kTexImages2D, kNumCounts };
  // The kind indexes the array unchecked: kNumCounts is 6, one past the last element, and must not
  // be passed. Another thread may change the count right after it is read.
  int GetLiveCount(CountKind kind) const { return m_counts[kind].load(); }

 private:
  _QVprogram* LinkProgramHandles(_QVshader* const* shaders, int count);
  void PrintLeakReport();
  void PrintApiError(unsigned code);

  bool m_ownsApiContext;
  QVcontext m_apiContext;
  IMgrConsole* m_console;
  bool m_reportLeaks;
  bool m_suppressShaderSource;
  // There is one slot, so a second BindTexture before RestoreTexture would have nowhere to keep
  // the first binding; this is why the pairs do not nest.
  _QVtexture* m_savedTexture = nullptr;
  _QVbuffer* m_savedPixelPackBuffer = nullptr;
  // Separate from the buffer lock, so that a texture section and a pixel-pack section need not
  // wait for each other.
  Mutex m_textureLock;
  Mutex m_bufferLock;
  // Objects are made and destroyed on the render thread and the UI thread,
  // and counted and read from either.
  std::atomic<int> m_counts[kNumCounts] = {};
  // Kept as the concrete type because InitNull is declared on QVPrimitive.
  QVPrimitive* m_nullPrimitive = nullptr;
};

}  // namespace Orvex
