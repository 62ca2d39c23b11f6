/*
 * Path-traces one OBJ mesh through the ray-tracing API and measures how fast its frames come.
 * Prepare has to succeed first: it reads the mesh, creates the context, links the programs, sets
 * up primitives, camera and film, and renders a one-pixel frame so that the remaining one-time
 * work stays out of the timing. RenderRound then times full frames, and LastImage turns what they
 * left in film_ into a picture. Nothing clears film_ after Prepare, so the warm-up frames and the
 * timed frames of all rounds work on the same film.
 */
#include "ApiRenderer.h"

#include "ObjReader.h"

#include <quarvel/quarvel_test.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <thread>

namespace PathTrace {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time cannot disturb a
// measurement.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1). Swapping the arguments flips the sign,
// which matters to UseCamera.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector comes back unchanged instead of being divided by its zero length.
Vec3 Normalize(const Vec3& a) {
  const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return length > 0.0f ? Scale(a, 1.0f / length) : a;
}

// Processor time of the whole process (every thread), user and system.
double ProcessorSeconds() {
  // The counters run from the start of the process, so only the difference of two calls says
  // anything about a span of time. Each part is whole seconds plus microseconds: 2 s and 500000 us
  // make 2.5.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Hexadecimal, so that a code can be looked up among the API's constants: 1280 becomes "error
// 0x500".
std::string ErrorText(QVenum code) {
  std::ostringstream out;
  out << "error 0x" << std::hex << code;
  return out.str();
}

}  // namespace

// Only stores its arguments; everything that can fail waits for Prepare, which can report it.
ApiRenderer::ApiRenderer(RenderSettings settings, std::string programFolder)
    : settings_(settings), programFolder_(std::move(programFolder)) {}

// The context goes in the destructor's body, before the members are destroyed, so film_ still
// exists while the texture that was given its memory goes away. context_ is null when Prepare
// never got as far as creating it.
ApiRenderer::~ApiRenderer() {
  if (context_ != nullptr) QuarvelDestroyContext(context_);
}

// Reads, compiles and links one program file, and needs a current context. On failure it returns
// null with the path in the error; only a linked program enters programs_, the list that Prepare
// later compiles to native code.
_QVprogram* ApiRenderer::Program(const std::string& file, QVenum kind, std::string& error) {
  const std::string path = programFolder_ + "/" + file;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that did not open leaves the stream failed and the text empty, so one test after
  // reading is enough.
  if (!in) {
    error = "cannot read the program " + path;
    return nullptr;
  }
  // Keeps the text alive while strings points into it. The null lengths passed below mean that the
  // source ends at its terminating zero.
  const std::string source = text.str();
  const char* strings[] = {source.c_str()};
  _QVshader* shader = qvCreateShader(kind);
  qvShaderSource(shader, 1, strings, nullptr);
  qvCompileShader(shader);
  QVint status = 0;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  if (status != 1) {
    error = path + ": " + qvGetShaderString(shader, QV_SHADER_LOG);
    return nullptr;
  }
  _QVprogram* program = qvCreateProgram();
  qvAttachShader(program, shader);
  qvLinkProgram(program);
  qvDeleteShader(shader);
  qvGetProgramiv(program, QV_LINK_STATUS, &status);
  if (status != 1) {
    error = path + ": " + qvGetProgramString(program, QV_PROGRAM_LOG);
    return nullptr;
  }
  qvProgramString(program, QV_PROGRAM_NAME, file.c_str());
  programs_.push_back(program);
  return program;
}

// Gives the mesh to the primitive bound at the time of the call, so Prepare calls it while "scene"
// is bound. Corners are three packed floats, hence the stride of 12 bytes, and indices are single
// 32-bit values, hence 4. The draw call takes the number of indices, not of triangles.
bool ApiRenderer::Upload(const ObjMesh& mesh, std::string& error) {
  _QVbuffer* buffers[2] = {nullptr, nullptr};
  qvGenBuffers(2, buffers);
  qvBindBuffer(QV_ARRAY_BUFFER, buffers[0]);
  qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(mesh.positions.size() * sizeof(float)), mesh.positions.data(),
               QV_STATIC_DRAW);
  qvBindBuffer(QV_ELEMENT_ARRAY_BUFFER, buffers[1]);
  qvBufferData(QV_ELEMENT_ARRAY_BUFFER, static_cast<QVsizeiptr>(mesh.triangles.size() * sizeof(uint32_t)),
               mesh.triangles.data(), QV_STATIC_DRAW);
  // Without a vertex stage the corners are attribute 0.
  qvVertexAttribBuffer(0, 3, QV_FLOAT, QV_FALSE, 12, 0);
  qvVertexAttribIndicesBuffer(0, QV_UNSIGNED_INT, 4, 0);
  qvDrawVertexAttribIndices(QV_TRIANGLES, static_cast<QVsizei>(mesh.triangles.size()));
  const QVenum code = qvGetError();
  if (code != QV_NO_ERROR) error = "the mesh could not be given to the API: " + ErrorText(code);
  return code == QV_NO_ERROR;
}

// Sets uniforms of the program in use, so frame must be selected before the call. right and up are
// scaled to half the picture's extent at distance 1 along forward: a field of view of 90 degrees
// gives a half height of tan(45 degrees) = 1, and 1280 x 720 pixels then give a half width of
// 1.778. cameraUp must not be parallel to the view direction, or right and up both become zero.
void ApiRenderer::UseCamera(_QVprogram* frame, QVprimitive sky) {
  const RenderSettings& s = settings_;
  const Vec3 forward = Normalize(Sub(s.cameraTarget, s.cameraPosition));
  const Vec3 right = Normalize(Cross(forward, s.cameraUp));
  // Needs no Normalize: right and forward are perpendicular unit vectors, so their product has
  // length 1 already.
  const Vec3 up = Cross(right, forward);
  const float halfHeight = std::tan(s.verticalFieldOfView * std::numbers::pi_v<float> / 360.0f);
  const float halfWidth = halfHeight * static_cast<float>(s.width) / static_cast<float>(s.height);
  const Vec3 scaledRight = Scale(right, halfWidth), scaledUp = Scale(up, halfHeight);
  qvUniformp(qvGetUniformLocation(frame, "u_Sky"), sky);
  qvUniform3fv(qvGetUniformLocation(frame, "u_CameraPosition"), 1, s.cameraPosition.data());
  qvUniform3fv(qvGetUniformLocation(frame, "u_CameraForward"), 1, forward.data());
  qvUniform3fv(qvGetUniformLocation(frame, "u_CameraRight"), 1, scaledRight.data());
  qvUniform3fv(qvGetUniformLocation(frame, "u_CameraUp"), 1, scaledUp.data());
  qvUniform1i(qvGetUniformLocation(frame, "u_SamplesPerPixel"), s.samplesPerPixel);
}

// Call once per object, since it overwrites context_ and appends to programs_. Each step adds its
// own entry to costs, and on failure the entries of the finished steps remain.
bool ApiRenderer::Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) {
  auto start = Clock::now();
  ObjMesh mesh;
  if (!ReadObjFile(objPath, mesh, error)) return false;
  costs.push_back({"OBJ read (" + std::to_string(mesh.TriangleCount()) + " triangles)", SecondsSince(start)});

  // Pairs of name and value, ended by a zero. A thread count of 0 asks for all threads.
  const QVint64 attributes[] = {QV_CONTEXT_THREADS, settings_.threads, 0};
  context_ = QuarvelCreateContext(attributes, nullptr, nullptr);
  if (context_ == nullptr || QuarvelSetCurrentContext(context_) != QV_TRUE) {
    error = "no ray-tracing context";
    return false;
  }

  start = Clock::now();
  _QVprogram* frame = Program("frame.qvsl", QV_FRAME_SHADER, error);
  // Each program is tried only when the one before succeeded, so sky is null if any of the three
  // failed, and error keeps the message of the first failure.
  _QVprogram* surface = frame != nullptr ? Program("surface.qvsl", QV_RAY_SHADER, error) : nullptr;
  _QVprogram* sky = surface != nullptr ? Program("sky.qvsl", QV_RAY_SHADER, error) : nullptr;
  if (sky == nullptr) return false;
  costs.push_back({"compile and link", SecondsSince(start)});

  start = Clock::now();
  QVprimitive primitives[2] = {0, 0};
  qvGenPrimitives(2, primitives);
  // The order of binding and selecting matters: each ray program is selected while its own
  // primitive is bound, and the frame program only after primitive 0 is bound again.
  qvBindPrimitive(QV_PRIMITIVE, primitives[0]);
  qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, "sky");
  qvUseProgram(sky);
  qvUniform3fv(qvGetUniformLocation(sky, "u_Radiance"), 1, settings_.ambientLight.data());
  qvBindPrimitive(QV_PRIMITIVE, primitives[1]);
  qvPrimitiveParameterString(QV_PRIMITIVE, QV_PRIMITIVE_NAME, "scene");
  qvUseProgram(surface);
  // The surface program gets the sky primitive as a uniform, so that primitive has to be generated
  // first.
  qvUniformp(qvGetUniformLocation(surface, "u_Sky"), primitives[0]);
  qvUniform1f(qvGetUniformLocation(surface, "u_Diffuse"), settings_.diffuse);
  qvUniform1i(qvGetUniformLocation(surface, "u_MaxPathLength"), settings_.maxPathLength);
  if (!Upload(mesh, error)) return false;
  // Frees the arrays read from the file, as nothing below needs them.
  mesh = ObjMesh();
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUseProgram(frame);
  UseCamera(frame, primitives[0]);

  // Four floats per pixel. The cast comes first so that the product is computed in size_t and not
  // in int.
  film_.assign(static_cast<size_t>(settings_.width) * settings_.height * 4, 0.0f);
  qvGenTextures(1, &texture_);
  qvBindTexture(QV_TEXTURE_2D, texture_);
  // Client storage lets the texture work on film_ itself; LastImage relies on this, as it reads
  // film_ without fetching the texture. film_ must therefore keep its size and address from here
  // on. The setting is switched back right after the one texture it is meant for.
  qvPixelStorei(QV_CLIENT_STORAGE, 1);
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, settings_.width, settings_.height, 0, QV_RGBA, QV_FLOAT, film_.data());
  qvPixelStorei(QV_CLIENT_STORAGE, 0);
  QVframebuffer framebuffer = 0;
  qvGenFramebuffers(1, &framebuffer);
  qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer);
  qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, texture_, 0);
  // Camera rays have depth 1; the shadow rays of the last segment one more.
  qvFrameParameter1i(QV_RAY_DEPTH, settings_.maxPathLength + 1);
  // The calls since Upload's own test report nothing themselves, so this one query covers the
  // camera, the film and the framebuffer.
  if (const QVenum code = qvGetError(); code != QV_NO_ERROR) {
    error = "the scene could not be set up: " + ErrorText(code);
    return false;
  }
  costs.push_back({"upload through the API", SecondsSince(start)});

  start = Clock::now();
  // Compiled ahead of the first frame, so that this time does not end up in the cost of the
  // geometry build.
  for (_QVprogram* program : programs_) {
    const char* log = nullptr;
    if (QuarvelTestCompileProgramNow(context_, program, &log) != QV_TRUE) {
      error = std::string("no native code: ") + (log != nullptr ? log : "");
      return false;
    }
  }
  costs.push_back({"native code (JIT)", SecondsSince(start)});

  // A one-pixel frame builds the geometry and the world.
  start = Clock::now();
  qvViewport(0, 0, 1, 1);
  if (!Frame(error)) return false;
  costs.push_back({"geometry build (a one-pixel frame)", SecondsSince(start)});
  // Back to full size, which AppliedSettings reads from the viewport. The clear removes what the
  // one-pixel frame left in the film.
  qvViewport(0, 0, settings_.width, settings_.height);
  qvClearColor(0, 0, 0, 0);
  qvClear(QV_COLOR_BUFFER_BIT);
  return true;
}

bool ApiRenderer::Frame(std::string& error) {
  qvRenderFrame();
  const QVenum code = qvGetError();
  if (code != QV_NO_ERROR) error = "a frame failed: " + ErrorText(code);
  return code == QV_NO_ERROR;
}

// Warm-up frames run before either clock is read. The first failing frame ends the round and
// leaves result untouched.
bool ApiRenderer::RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) {
  if (context_ == nullptr || QuarvelSetCurrentContext(context_) != QV_TRUE) {
    error = "not prepared";
    return false;
  }
  for (int i = 0; i < warmupFrames; ++i)
    if (!Frame(error)) return false;
  double rays = 0.0, traceSeconds = 0.0, tileSeconds = 0.0;
  const double processorStart = ProcessorSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    if (!Frame(error)) return false;
    QVdouble traced = 0.0, trace = 0.0, tiles = 0.0;
    // Read after each frame and added up, so the totals cover the timed frames and not the
    // warm-up.
    qvGetDoublev(QV_STAT_RAYS_TRACED, &traced);
    qvGetDoublev(QV_STAT_TRACE_SECONDS, &trace);
    qvGetDoublev(QV_STAT_SHADE_SECONDS, &tiles);
    rays += traced;
    traceSeconds += trace;
    tileSeconds += tiles;
  }
  const double seconds = SecondsSince(start);
  std::ostringstream notes;
  // Processor time over elapsed time: 12 s of work within 2 s means 6.0 processors busy.
  notes << std::fixed << std::setprecision(1) << (ProcessorSeconds() - processorStart) / seconds
        << " processors busy on average";
  // Left out when no shading time was reported, which also avoids a division by zero. 3 s of
  // traversal in 12 s of shading print as 25%.
  if (tileSeconds > 0.0) notes << ", ray traversal " << std::setprecision(0) << 100.0 * traceSeconds / tileSeconds
                               << "% of the workers' time";
  result.notes = notes.str();
  result.frames = frames;
  result.samplesPerSecond =
      static_cast<double>(frames) * settings_.width * settings_.height * settings_.samplesPerPixel / seconds;
  result.raysPerSecond = rays / seconds;
  return true;
}

// Asks the API for size and depth instead of repeating the request, so that RunBenchmark compares
// what is really in force. Without a usable context the requested settings come back.
RenderSettings ApiRenderer::AppliedSettings() const {
  RenderSettings applied = settings_;
  if (context_ == nullptr || QuarvelSetCurrentContext(context_) != QV_TRUE) return applied;
  QVint viewport[4] = {0, 0, 0, 0};
  qvGetIntegerv(QV_VIEWPORT, viewport);
  applied.width = viewport[2];
  applied.height = viewport[3];
  QVint depth = 0;
  qvGetFrameParameteriv(QV_RAY_DEPTH, &depth);
  // Undoes the 1 that Prepare added for the shadow rays.
  applied.maxPathLength = depth - 1;
  return applied;
}

// hardware_concurrency may return 0 when the count is unknown; max then still names one worker.
// With 8 it names 7 workers beside the calling thread.
std::string ApiRenderer::Describe() const {
  const std::string threads =
      settings_.threads > 0 ? std::to_string(settings_.threads) + " threads"
                            : "all threads (" + std::to_string(std::max(1, int(std::thread::hardware_concurrency()) - 1)) +
                                  " pool workers and the calling thread, unless QUARVEL_THREADS says otherwise)";
  return std::string("quarvel stand-in (") + PATHTRACE_RUNTIME_VERSIONS + "), " + threads;
}

// A mean brightness of exactly zero counts as a failure, so that a fast renderer that draws
// nothing cannot win.
bool ApiRenderer::LastImage(Image& image, std::string& error) const {
  image = ImageFromAccumulation(film_, settings_.width, settings_.height);
  if (image.MeanBrightness() == 0.0) {
    error = "our renderer rendered nothing (its image is black)";
    return false;
  }
  return true;
}

}  // namespace PathTrace
