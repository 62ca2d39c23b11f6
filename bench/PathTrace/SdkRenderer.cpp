/*
 * Renders an OBJ scene through the Orvex render manager and turns the time its passes take into
 * samples a second. Prepare comes first: it builds the scene, opens the render session and runs a
 * one-pass frame. RenderRound then runs longer frames on that session, and LastImage reads the
 * picture left in its frame buffer. Prepare and RenderRound share Frame, which starts the render
 * thread and blocks on PassClock until the callback for the frame's end. Scene owns what the SDK
 * was given and takes it apart in a fixed order, while ErrorLines gathers the SDK's errors for the
 * `error` text.
 */
#include "SdkRenderer.h"

#include "ObjMeshServer.h"
#include "ObjReader.h"

#include <Orvex/IAsset.h>
#include <Orvex/IConsole.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/Color.h>
#include <Orvex/Matrix.h>
#include <Orvex/Path.h>
#include <Orvex/Result.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/Camera.h>
#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/ImportanceSamplerSphere.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/MgrRender.h>

#include <quarvel/quarvel.h>

#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>

namespace PathTrace {

namespace {

using Clock = std::chrono::steady_clock;


// The clock is steady, so setting the system time meanwhile cannot stretch or shrink a cost.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Orvex::Vector3f ToVector(const Vec3& v) { return Orvex::Vector3f(v[0], v[1], v[2]); }

// Keeps the SDK's errors for the message of a failure.
class ErrorLines : public Orvex::IConsole {
 public:
  // Drops null text and levels above kError. The threshold matters to Frame, which fails when any
  // line was kept: letting higher levels in would make frames fail on them. The lock is needed
  // because the render thread may print while the caller's thread takes the lines.
  void Print(int, int level, const char* text) override {
    if (level > kError || text == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    lines_ += text;
  }
  std::string Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(lines_);
  }

 private:
  std::mutex mutex_;
  std::string lines_;
};

// Times the passes of a frame the render control runs on its thread: the
// time from the end of the last warm-up pass to the end of the last pass.
class PassClock : public Orvex::Render::IRendererControlNotifyCallback {
 public:
  // Clears the count and the end flag of the previous frame. Both times start out equal, so a
  // frame that ends without completing a pass reports 0 seconds.
  void Start(int warmupPasses) {
    std::lock_guard<std::mutex> lock(mutex_);
    warmup_ = warmupPasses;
    completed_ = 0;
    ended_ = false;
    start_ = end_ = Clock::now();
  }
  void OnPreRenderFrame() override {}
  bool OnPreRenderPass() override { return false; }
  // The time is read before the lock, so that waiting for the mutex is not counted. `start_` moves
  // just once, when the count reaches the warm-up; with a warm-up of 0 the count never equals it
  // and `start_` stays at the call of Start.
  void OnPostRenderPass(int, double, double) override {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (++completed_ == warmup_) start_ = now;
    end_ = now;
  }
  void OnPostRenderFrame() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  // The passes completed and the seconds of those after the warm-up, once the frame has ended.
  int WaitForFrameEnd(double& seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers a frame that ended before this wait began, when the notification
    // has already gone by, and wake-ups without a notification.
    changed_.wait(lock, [this] { return ended_; });
    // With 2 warm-up passes and passes ending at 1.0, 1.2, 1.3, 1.4 and 1.5 s, `start_` is 1.2 and
    // `end_` is 1.5: 0.3 s for the three timed passes, while the returned count is 5.
    seconds = std::chrono::duration<double>(end_ - start_).count();
    return completed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int warmup_ = 0, completed_ = 0;
  bool ended_ = false;
  Clock::time_point start_, end_;
};

}  // namespace

// What the SDK holds pointers to during the renderer's life. Prepare fills it step by step and may
// stop after any of them, so the destructor has to cope with a half-built scene: null pointers and
// the two flags tell it how far things got.
struct SdkRenderer::Scene {
  ErrorLines console;
  Orvex::Render::MgrRender manager;
  std::vector<Orvex::Effects::IShader*> shaders;  // made in this order; destroyed the other way
  Orvex::Render::IIntegrator* giIntegrator = nullptr;
  Orvex::Render::IIntegrator* skyIntegrator = nullptr;
  // The sky integrator is given this object's address, so it has to live as long as the integrator
  // and cannot be a local of MakeSkyLight.
  Orvex::Render::ImportanceSamplerSphere skySampler;
  // `shadow` must be initialised before MakeSkyLight runs, which hands its primitive to the
  // shadow-ray shader.
  Orvex::Entities::DefaultPrimitive shadow, environment;
  Orvex::Entities::Camera camera;
  Orvex::Entities::CameraInstance cameraInstance;
  Orvex::Entities::MeshPrimitive mesh;
  Orvex::Entities::MaterialEffect material;
  std::unique_ptr<Orvex::Entities::PrimitiveInstance> instance;
  PassClock clock;
  // Set right after the manager's Init and the callback's registration succeed, so that the
  // destructor undoes no step that did not happen.
  bool initialised = false, watched = false;

  // Goes from the users to what they use: the session first, so that no frame runs on parts being
  // removed, then the instance, the entities, the integrators and shaders, and the manager last.
  // Moving the manager's Shutdown up would leave the earlier steps calling into a manager that is
  // gone.
  ~Scene() {
    if (manager.GetView() != nullptr) {
      manager.ShutdownRenderer();
      if (watched) manager.UnRegisterNotifyCallback(&clock);
      manager.CloseRenderSession();
    }
    // The mesh holds a reference to the instance, so it is withdrawn before the instance is
    // deleted; otherwise the mesh would keep a pointer to freed memory.
    if (instance != nullptr) {
      instance->AssignMaterial(nullptr, 0);
      mesh.RemovePrimitiveInstanceReference(instance.get());
      instance.reset();
    }
    material.Shutdown();
    mesh.Shutdown();
    shadow.Shutdown();
    environment.Shutdown();
    cameraInstance.SetCamera(nullptr);
    camera.Shutdown();
    if (initialised) {
      // Either pointer is null when Prepare stopped before acquiring that integrator.
      for (Orvex::Render::IIntegrator* integrator : {giIntegrator, skyIntegrator})
        if (integrator != nullptr) manager.GetMgrIntegrators()->ReleaseIntegrator(integrator);
      // A shader's inputs refer to shaders made before it: the light instance to the dome, the
      // dome to the shadow ray. Going backwards destroys the user ahead of what it uses, so a new
      // shader has to be made after those it refers to.
      for (auto shader = shaders.rbegin(); shader != shaders.rend(); ++shader)
        manager.GetMgrEffects()->DestroyShader(*shader);
      manager.Shutdown();
    }
    // The console manager is global and outlives the scene, while `console` is a member about to
    // be destroyed. Removing it last still lets it receive what the teardown prints.
    Orvex::GetMgrConsole()->RemoveConsole(&console, false);
  }

  // Adds the SDK's collected lines below `what`, or returns `what` alone when nothing was printed,
  // so no message ends in a bare colon.
  std::string Failed(const std::string& what) {
    const std::string lines = console.Take();
    return lines.empty() ? what : what + ":\n" + lines;
  }

  // A null shader counts as a refusal, which lets callers chain calls with ||. `error` is written
  // on failure and left alone on success, so an empty `error` after a failed chain means that a
  // call without a message of its own failed.
  template <class T>
  bool Set(Orvex::Effects::IShader* shader, const char* name, const T& value, std::string& error) {
    Orvex::Result result;
    if (shader != nullptr && shader->SetParameter(&result, name, value)) return true;
    error = std::string("the input ") + name + " was refused: " + result.ToString();
    return false;
  }

  // Records the new shader in `shaders`, which is how the destructor finds it; one created past
  // this method would not be destroyed there. On failure nothing is recorded and `error` names the
  // class.
  Orvex::Effects::IShader* Make(const char* className, std::string& error) {
    Orvex::Result result;
    Orvex::Effects::IShader* shader = manager.GetMgrEffects()->CreateShader(className, &result);
    if (shader == nullptr) error = std::string("no shader of the class ") + className + ": " + result.ToString();
    else shaders.push_back(shader);
    return shader;
  }

  // The sky as a light of the radiance: one sample a shade, spread evenly
  // over the upper hemisphere, with its shadow ray to "Shadow". This is the
  // shadow ray of every hit; the continuation rays that leave the scene see
  // the sky as well (the environment), so the sky is counted on both ways.
  Orvex::Effects::IShader* MakeSkyLight(const Orvex::Vector3f& radiance, std::string& error) {
    Orvex::Render::IMgrIntegrators* integrators = manager.GetMgrIntegrators();
    // Kept in the member before it is checked, so the destructor releases it even when the steps
    // below fail.
    skyIntegrator = integrators->AcquireIntegrator(Orvex::Render::IMgrIntegrators::kIntegrator_DirColor);
    // The cast gives null for a missing integrator as well as for one of another type, so the
    // single test below covers both.
    auto* skySamples = dynamic_cast<Orvex::Render::IIntegratorDirColor*>(skyIntegrator);
    // A 2 x 2 picture of the sky with four equal texels: no direction is brighter, so none is
    // sampled more often than another.
    const Orvex::Color3f white[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    skySampler.SetCoordinateSystem(Orvex::Render::ImportanceSamplerSphere::kYUp);
    if (skySamples == nullptr ||
        !skySampler.Init(2, 2, white, true, 2, 2, Orvex::Render::ImportanceSamplerSphere::kEqualHeight) ||
        !skySamples->SetImportanceSampler(&skySampler)) {
      error = Failed("no sampler of the sky");
      return nullptr;
    }
    // Together with the dome's m_iMaxSamplesPerShade of 1 this keeps to the one shadow ray per hit
    // that both renderers are meant to send. Raising it would add work that the sample rate does
    // not count.
    integrators->RequestNumSamplesPerPass(skyIntegrator, 1);
    // Each shader is made only when the one before it was, so a non-null `skyLight` proves all
    // three exist and `error` keeps the message of the first that failed.
    Orvex::Effects::IShader* shadowRay = Make("ShadowSharp", error);
    Orvex::Effects::IShader* dome = shadowRay != nullptr ? Make("LightDome", error) : nullptr;
    Orvex::Effects::IShader* skyLight = dome != nullptr ? Make("LightInstanceStandard", error) : nullptr;
    if (skyLight == nullptr || !Set(shadowRay, "m_hAccumulator", shadow.GetIQVPrimitive(), error) ||
        !Set(dome, "m_vColor", radiance, error) || !Set(dome, "m_rShadow", shadowRay, error) ||
        !Set(dome, "m_iMaxSamplesPerShade", 1, error) || !Set(dome, "m_mSkyTM", Orvex::Matrix33f(), error) ||
        !Set(dome, "m_rIntegrator", skyIntegrator->GetIntegratorShader(), error) ||
        !Set(skyLight, "m_rLight", dome, error) || !Set(skyLight, "m_mLightToWorld", Orvex::Matrix44f(), error) ||
        !Set(skyLight, "m_mWorldToLight", Orvex::Matrix44f(), error)) {
      error = Failed("the sky light could not be made" + (error.empty() ? "" : ": " + error));
      return nullptr;
    }
    return skyLight;
  }
};

SdkRenderer::SdkRenderer(RenderSettings settings, std::string layoutFolder)
    : settings_(settings), layoutFolder_(std::move(layoutFolder)) {}

// Defined here because deleting through the unique_ptr needs the complete Scene, which the header
// merely declares.
SdkRenderer::~SdkRenderer() = default;

// Works in phases and appends a cost as each one completes, so after a failure `costs` still lists
// the phases that succeeded. The order is binding: the effects must be loaded before shaders are
// made, the sky light must exist before the material's light list, and the session is opened on a
// finished scene.
bool SdkRenderer::Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) {
  auto start = Clock::now();
  ObjMesh mesh;
  if (!ReadObjFile(objPath, mesh, error)) return false;
  costs.push_back({"OBJ read (" + std::to_string(mesh.TriangleCount()) + " triangles)", SecondsSince(start)});

  start = Clock::now();
  scene_ = std::make_unique<Scene>();
  Scene& s = *scene_;
  // Registered ahead of the manager's Init, so that errors of the start-up itself reach the
  // message.
  Orvex::GetMgrConsole()->AddConsole(&s.console);
  Orvex::IMgrAssets* assets = Orvex::GetMgrAssets();
  const std::string effects = layoutFolder_ + "/resources/effects/";
  // The empty name adds the effects folder itself, beside its four subfolders.
  for (const char* sub : {"", "Constants/", "Interfaces/", "Utilities/", "Classes/"})
    assets->AddSearchPath(Orvex::Path(effects + sub), Orvex::IAsset::kTypeText);
  assets->AddSearchPath(Orvex::Path(layoutFolder_ + "/Resources/"), Orvex::IAsset::kTypeSamples);
  // A key followed by its value, closed by 0.
  const int64_t threads[] = {QV_CONTEXT_THREADS, settings_.threads, 0};
  if (!s.manager.Init(Orvex::GetMgrConsole(), true, false, threads)) {
    error = s.Failed("the render manager did not start");
    return false;
  }
  // From here on the destructor may ask the manager for its integrators and effects and has to
  // shut it down.
  s.initialised = true;
  if (!s.manager.LoadEffects()) {
    error = s.Failed("the effect libraries did not load from " + effects);
    return false;
  }
  costs.push_back({"render manager and effect libraries", SecondsSince(start)});

  start = Clock::now();
  Orvex::IQuarvelContext* context = s.manager.GetQuarvelContext();
  Orvex::Effects::IMgrEffects* mgrEffects = s.manager.GetMgrEffects();
  // Unblocked shadow rays end at "Shadow"; rays that escape see the sky.
  if (!s.shadow.Init(context, mgrEffects, "Shadow") || !s.shadow.ApplyShader("SurfaceAccumulator") ||
      !s.environment.Init(context, mgrEffects, "Background") ||
      !s.environment.ApplyShader("SurfaceConstantColor") ||
      !s.Set(s.environment.GetShader(), "m_vColor", ToVector(settings_.ambientLight), error)) {
    error = s.Failed("the environment could not be made" + (error.empty() ? "" : ": " + error));
    return false;
  }

  // The camera: looking down its -z; the lens's field of view is the horizontal one.
  const float halfHeight = std::tan(settings_.verticalFieldOfView * std::numbers::pi_v<float> / 360.0f);
  const float aspect = static_cast<float>(settings_.width) / static_cast<float>(settings_.height);
  s.camera.SetStandardLens(Orvex::Entities::Camera::kLensType_Perspective);
  // The settings give the vertical angle, so it is widened by the aspect through the tangents, not
  // the angles. For 50 degrees at 640 x 480: tan(25°) = 0.466, times 1.333 is 0.622, whose arc
  // tangent is 31.9°, so the lens gets about 63.7°, in radians.
  s.camera.SetFieldOfView(2.0f * std::atan(halfHeight * aspect));
  s.camera.SetRenderDimensions(static_cast<unsigned>(settings_.width), static_cast<unsigned>(settings_.height));
  if (!s.camera.Init(mgrEffects)) {
    error = s.Failed("the camera could not be made");
    return false;
  }
  const Orvex::Vector3f eye = ToVector(settings_.cameraPosition);
  const Orvex::Vector3f back = Orvex::Normalized(eye - ToVector(settings_.cameraTarget));
  // Needs a cameraUp that is not parallel to the line of sight: the cross product would be zero
  // and have no direction. For the default camera `back` is (0, 0.423, -0.906), which gives a
  // `right` of (-1, 0, 0) and an `up` of (0, 0.906, 0.423).
  const Orvex::Vector3f right = Orvex::Normalized(Orvex::CrossProd(ToVector(settings_.cameraUp), back));
  // Already of unit length, as `back` and `right` are perpendicular unit vectors.
  const Orvex::Vector3f up = Orvex::CrossProd(back, right);
  s.cameraInstance.SetCamera(&s.camera);
  s.cameraInstance.SetCameraToWorldMatrix(
      Orvex::Matrix34f(right.x, right.y, right.z, up.x, up.y, up.z, back.x, back.y, back.z, eye.x, eye.y, eye.z));

  Orvex::Effects::IShader* skyLight = s.MakeSkyLight(ToVector(settings_.ambientLight), error);
  if (skyLight == nullptr) return false;

  // The material: a Lambert surface of the diffuse value lit by the sky
  // light, with one cosine-lobe ray a hit that goes on up to the path length
  // (and sees the sky when it leaves the scene).
  Orvex::Render::IMgrIntegrators* integrators = s.manager.GetMgrIntegrators();
  s.giIntegrator = integrators->AcquireIntegrator(Orvex::Render::IMgrIntegrators::kIntegrator_CosineLobe);
  if (s.giIntegrator == nullptr) {
    error = s.Failed("no cosine-lobe integrator");
    return false;
  }
  integrators->RequestNumSamplesPerPass(s.giIntegrator, 1);
  // The same chain as for the sky light: a non-null `root` proves that the other four were made.
  Orvex::Effects::IShader* color = s.Make("TextureConstantColor", error);
  Orvex::Effects::IShader* lambert = color != nullptr ? s.Make("BRDFLambert", error) : nullptr;
  Orvex::Effects::IShader* lights = lambert != nullptr ? s.Make("LightManager", error) : nullptr;
  Orvex::Effects::IShader* surface = lights != nullptr ? s.Make("SurfaceAssembly", error) : nullptr;
  Orvex::Effects::IShader* root = surface != nullptr ? s.Make("SurfaceRoot", error) : nullptr;
  const float d = settings_.diffuse;
  Orvex::Effects::IParameter* slots = lights != nullptr ? lights->GetParameter("m_aLightInstances") : nullptr;
  // The list gets its length before slot 0 is filled. maxPathLength counts segments and the camera
  // ray is the first, so the depth of the continuation rays is one less: a path length of 4 allows
  // 3 of them.
  if (root == nullptr || slots == nullptr || !slots->SetLength(1) || !slots->Set(skyLight, 0) ||
      !s.Set(color, "m_vColor", Orvex::Vector3f(d, d, d), error) ||
      !s.Set(lambert, "m_rColor", color, error) || !s.Set(surface, "m_rBRDFBase", lambert, error) ||
      !s.Set(surface, "m_rLightManager", lights, error) || !s.Set(root, "m_rSurfaceShader", surface, error) ||
      !s.Set(root, "m_rGIIntegrator", s.giIntegrator->GetIntegratorShader(), error) ||
      !s.Set(root, "m_iMaxGIRays", 1, error) || !s.Set(root, "m_iMaxRayDepthGI", settings_.maxPathLength - 1, error) ||
      !s.material.Init(mgrEffects, root, "Diffuse")) {
    error = s.Failed("the material could not be made" + (error.empty() ? "" : ": " + error));
    return false;
  }

  // The mesh, one instance of it in place.
  if (!s.mesh.Init(context, new ObjMeshServer(std::move(mesh)), true) || !s.mesh.BuildBuffers()) {
    error = s.Failed("the mesh could not be built");
    return false;
  }
  // Held by the scene before Init is called, so that a failure in any later step still goes
  // through the destructor's cleanup.
  s.instance = std::make_unique<Orvex::Entities::PrimitiveInstance>();
  Orvex::Entities::PrimitiveInstance& instance = *s.instance;
  instance.SetIMeshPrimitive(&s.mesh);
  if (!instance.Init(context, new Orvex::Entities::PrimitiveInstanceServerBase(), true, 1)) {
    error = s.Failed("the mesh's instance could not be made");
    return false;
  }
  s.mesh.AddPrimitiveInstanceReference(&instance);
  // `placed` carries the outcome across the calls that follow, so one message serves them all;
  // once it is false, the remaining && chains are skipped.
  bool placed = instance.AssignMaterial(&s.material, 0) && s.material.AddPrimitiveInstanceReference(&instance, 0);
  // Shadow rays skip the program of an occluder: only a surface that lets
  // none through is one.
  instance.SetIsOccluder(s.material.GetIsOccluder() && !s.material.LetsShadowRaysThrough(), 0);
  placed = placed && instance.UpdateTransform() && s.material.Apply(&instance, 0);
  instance.SetAnimationHint(Orvex::Entities::IPrimitiveInstance::kAnimation_Static);
  if (!placed || !instance.ApplyPrimitives() || !instance.ApplyMaterials() || !instance.ApplyProgramAttributes(0)) {
    error = s.Failed("the mesh's instance could not be placed");
    return false;
  }
  costs.push_back({"scene through the entities", SecondsSince(start)});

  // Not restarted before the one-pass frame, so this cost covers opening the session, compiling
  // the effects and that frame together.
  start = Clock::now();
  if (!s.manager.OpenRenderSession(settings_.width, settings_.height, Orvex::Render::IView::kRenderStyle_MultiPass,
                                   Orvex::Render::IView::kAFStyle_None, nullptr) ||
      !s.manager.AutoAddFrameBufferAttachments() || !s.manager.RegisterNotifyCallback(&s.clock)) {
    error = s.Failed("the render session did not open");
    return false;
  }
  s.watched = true;
  s.manager.SetMaxNumFractionalPasses(0);
  s.manager.SetAdaptiveDegradationOn(false);
  // RenderRound multiplies the passes by this same setting, so the session has to take exactly
  // this many samples in a pass for the rate to be true.
  s.manager.SetSamplesPerPixelPerPass(settings_.samplesPerPixel);
  s.manager.SetNormalizeByAlpha(true);
  if (!s.manager.SetCameraInstance(&s.cameraInstance) || !s.manager.SetEnvironment(&s.environment)) {
    error = s.Failed("the session refused the camera or the environment");
    return false;
  }
  Orvex::Result result;
  if (!mgrEffects->Update(&result) || !instance.Update() || !s.shadow.Update() || !s.environment.Update()) {
    error = s.Failed("the effects did not compile: " + result.ToString());
    return false;
  }
  // A one-pass frame builds the geometry and the programs' native code.
  double seconds = 0.0;
  // No warm-up and one pass; the measured seconds are not used. Without this frame the one-time
  // building would fall into the first measured round.
  if (!Frame(0, 1, seconds, error)) return false;
  costs.push_back({"effects compiled and geometry built (a one-pass frame)", SecondsSince(start)});
  return true;
}

// A frame of the render control on its thread, warm-up passes first.
bool SdkRenderer::Frame(int warmupPasses, int passes, double& seconds, std::string& error) {
  Scene& s = *scene_;
  s.manager.SetMaxNumPasses(warmupPasses + passes);
  // Has to come before RenderFrame: the end flag of the previous frame would otherwise end the
  // wait at once, and a late reset could wipe out passes already counted.
  s.clock.Start(warmupPasses);
  if (!s.manager.RenderFrame()) {
    error = s.Failed("the frame did not start");
    return false;
  }
  const int completed = s.clock.WaitForFrameEnd(seconds);
  // A frame that stops early still ends the wait, so the count is what tells it from a full one.
  // Its time would otherwise be credited with passes that never ran.
  if (completed != warmupPasses + passes) {
    error = s.Failed("the frame ended after " + std::to_string(completed) + " of " +
                     std::to_string(warmupPasses + passes) + " passes");
    return false;
  }
  // Errors fail the frame even though its passes all completed. Lines kept from earlier steps that
  // succeeded count as well, so an error printed while the effects loaded surfaces at Prepare's
  // one-pass frame.
  if (std::string lines = s.console.Take(); !lines.empty()) {
    error = "the frame printed errors:\n" + lines;
    return false;
  }
  return true;
}

bool SdkRenderer::RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) {
  // Frame dereferences `scene_` without a test of its own.
  if (scene_ == nullptr) {
    error = "not prepared";
    return false;
  }
  double seconds = 0.0;
  if (!Frame(warmupFrames, frames, seconds, error)) return false;
  if (warmupFrames == 0) {
    error = "the first pass of a frame is its warm-up: at least one is needed";
    return false;
  }
  result.frames = frames;
  // `frames` excludes the warm-up, matching the seconds measured. For 10 passes of 640 x 480 at 1
  // sample in 0.5 s: 3,072,000 / 0.5 = 6.144 million a second. The cast comes first, so the whole
  // product is computed in double and cannot overflow an int.
  result.samplesPerSecond =
      static_cast<double>(frames) * settings_.width * settings_.height * settings_.samplesPerPixel / seconds;
  return true;
}

// The size is read back from the session's frame buffer; the other values are those the renderer
// was constructed with. Before there is a scene or a frame buffer, the size is the one asked for
// too.
RenderSettings SdkRenderer::AppliedSettings() const {
  RenderSettings applied = settings_;
  if (scene_ == nullptr) return applied;
  Orvex::Render::IFrameBuffer* frameBuffer = scene_->manager.GetFrameBuffer();
  if (frameBuffer != nullptr) {
    applied.width = frameBuffer->GetWidth();
    applied.height = frameBuffer->GetHeight();
  }
  return applied;
}

std::string SdkRenderer::Describe() const {
  return "render manager, multi-pass renderer and the standard effect libraries over the quarvel stand-in, " +
         (settings_.threads > 0 ? std::to_string(settings_.threads) + " threads" : std::string("all threads")) +
         "; the sky as a dome light (one shadow ray a hit) and as the environment of the continuation rays";
}

bool SdkRenderer::LastImage(Image& image, std::string& error) const {
  Orvex::Render::IFrameBuffer* frameBuffer = scene_ != nullptr ? scene_->manager.GetFrameBuffer() : nullptr;
  Orvex::IQVFrameBufferAttachment* attachment = frameBuffer != nullptr ? frameBuffer->GetAttachment(0) : nullptr;
  const auto* pixels = attachment != nullptr ? reinterpret_cast<const float*>(attachment->GetClientBuffer()) : nullptr;
  if (pixels == nullptr) {
    error = "no picture in the session's frame buffer";
    return false;
  }
  // Four floats a pixel, so 640 x 480 makes 1,228,800 of them. The cast to size_t keeps the
  // product out of int arithmetic.
  const size_t count = static_cast<size_t>(settings_.width) * settings_.height * 4;
  image = ImageFromAccumulation(std::vector<float>(pixels, pixels + count), settings_.width, settings_.height);
  // The scene is lit by the sky, so blackness is taken as a render that did not work; an ambient
  // light of zero would be refused here too. `image` has already been overwritten by then.
  if (image.MeanBrightness() == 0.0) {
    error = "the SDK rendered nothing (its image is black)";
    return false;
  }
  return true;
}

}  // namespace PathTrace
