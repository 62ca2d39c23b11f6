#pragma once
// The renderers over an effects manager with a fixture renderer library, an
// integrator manager, a frame buffer and a render control on a stand-in
// context; a camera whose answers the test chooses, an adaptive frame sampler
// and a tone map that record what they are asked.
//
// The fixture library holds the renderer classes with every input the
// renderers set. Their frame program adds, for every pixel it takes, the
// samples per pass samples of a colour made from the pass uniforms
// (PassColor), each with a camera ray whose miss target is the environment;
// pass -1 takes only the corners of 2 x 2 blocks.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Entities/CameraInstance.h>
#include <Orvex/Entities/ICamera.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/MgrIntegrators.h>
#include <Orvex/Render/RendererControlMultiPass.h>
#include <Orvex/Render/RendererEffectBase.h>
#include <Orvex/Render/RendererMultiPass.h>
#include <Orvex/Render/RendererTextureBake.h>

#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "Support/SampleFiles.h"

namespace Orvex::Render::Testing {

// The inputs of both renderer classes and the frame program.
inline const char kRendererBody[] =
    "  input IIntegrator2 m_hAAIntegrator = IntegratorNone();\n"
    "  input IIntegrator2 m_hDOFIntegrator = IntegratorNone();\n"
    "  input ILens m_hLens = LensFixture();\n"
    "  input mat3 m_mCameraWorld3;\n"
    "  input mat4 m_mCameraWorld4;\n"
    "  input int m_eCameraClipMode = 0;\n"
    "  input float m_fCameraClipNear = 0.0;\n"
    "  input float m_fCameraClipFar = 0.0;\n"
    "  input int m_iPassIndex = 0;\n"
    "  input int m_iInitialPass = 0;\n"
    "  input int m_iMaxNumPasses = 0;\n"
    "  input int m_iSamplesPerPass = 0;\n"
    "  input vec2 m_vFrameOrientation = vec2(0.0);\n"
    "  input int m_iAdaptiveSamplingEnabled = -1;\n"
    "  input int m_iMinPasses = 0;\n"
    "  input sampler2D m_sAdaptSampler;\n"
    "  input primitive m_hEnvironment;\n"
    "  output vec3 o_color;\n"
    "  void Init() { }\n"
    "  int GetRayCount() { return max(m_iSamplesPerPass, 1); }\n"
    "  bool Takes(ivec2 vPixel) { return m_iPassIndex != -1 || (vPixel.x % 2 == 0 && vPixel.y % 2 == 0); }\n"
    "  void Render() {\n"
    "    if (!Takes(qv_PixelCoord)) return;\n"
    "    vec3 vColor = vec3(float(m_iPassIndex + 2), float(m_iSamplesPerPass), float(m_iMaxNumPasses)) * 0.125;\n"
    "    for (int s = 0; s < m_iSamplesPerPass; ++s) {\n"
    "      qvBeginSample(vec2(qv_PixelCoord) + vec2(0.5));\n"
    "      accumulate(o_color, vColor);\n"
    "      vec3 vOrigin;\n"
    "      vec3 vDirection;\n"
    "      if (m_hLens.GenerateRay(vec2(0.0), vOrigin, vDirection) != 0)\n"
    "        qvEmitRay(5, vOrigin, vDirection, 0.0, qv_Infinity, m_hEnvironment);\n"
    "    }\n"
    "  }\n";

inline std::string FixtureRenderers() {
  return std::string(
             "interface IIntegrator2 { vec2 Sample(int iSequence, int iIndex); }\n"
             "interface ILens { int GenerateRay(vec2 vFilm, out vec3 vOrigin, out vec3 vDirection); }\n"
             "class UtilityIntegrators {\n"
             "  static input int m_iTotalBudget = 1;\n"
             "  static input int m_iSequenceLength = 1;\n"
             "  static input int m_iNumSequences = 1;\n"
             "}\n"
             "class IntegratorRect : IIntegrator2 {\n"
             "  static input vec2 m_aSamples[];\n"
             "  vec2 Sample(int iSequence, int iIndex) { return m_aSamples[iIndex]; }\n"
             "}\n"
             "class IntegratorDisc : IIntegrator2 {\n"
             "  static input vec2 m_aSamples[];\n"
             "  vec2 Sample(int iSequence, int iIndex) { return m_aSamples[iIndex]; }\n"
             "}\n"
             "class IntegratorNone : IIntegrator2 { vec2 Sample(int iSequence, int iIndex) { return vec2(0.0); } }\n"
             "class LensFixture : ILens {\n"
             "  int GenerateRay(vec2 vFilm, out vec3 vOrigin, out vec3 vDirection) {\n"
             "    vOrigin = vec3(0.0);\n"
             "    vDirection = vec3(vFilm, -1.0);\n"
             "    return 1;\n"
             "  }\n"
             "}\n"
             "class EnvironmentFixture {\n"
             "  input vec3 m_vColor = vec3(0.0);\n"
             "  output vec3 o_color;\n"
             "  void Shade() { accumulate(o_color, m_vColor); }\n"
             "}\n"
             "class RendererMultiPass {\n") +
         kRendererBody + "}\nclass RendererTextureBake {\n" + kRendererBody + "}\n";
}

// The two standard renderers.
struct Kind {
  int type;
  const char* className;
  bool updatesEffects;  // UpdateEffect updates (and so compiles) the effects
};
inline const Kind kKinds[] = {{IRendererInterfaceMultiPass::kMultiPass, RendererMultiPass::kClassName, true},
                              {IRendererInterfaceMultiPass::kTextureBake, RendererTextureBake::kClassName, false}};
inline std::string KindName(const ::testing::TestParamInfo<Kind>& info) { return info.param.className; }

// The colour one sample of the fixture's frame program adds in a pass.
inline std::array<float, 3> PassColor(int pass, int samplesPerPass, int maxPasses) {
  return {(pass + 2) * 0.125f, samplesPerPass * 0.125f, maxPasses * 0.125f};
}

// A camera with the lens shader, clipping and update answer the test sets.
class FakeCamera : public Entities::ICamera {
 public:
  void SetRenderDimensions(unsigned int width, unsigned int height) override {
    renderWidth = width;
    renderHeight = height;
  }
  void Shutdown() override {}
  bool Update() override {
    ++updates;
    return updateAnswer;
  }
  Effects::IShader* GetLensShader() const override { return lens; }
  void GetClipping(ClipMode& mode, float& nearClip, float& farClip) const override {
    mode = ClipMode(clipMode);
    nearClip = clipNear;
    farClip = clipFar;
  }
  void AddCameraInstanceReference(Entities::ICameraInstance*) override {}
  void RemoveCameraInstanceReference(Entities::ICameraInstance*) override {}
  void ClearCameraInstanceReferences() override {}
  int GetReferenceCount() override { return 0; }
  bool HasReferences() override { return false; }
  Entities::ICameraInstance* GetHeadCameraInstanceReference() const override { return nullptr; }

  Effects::IShader* lens = nullptr;
  bool updateAnswer = true;
  int updates = 0;
  unsigned int renderWidth = 0;
  unsigned int renderHeight = 0;
  int clipMode = 1;
  float clipNear = 0.25f;
  float clipFar = 750.0f;
};

// Records the sampler calls as text; its control texture is a real one.
class RecordingSampler : public IAdaptiveFrameSampler {
 public:
  explicit RecordingSampler(IQuarvelContext* context) : m_context(context), m_texture(context->CreateTexImage2D()) {}
  ~RecordingSampler() override { m_context->DestroyTexImage2D(m_texture); }
  bool Init(IQuarvelContext*, int width, int height) override {
    calls.push_back("Init " + std::to_string(width) + " " + std::to_string(height));
    return initAnswer;
  }
  void Shutdown() override {}
  void InitPassSequence(int value) override { calls.push_back("InitPassSequence " + std::to_string(value)); }
  int SetPassResult(int pass, IFrameBuffer*) override {
    calls.push_back("SetPassResult " + std::to_string(pass));
    return 1;
  }
  void StartPassTest(int pass, IFrameBuffer*) override { aheadCalls.push_back("StartPassTest " + std::to_string(pass)); }
  void WaitPassTest() override { aheadCalls.push_back("WaitPassTest"); }
  void AcquireLock() override {}
  void ReleaseLock() override {}
  IQVTexImage2D* GetControlTexture() override { return m_texture; }
  AFSampleData* GetAFSampleData() override { return nullptr; }
  void GetDisplayChanList(std::vector<std::string>&) override {}
  void SetDisplayChan(int) override {}
  IDisplayDataServer* GetDisplayDataServer() override { return nullptr; }

  std::vector<std::string> calls;
  // The calls around a test run beside the pass.
  std::vector<std::string> aheadCalls;
  bool initAnswer = true;

 private:
  IQuarvelContext* m_context;
  IQVTexImage2D* m_texture;
};

// Records the session sizes; onInitSession runs inside InitSession.
class RecordingToneMap : public IToneMap {
 public:
  void InitSession(int width, int height) override {
    sessions.push_back({width, height});
    if (onInitSession) onInitSession();
  }
  void InitPass(int) override {}
  void Shutdown() override {}
  void MapColors(Color4fSSE*, Color4fSSE*) override {}

  std::vector<std::array<int, 2>> sessions;
  std::function<void()> onInitSession;
};

class RendererFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 12;
  static constexpr int kHeight = 9;

  void SetUp() override {
    QuarvelTestReset();
    context = GetMgrQuarvel()->CreateContext(GetMgrConsole(), true, true, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(context));
    Result result;
    ASSERT_TRUE(effects.Init(GetMgrConsole(), context, &result)) << result.ToString();
    ASSERT_TRUE(effects.SetOutputAttachmentIndex("o_color", 0));
    ASSERT_TRUE(effects.AddLibrary("renderers", FixtureRenderers(), &result)) << result.ToString();
    WriteSamples(2, 4, 1, Ramp(4));
    ASSERT_TRUE(integrators.Init(context, &effects));
    frameBuffer = CreateFrameBuffer();
    ASSERT_NE(frameBuffer, nullptr);
    ASSERT_TRUE(frameBuffer->Init(GetMgrConsole(), context, kWidth, kHeight));
    camera.lens = effects.CreateShader("LensFixture", &result);
    ASSERT_NE(camera.lens, nullptr) << result.ToString();
    cameraInstance.SetCamera(&camera);
  }
  void TearDown() override {
    // A test that stopped at a failure may leave the render thread in a
    // pass: it ends before the renderers it uses go.
    control.Abort();
    control.Shutdown();
    for (auto& renderer : renderers) renderer->Shutdown();
    renderers.clear();
    if (camera.lens != nullptr) effects.DestroyShader(camera.lens);
    if (frameBuffer != nullptr) frameBuffer->DeleteThis();
    integrators.Shutdown();
    effects.Shutdown();
    if (context != nullptr) GetMgrQuarvel()->DestroyContext(context);
    QuarvelTestReset();
  }

  // A new renderer of the type (deleted by the fixture), not initialised.
  RendererEffectBase* Make(int type) {
    IRenderer* renderer = CreateStdRenderer(type);
    EXPECT_NE(renderer, nullptr) << type;
    if (renderer == nullptr) return nullptr;
    renderers.emplace_back(renderer);
    return dynamic_cast<RendererEffectBase*>(renderer);
  }
  // A new renderer of the type, initialised at the fixture's size with the
  // fixture's camera; null (and a failure) when Init fails.
  RendererEffectBase* Ready(int type) {
    RendererEffectBase* renderer = Make(type);
    if (renderer == nullptr) return nullptr;
    const bool initialised = renderer->Init(&control, context, frameBuffer, &effects, &integrators);
    EXPECT_TRUE(initialised) << type;
    if (!initialised) return nullptr;
    EXPECT_TRUE(renderer->SetRenderResolution(kWidth, kHeight, false));
    renderer->SetCameraInstance(&cameraInstance);
    return renderer;
  }

  Effects::IParameter* Input(RendererEffectBase* renderer, const std::string& name) {
    Effects::IParameter* parameter = renderer->GetRendererShader()->GetParameter(name);
    EXPECT_NE(parameter, nullptr) << name;
    return parameter;
  }
  // The value of a renderer shader's input.
  template <class T>
  T Read(RendererEffectBase* renderer, const std::string& name) {
    T value{};
    Effects::IParameter* parameter = Input(renderer, name);
    EXPECT_TRUE(parameter != nullptr && parameter->Get(value)) << name;
    return value;
  }

  QVcontext ApiContext() const { return static_cast<QuarvelContextImp*>(context)->GetApiContext(); }
  QuarvelTestFrameInfo FrameInfo() const {
    QuarvelTestFrameInfo info = {};
    EXPECT_TRUE(QuarvelTestGetFrameInfo(ApiContext(), &info));
    return info;
  }
  // The float RGBA pixels of attachment 0, row by row.
  Color4f* Pixels() {
    return reinterpret_cast<Color4f*>(frameBuffer->GetAttachment(0)->GetClientBuffer());
  }
  Color4f& Pixel(int x, int y) { return Pixels()[y * kWidth + x]; }

  // One pass through the renderer's pass interface: the update, then the
  // pass; answers the pass's result.
  bool Pass(RendererEffectBase* renderer, int pass, int initialPass, int maxPasses, int samplesPerPass) {
    auto* passes = dynamic_cast<IRendererInterfaceMultiPass*>(renderer->GetInterface(0));
    EXPECT_NE(passes, nullptr);
    if (passes == nullptr) return false;
    passes->UpdateEffect(pass, initialPass, maxPasses, samplesPerPass);
    // The render control updates the effects before every pass.
    Result updated;
    EXPECT_TRUE(effects.Update(&updated)) << updated.ToString();
    int increment = 0;
    double renderMs = -1.0;
    double passMs = -1.0;
    const bool rendered = passes->RenderPass(increment, renderMs, passMs);
    EXPECT_EQ(increment, rendered ? 1 : 0);
    EXPECT_GE(renderMs, 0.0);
    EXPECT_GE(passMs, 0.0);
    return rendered;
  }

  ConsoleLines console;
  IQuarvelContext* context = nullptr;
  Effects::MgrEffects effects;
  MgrIntegrators integrators;
  IFrameBuffer* frameBuffer = nullptr;
  RendererControlMultiPass control;
  FakeCamera camera;
  Entities::CameraInstance cameraInstance;
  std::vector<std::unique_ptr<IRenderer>> renderers;
};

}  // namespace Orvex::Render::Testing
