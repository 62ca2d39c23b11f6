/*
 * Implements the context: it creates or adopts an API context, makes and destroys the wrapper
 * objects, renders frames and reports errors. The create methods raise a count per kind and the
 * destroy methods lower it, so Shutdown can report what is left over. Texture and pixel pack
 * bindings are lent out in pairs of bind and restore calls, each pair holding a lock. Init comes
 * before use; Shutdown takes things down in the reverse order, the API context last.
 */
#include <Orvex/QuarvelContextImp.h>

#include <cstdio>

#include <Orvex/Color.h>
#include <Orvex/IConsole.h>
#include <Orvex/QVBuffer.h>
#include <Orvex/QVFrameBuffer.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/QVProgram.h>
#include <Orvex/QVShader.h>
#include <Orvex/QVTexImage2D.h>


namespace Orvex {

namespace {

// The API's asynchronous diagnostics arrive here with the context as user
// pointer.
void ForwardApiError(QVenum code, QVcontext, QVuint, const char* text, void* user) {
  // The pointer is the one Init hands to QuarvelCreateContext, so only an API context created
  // there reports through this function.
  if (user != nullptr) static_cast<QuarvelContextImp*>(user)->OnError(static_cast<int>(code), text);
}

// Deletes object when it is an Impl made by a context and keeps the count.
template <class Impl, class Interface>
bool DestroyCounted(Interface* object, std::atomic<int>& count) {
  // Gives null for a null object as well as for another implementation of the interface; both are
  // refused and leave the count alone.
  Impl* implementation = dynamic_cast<Impl*>(object);
  if (implementation == nullptr) return false;
  delete implementation;
  --count;
  return true;
}

}  // namespace

// The handle counts only when the API context is not owned. An owning context ignores it and stays
// without one until Init.
QuarvelContextImp::QuarvelContextImp(bool ownsApiContext, QVcontext handle, IMgrConsole* console,
                                     bool suppressShaderSource, bool reportLeaks)
    : m_ownsApiContext(ownsApiContext),
      m_apiContext(ownsApiContext ? nullptr : handle),
      m_console(console),
      m_reportLeaks(reportLeaks),
      m_suppressShaderSource(suppressShaderSource) {}

QuarvelContextImp::~QuarvelContextImp() {
  Shutdown();
  // A context whose API context was never made still has its null primitive.
  delete m_nullPrimitive;
}

// The object must come from new, and the caller must not touch it afterwards.
void QuarvelContextImp::Release() { delete this; }

bool QuarvelContextImp::Init(bool shutdownFirst, const int64_t* attributes) {
  if (shutdownFirst) Shutdown();
  delete m_nullPrimitive;
  m_nullPrimitive = new QVPrimitive();
  // Made directly instead of through CreatePrimitive, so it is not counted and never shows up in
  // the leak report.
  m_nullPrimitive->InitNull(this);
  // An adopted API context needs no creation, and it gets no error callback here.
  if (!m_ownsApiContext) return true;
  m_apiContext = QuarvelCreateContext(attributes, &ForwardApiError, this);
  return m_apiContext != nullptr;
}

void QuarvelContextImp::Shutdown() {
  // Makes a second call harmless, such as the destructor's after an explicit Shutdown.
  if (m_apiContext == nullptr) return;
  delete m_nullPrimitive;
  m_nullPrimitive = nullptr;
  if (m_reportLeaks) PrintLeakReport();
  // An adopted API context is only let go of; destroying it is left to its owner.
  if (m_ownsApiContext) QuarvelDestroyContext(m_apiContext);
  m_apiContext = nullptr;
}

void QuarvelContextImp::PrintLeakReport() {
  if (m_console == nullptr) return;
  bool any = false;
  for (const std::atomic<int>& count : m_counts) any = any || count.load() != 0;
  if (!any) return;
  // Indexed by the kind constants, so the lines must stay in the same order as those.
  static const char* const kLines[kNumCounts] = {
      "  IQVPrimitive count: %d\n", "  IQVShader count: %d\n",      "  IQVProgram count: %d\n",
      "  IQVBuffer count: %d\n",    "  IQVFrameBuffer count: %d\n", "  IQVTexImage2D count: %d\n",
  };
  m_console->Warning("IQuarvelContext detected possible memory leak or double destruction attempt:\n");
  for (int kind = 0; kind < kNumCounts; ++kind) {
    // Three shaders created and two destroyed leave 1, which is printed. The test is for nonzero,
    // so a count below zero is reported as well.
    if (const int count = m_counts[kind].load(); count != 0) m_console->Warning(kLines[kind], count);
  }
}

bool QuarvelContextImp::MakeCurrent() {
  if (m_apiContext == nullptr) return false;
  if (QuarvelSetCurrentContext(m_apiContext)) return true;
  SetRayDepthLimit(GetMaxRayDepthLimit());
  return false;
}

void QuarvelContextImp::OnError(int code, const char* text) {
  // A stopped frame is an expected outcome, not a fault, so it is kept out of the log here as in
  // CheckError and RenderFrame.
  if (code == QV_FRAME_STOPPED || m_console == nullptr) return;
  if (text != nullptr)
    m_console->Error("Quarvel Error %d: %s\n", code, text);
  else
    m_console->Error("Quarvel Error %d\n", code);
}

void QuarvelContextImp::PrintApiError(unsigned code) {
  // Printed in hexadecimal, while OnError prints decimal: code 26 appears here as 0x1a and there
  // as 26.
  if (m_console != nullptr) m_console->Error("Quarvel error %#x occurred.\n", code);
}

// True means that an error was pending, including a stopped frame, which is only left unprinted.
// Reading the error also takes it, so a second call does not see it again.
bool QuarvelContextImp::CheckError() {
  QVenum code = qvGetError();
  if (code == 0) return false;
  if (code != QV_FRAME_STOPPED) PrintApiError(code);
  return true;
}

bool QuarvelContextImp::IsHardwareAccelerated() {
  QVboolean value = 0;
  qvGetBooleanv(QV_HARDWARE_ACCELERATED, &value);
  return value != 0;
}

bool QuarvelContextImp::QueryHardwareAccelerated() { return IsHardwareAccelerated(); }

bool QuarvelContextImp::QueryStateFlag() {
  QVboolean value = 0;
  qvGetBooleanv(QV_DIFFERENTIALS_DISABLED, &value);
  // The API flag says disabled, so the answer is inverted: true means that differentials are on.
  return value == 0;
}

bool QuarvelContextImp::SetViewport(const QVRect& rectangle) {
  // The far corner is exclusive: x0 = 10 and x1 = 110 give a width of 100.
  return SetViewport(rectangle.x0, rectangle.y0, rectangle.x1 - rectangle.x0, rectangle.y1 - rectangle.y0);
}

bool QuarvelContextImp::SetViewport(int x, int y, int width, int height) {
  qvViewport(x, y, width, height);
  return true;
}

bool QuarvelContextImp::Clear(const Color3f& colour, float alpha, int mask) {
  qvClearColor(colour.r, colour.g, colour.b, alpha);
  qvClear(static_cast<QVbitfield>(mask));
  return true;
}

// Tells a stopped frame apart from a failed one, which the plain bool of RenderFrameRegion cannot
// do.
int QuarvelContextImp::RenderFrame() {
  qvRenderFrame();
  QVenum code = qvGetError();
  if (code == 0) return kRendered;
  if (code == QV_FRAME_STOPPED) return kStopped;
  PrintApiError(code);
  return kRenderFailed;
}

// The viewport stays at the region afterwards. A stopped frame gives false, just like an error,
// because CheckError answers true for both.
bool QuarvelContextImp::RenderFrameRegion(const QVRect& rectangle, bool clear, const Color3f& colour) {
  if (!SetViewport(rectangle)) return false;
  if (clear && !Clear(colour, 1.0f, QV_COLOR_BUFFER_BIT)) return false;
  qvRenderFrame();
  return !CheckError();
}

// Names the API context by its handle, so it does not depend on which context is current on the
// calling thread.
void QuarvelContextImp::Stop() { QuarvelStopContext(m_apiContext); }

IQVPrimitive* QuarvelContextImp::CreatePrimitive() {
  QVPrimitive* primitive = new QVPrimitive();
  primitive->Init(this);
  ++m_counts[kPrimitives];
  return primitive;
}

bool QuarvelContextImp::DestroyPrimitive(IQVPrimitive* primitive) {
  // The null primitive belongs to the context and goes at its shutdown.
  if (primitive != nullptr && primitive == m_nullPrimitive) return false;
  // Null gets past the test above and is refused in DestroyCounted.
  return DestroyCounted<QVPrimitive>(primitive, m_counts[kPrimitives]);
}

// Null before Init and again after a Shutdown that had an API context. The context keeps
// ownership, so callers must not delete it.
IQVPrimitive* QuarvelContextImp::GetNullPrimitive() { return m_nullPrimitive; }

// Works on bare API handles without a wrapper or a count. The caller owns the result and gives it
// back through DeleteShaderHandle; null means that creation or compilation failed.
_QVshader* QuarvelContextImp::CompileShaderHandle(int apiType, const char** strings, int count) {
  _QVshader* shader = qvCreateShader(static_cast<QVenum>(apiType));
  if (shader == nullptr) return nullptr;
  qvShaderSource(shader, count, strings, nullptr);
  qvCompileShader(shader);
  QVint status = 0;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  if (status != 0) return shader;
  if (m_console != nullptr) {
    const char* log = qvGetShaderString(shader, QV_SHADER_LOG);
    m_console->Error("QV: shader compilation failed...\n");
    m_console->Error("QV: error log: %s\n", log != nullptr ? log : "");
    const char* source = qvGetShaderString(shader, QV_SHADER_SOURCE);
    if (source != nullptr)
      m_console->Verbose("shader source:\n%s \n", source);
    else
      m_console->Warning("QV: qvGetShaderString(QV_SHADER_SOURCE) failure. Returned empty string\n");
  }
  // Deleted only after the log and source have been read from it.
  qvDeleteShader(shader);
  return nullptr;
}

bool QuarvelContextImp::DeleteShaderHandle(_QVshader* shader) {
  if (shader != nullptr) qvDeleteShader(shader);
  return true;
}

// Null means failure, and the half-made program is then deleted here. The shaders remain the
// caller's in either case.
_QVprogram* QuarvelContextImp::LinkProgramHandles(_QVshader* const* shaders, int count) {
  _QVprogram* program = qvCreateProgram();
  if (program == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) qvAttachShader(program, shaders[i]);
  qvLinkProgram(program);
  QVint status = 0;
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  if (status != 0) return program;
  if (m_console != nullptr) {
    const char* log = qvGetProgramString(program, QV_PROGRAM_LOG);
    m_console->Error("QV: shader linking failed:\n");
    m_console->Error("QV: %s\n", log != nullptr ? log : "");
  }
  qvDeleteProgram(program);
  return nullptr;
}

_QVprogram* QuarvelContextImp::LinkProgramHandle(_QVshader* shader) { return LinkProgramHandles(&shader, 1); }

_QVprogram* QuarvelContextImp::LinkProgramHandle(_QVshader* first, _QVshader* second) {
  _QVshader* const shaders[2] = {first, second};
  return LinkProgramHandles(shaders, 2);
}

bool QuarvelContextImp::DeleteProgramHandle(_QVprogram* program) {
  qvDeleteProgram(program);
  return true;
}

IQVShader* QuarvelContextImp::CreateShader(IQVShader::Type type) {
  // The API context lets the shader run started compiles on pool threads; with a null one,
  // StartString compiles on the calling thread.
  QVShader* shader = new QVShader(m_console, m_suppressShaderSource, m_apiContext);
  if (!shader->Init(type)) {
    // Deleted directly because it has not been counted yet; going through DestroyShader would push
    // the count one too low.
    delete shader;
    return nullptr;
  }
  ++m_counts[kShaders];
  return shader;
}

bool QuarvelContextImp::DestroyShader(IQVShader* shader) {
  // The deletion first waits for a compile still under way, then tells the programs the shader is
  // attached to, so they drop it.
  return DestroyCounted<QVShader>(shader, m_counts[kShaders]);
}

IQVProgram* QuarvelContextImp::CreateProgram() {
  QVProgram* program = new QVProgram(m_console);
  // The constructor cannot return a failure, so a missing API program is noticed here.
  if (program->GetQVProgram() == nullptr) {
    delete program;
    return nullptr;
  }
  ++m_counts[kPrograms];
  return program;
}

bool QuarvelContextImp::DestroyProgram(IQVProgram* program) {
  return DestroyCounted<QVProgram>(program, m_counts[kPrograms]);
}

IQVTexImage2D* QuarvelContextImp::CreateTexImage2D() {
  QVTexImage2D* texture = new QVTexImage2D(this);
  if (!texture->Init()) {
    delete texture;
    return nullptr;
  }
  ++m_counts[kTexImages2D];
  return texture;
}

bool QuarvelContextImp::DestroyTexImage2D(IQVTexImage2D* texture) {
  return DestroyCounted<QVTexImage2D>(texture, m_counts[kTexImages2D]);
}

IQVFrameBuffer* QuarvelContextImp::CreateFrameBuffer() {
  ++m_counts[kFrameBuffers];
  return new QVFrameBuffer(this);
}

bool QuarvelContextImp::DestroyFrameBuffer(IQVFrameBuffer* frameBuffer) {
  return DestroyCounted<QVFrameBuffer>(frameBuffer, m_counts[kFrameBuffers]);
}

IQVBuffer* QuarvelContextImp::CreateBuffer() {
  ++m_counts[kBuffers];
  return new QVBuffer(this);
}

bool QuarvelContextImp::DestroyBuffer(IQVBuffer* buffer) {
  return DestroyCounted<QVBuffer>(buffer, m_counts[kBuffers]);
}

// Takes the lock and keeps it until RestoreTexture, so each call needs exactly one restore. There
// is a single slot for the saved texture, so pairs must not nest.
void QuarvelContextImp::BindTexture(_QVtexture* texture) {
  m_textureLock.Acquire();
  m_savedTexture = qvGetTexture(QV_TEXTURE_BINDING_2D);
  qvBindTexture(QV_TEXTURE_2D, texture);
}

void QuarvelContextImp::RestoreTexture() {
  qvBindTexture(QV_TEXTURE_2D, m_savedTexture);
  // Released last: once the lock is free, another BindTexture may overwrite the saved texture.
  m_textureLock.Release();
}

// Follows the same pairing as BindTexture, but with its own lock and slot, so a texture pair and a
// buffer pair may overlap.
void QuarvelContextImp::BindPixelPackBuffer(_QVbuffer* buffer) {
  m_bufferLock.Acquire();
  m_savedPixelPackBuffer = qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING);
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, buffer);
}

void QuarvelContextImp::RestorePixelPackBuffer() {
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, m_savedPixelPackBuffer);
  m_bufferLock.Release();
}

int QuarvelContextImp::GetMaxRayDepthLimit() {
  QVint value = 0;
  qvGetIntegerv(QV_MAX_RAY_DEPTH, &value);
  return value;
}

int QuarvelContextImp::GetRayDepthLimit() {
  QVint value = 0;
  qvGetFrameParameteriv(QV_RAY_DEPTH, &value);
  return value;
}

bool QuarvelContextImp::SetRayDepthLimit(int n) {
  // The maximum itself is allowed: with a maximum of 31, 31 is set and 32 is refused, leaving the
  // old limit in place. There is no lower bound here.
  if (GetMaxRayDepthLimit() < n) return false;
  qvFrameParameter1i(QV_RAY_DEPTH, n);
  return true;
}

const char* QuarvelContextImp::GetVersionString() { return qvGetString(QV_VERSION); }

const char* QuarvelContextImp::GetInfoString() { return qvGetString(QV_INFO); }

// The fields have plain numbered names, so this order is what gives them meaning. The pointer must
// not be null, and each query must match its field's type: value5 is an int between the longs.
void QuarvelContextImp::GetFrameStatistics(QVFrameStatistics* statistics) {
  qvGetDoublev(QV_STAT_FRAME_SECONDS, &statistics->value1);
  qvGetDoublev(QV_STAT_TRACE_SECONDS, &statistics->value2);
  qvGetDoublev(QV_STAT_SHADE_SECONDS, &statistics->value3);
  qvGetLongv(QV_STAT_RAYS_TRACED, &statistics->value4);
  qvGetIntegerv(QV_STAT_FRAMES_RENDERED, &statistics->value5);
  qvGetLongv(QV_STAT_PRIMARY_RAYS, &statistics->value6);
  qvGetLongv(QV_STAT_SECONDARY_RAYS, &statistics->value7);
  qvGetFloatv(QV_STAT_RAYS_PER_SECOND, &statistics->value8);
}

int QuarvelContextImp::GetHardwareAcceleratorCount() { return QuarvelGetHardwareAcceleratorCount(); }

bool QuarvelContextImp::VersionReaches(const char* version, int major, int minor) {
  if (version == nullptr) return false;
  int foundMajor = 0;
  int foundMinor = 0;
  // Both numbers are needed, so "7" alone fails, while text after the second number is ignored.
  if (std::sscanf(version, "%d.%d", &foundMajor, &foundMinor) != 2) return false;
  // Compared part by part, not as a decimal fraction: 2.10 reaches 2.9 because 10 >= 9, and 3.0
  // reaches 2.5 on the major number alone.
  return foundMajor > major || (foundMajor == major && foundMinor >= minor);
}

// Both outputs are written before the check, so a caller can name the required version when the
// answer is false. Neither pointer may be null.
bool QuarvelContextImp::CheckVersion(int* requiredMajor, int* requiredMinor) {
  *requiredMajor = kRequiredMajor;
  *requiredMinor = kRequiredMinor;
  return VersionReaches(qvGetString(QV_VERSION), kRequiredMajor, kRequiredMinor);
}

}  // namespace Orvex
