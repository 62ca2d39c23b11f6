// The document scene's view, environment and bounds: environment snapshots
// update the wrapper in place or replace it (never leaving the scene
// without one), a picture (also an override texture of the older
// renderer's settings) whose rows fail in the run falls back to the
// background colour, the wallpaper fill of a bitmap that cannot be read
// leaves the view background as it was, the wallpaper is gathered again
// only for another image, the older renderer's view data reaches the lens,
// and growing bounds queue what follows them without asking for a restart
// under the queue's lock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ulvane/MpxContent.h>
#include <vispund/Vispund.h>

#include "../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "HalfReadableTexture.h"
#include "SceneFromDocumentFixture.h"
#include "ShaderTree.h"
#include "TestImages.h"
#include "Textures/TolvekEnvironmentWrapper.h"
#include "Textures/TolvekPalvioGIEnvironment.h"

namespace {

using namespace std::chrono_literals;

const KV_UUID kFailingType = KV_UuidFromString(L"7A3C0E52-4B19-4D6E-8F20-5C1D9E7B3A04");

// An environment whose first build always fails.
class FailingEnvironment : public CTolvekEnvironmentWrapper {
 public:
  explicit FailingEnvironment(ITolvekSceneServer* server) : CTolvekEnvironmentWrapper(server) {
    SetTypeId(kFailingType);
    ++made;
  }
  ~FailingEnvironment() override { ++destroyed; }
  IShader* GetBackgroundTexture() override { return BlackTexture(); }
  IShader* GetReflectionTexture() override { return BlackTexture(); }
  IShader* GetGITexture() override { return BlackTexture(); }
  bool VisitShaderParameter(const std::string&, IParameter*) override { return false; }
  static inline int made = 0, destroyed = 0;
};

class EnvironmentScene : public CTolvekDocumentSceneServer {
 public:
  using CTolvekDocumentSceneServer::CTolvekDocumentSceneServer;
  CTolvekEnvironmentWrapper* MakeEnvironmentWrapper(const KV_UUID& type) override {
    if (type == kFailingType) return new FailingEnvironment(this);
    return CTolvekDocumentSceneServer::MakeEnvironmentWrapper(type);
  }
  bool UpdateEnvironment(CTolvekEnvironmentSettings* settings) override {
    ++environmentUpdates;
    return CTolvekDocumentSceneServer::UpdateEnvironment(settings);
  }
  bool UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) override {
    ++groundPlaneUpdates;
    return CTolvekDocumentSceneServer::UpdateGroundPlane(record);
  }
  CTolvekEnvironmentWrapper* Environment() const { return m_pEnvironment; }
  int environmentUpdates = 0;
  int groundPlaneUpdates = 0;
};

// Records the primitive the renderer takes as the environment, and the
// lens's depth-of-field updates.
class EnvironmentRenderer : public RecordingRenderer {
 public:
  using RecordingRenderer::RecordingRenderer;
  bool SetEnvironment() override {
    taken.push_back(GetSceneServer()->GetEnvironmentPrimitive());
    return true;
  }
  void SetDepthOfField() override { ++depthOfField; }
  std::vector<void*> taken;
  int depthOfField = 0;
};

class SceneEnvironment : public SceneFromDocumentTest {
 protected:
  void StartScene(const CDisplayPipelineAttributes* attributes = nullptr) {
    Start<EnvironmentScene>(attributes);
    renderer = std::make_unique<EnvironmentRenderer>(scene.get());
    scene->SetRenderer(renderer.get());
  }
  EnvironmentScene& Scene() { return static_cast<EnvironmentScene&>(*scene); }
  EnvironmentRenderer& Renderer() { return static_cast<EnvironmentRenderer&>(*renderer); }
  void SetBackground(int style, const KV_Color& colour = KV_Color(255, 0, 0)) {
    KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
    settings.m_background_style = style;
    settings.m_background_color = colour;
    doc->Properties().SetRenderSettings(settings);
  }
  // Makes an environment of the type the document's current one.
  void UseEnvironment(const KV_UUID& type) {
    CUlMpxContent* attached = doc->AttachContent(std::make_unique<CUlMpxEnvironment>(type, L"environment"));
    ASSERT_NE(attached, nullptr);
    doc->SetCurrentContentInstanceId(L"environment", attached->InstanceId());
  }
  // The environment event as the event machine sends it, then a pass.
  void EnvironmentChanged() {
    scene->OnEnvironmentChanged(*doc, doc->CurrentContentInstanceId(L"environment"));
    Apply();
  }
  std::string BackgroundColour() {
    const ShaderTree tree = DumpShaderTree(scene->GetEnvironmentTexture());
    auto it = tree.find("m_vColor");
    return it == tree.end() ? "(none)" : it->second;
  }
  ConsoleLines console;
};

TEST_F(SceneEnvironment, ASnapshotOfTheSameTypeUpdatesTheWrapperAndAnotherTypeReplacesIt) {
  SetBackground(0, KV_Color(255, 0, 0));
  StartScene();
  Apply();
  CTolvekEnvironmentWrapper* basic = Scene().Environment();
  ASSERT_NE(basic, nullptr);
  void* first = scene->GetEnvironmentPrimitive();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Renderer().taken, std::vector<void*>{first}) << "the renderer takes the first environment";
  EXPECT_EQ(BackgroundColour(), "(1, 0, 0)");

  SetBackground(0, KV_Color(0, 255, 0));
  EnvironmentChanged();
  EXPECT_EQ(Scene().Environment(), basic) << "the same type is updated in place";
  EXPECT_EQ(scene->GetEnvironmentPrimitive(), first);
  EXPECT_EQ(Renderer().taken.size(), 1u);
  EXPECT_EQ(BackgroundColour(), "(0, 1, 0)");

  const KV_UUID tracker = KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID);
  UseEnvironment(tracker);
  SetBackground(3);
  EnvironmentChanged();
  ASSERT_NE(dynamic_cast<CTolvekPalvioGIEnvironment*>(Scene().Environment()), nullptr);
  EXPECT_EQ(Scene().Environment()->TypeId(), tracker);
  void* second = scene->GetEnvironmentPrimitive();
  EXPECT_NE(second, first);
  EXPECT_EQ(Renderer().taken, (std::vector<void*>{first, second})) << "the renderer takes the new primitive";
  const ShaderTree surface = DumpShaderTree(Scene().Environment()->GetSurfaceShader());
  EXPECT_EQ(surface.at("m_rAtmosphereShader"), "AtmosphereNull");
  EXPECT_EQ(surface.at("m_iDoAtmosphere"), "0");

  SetBackground(0, KV_Color(0, 0, 255));
  EnvironmentChanged();
  EXPECT_EQ(Scene().Environment()->TypeId(), uuidBasicEnvironmentType);
  EXPECT_EQ(Renderer().taken.size(), 3u);
  EXPECT_EQ(Renderer().taken.back(), scene->GetEnvironmentPrimitive());
  EXPECT_EQ(BackgroundColour(), "(0, 0, 1)");
}

TEST_F(SceneEnvironment, AWrapperThatCannotBeMadeLeavesTheOldOneRendering) {
  FailingEnvironment::made = FailingEnvironment::destroyed = 0;
  StartScene();
  Apply();
  CTolvekEnvironmentWrapper* basic = Scene().Environment();
  void* primitive = scene->GetEnvironmentPrimitive();
  ASSERT_NE(primitive, nullptr);
  console.Clear();

  UseEnvironment(kFailingType);
  SetBackground(3);
  EnvironmentChanged();
  EXPECT_EQ(FailingEnvironment::made, 1);
  EXPECT_EQ(FailingEnvironment::destroyed, 1) << "the wrapper that failed is deleted";
  EXPECT_EQ(Scene().Environment(), basic);
  EXPECT_EQ(scene->GetEnvironmentPrimitive(), primitive);
  EXPECT_EQ(Renderer().taken.size(), 1u) << "the renderer keeps the environment it has";
  const std::vector<std::string> errors = console.Lines(Orvex::IConsole::kError);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "DocumentSceneServer::UpdateEnvironment: Failed to initialize Environment\n"),
            errors.end());

  // The next snapshot of the old type finds the old wrapper and updates it.
  SetBackground(0, KV_Color(0, 255, 0));
  EnvironmentChanged();
  EXPECT_EQ(Scene().Environment(), basic);
  EXPECT_EQ(BackgroundColour(), "(0, 1, 0)");
}

// The environment's picture is read on another thread after the run's
// environment took its texture. Rows that fail there have the run translate
// the environment again: it shows the background colour, as for a picture
// that cannot be opened, with the failure one warning and no error.
TEST_F(SceneEnvironment, APictureWhoseRowsFailInTheRunShowsTheBackgroundColour) {
  std::atomic<bool> rowsFail{true};
  SetBackground(3, KV_Color(0, 255, 0));
  StartScene();
  Apply();
  auto environment = std::make_unique<CUlMpxEnvironment>(uuidBasicEnvironmentType, L"environment");
  auto* picture = new HalfReadableTexture(rowsFail);
  picture->SetChildSlotName(L"background");
  ASSERT_TRUE(environment->AddChild(picture));
  CUlMpxContent* attached = doc->AttachContent(std::move(environment));
  ASSERT_NE(attached, nullptr);
  doc->SetCurrentContentInstanceId(L"environment", attached->InstanceId());
  console.Clear();
  EnvironmentChanged();
  EXPECT_EQ(BackgroundColour(), "(0, 1, 0)");
  const std::vector<std::string> warnings = console.Lines(Orvex::IConsole::kWarning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Content Manager::GetBitmapTexture: Failed to read texture\n"),
            1);
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError), std::vector<std::string>{});
}

// The display mode's wallpaper fill of a bitmap that cannot be read (a
// file that is not there, or one cut short), applied in a change run,
// leaves the view background as it was: the mode's gradient stays; after a
// wallpaper that read, the camera sees the document's own background.
TEST_F(SceneEnvironment, AWallpaperFillOfAnUnreadableBitmapInARunLeavesTheViewBackgroundAsItWas) {
  const std::string missing = TestImageFolder::Get().WriteBmp("gone-in-a-run.bmp", RampImage(4, 2));
  ASSERT_FALSE(missing.empty());
  std::filesystem::remove(missing);
  const std::string cut = TestImageFolder::Get().WriteCutShortBmp("cut-short-in-a-run.bmp");
  const std::string readable = TestImageFolder::Get().WriteBmp("wallpaper-in-a-run.bmp", RampImage(4, 2));
  ASSERT_FALSE(cut.empty() || readable.empty());
  SetBackground(0, KV_Color(0, 0, 255));
  CDisplayPipelineAttributes attributes;
  attributes.m_BackgroundMode = CDisplayPipelineAttributes::bg_gradient_2;
  StartScene(&attributes);
  Apply();
  auto shown = [&] { return DumpShaderTree(scene->GetEnvironmentTexture()).at(""); };
  ASSERT_EQ(shown(), "TextureGradient");

  const struct {
    const char* name;
    std::string file;
    const char* shown;
  } steps[] = {
      {"a file that is not there after a gradient", missing, "TextureGradient"},
      {"a file cut short after a gradient", cut, "TextureGradient"},
      {"a file that reads", readable, "TextureMpxAdjustment"},
      {"a file cut short after a wallpaper", cut, "TextureConstantColor"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    attributes.m_BackgroundMode = CDisplayPipelineAttributes::bg_bitmap;
    attributes.m_BackgroundBitmap = KV_wString(KV_Widen(step.file).c_str());
    console.Clear();
    scene->OnDisplayAttributesChanged(&attributes);
    Apply();
    EXPECT_EQ(shown(), step.shown);
    const bool read = step.file == readable;
    const std::vector<std::string> warnings = console.Lines(Orvex::IConsole::kWarning);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("failed to initialize") != std::string::npos; }),
              read ? 0 : 1);
  }
  EXPECT_EQ(BackgroundColour(), "(0, 0, 1)");
}

// The older renderer's settings name a planar background or a reflection
// map whose rows fail in the run that applies them: the environment asks
// for the texture again, as the run's materials do, and shows what it
// showed before (its own background and reflections), not an empty
// texture; once the rows read, the next application shows the image.
TEST_F(SceneEnvironment, AnOverrideTextureWhoseRowsFailInTheRunLeavesTheEnvironmentsOwn) {
  using Row = CTolvekPelkDocumentData::Row;
  std::atomic<bool> rowsFail{true};
  // A picture of its own size for each override: no image of one is cached
  // for the other.
  auto attachPicture = [&](int width) {
    auto* picture = new HalfReadableTexture(rowsFail);
    picture->SetInstanceId(KV_CreateUuid());
    picture->SetParameter(L"pixel-width", CUlMpxVariant(width));
    picture->SetParameter(L"pixel-height", CUlMpxVariant(8));
    return doc->AttachContent(std::unique_ptr<CUlMpxContent>(picture));
  };
  SetBackground(0, KV_Color(0, 255, 0));
  StartScene();
  Apply();
  const struct {
    const char* name;
    Row on, amount, texture;
    const char* input;
    int width;
  } overrides[] = {
      {"planar background", Row::kPlanarBackgroundOn, Row::kPlanarBackgroundAmount, Row::kPlanarBackground,
       "m_rEnvironmentTexture", 8},
      {"reflection map", Row::kReflectionMapOn, Row::kReflectionMapAmount, Row::kReflectionMap, "m_rReflectionTexture",
       16},
  };
  for (const auto& o : overrides) {
    SCOPED_TRACE(o.name);
    rowsFail = true;
    const CUlMpxContent* attached = attachPicture(o.width);
    ASSERT_NE(attached, nullptr);
    auto shown = [&] {
      const ShaderTree surface = DumpShaderTree(Scene().Environment()->GetSurfaceShader());
      std::string text;
      for (const auto& [path, value] : surface)
        if (path.rfind(o.input, 0) == 0) text += path + " = " + value + "\n";
      return text;
    };
    const std::string own = shown();
    // Settings that show the texture alone.
    CTolvekPelkDocumentData data = *scene->LockPelkDocumentData();
    scene->UnlockPelkDocumentData();
    data.Value(o.on).SetValue(true);
    data.Value(o.amount).SetValue(1.0f);
    data.Value(o.texture).SetValue(attached->InstanceId());
    data.RefreshTextures();
    auto applySettings = [&] {
      {
        CTolvekScopedLock lock(*scene->GetLock());
        scene->GetChangeQueue().SetPelkDocumentData(data);
      }
      Apply();
    };
    console.Clear();
    applySettings();
    EXPECT_EQ(shown(), own);
    const std::vector<std::string> warnings = console.Lines(Orvex::IConsole::kWarning);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Content Manager::GetBitmapTexture: Failed to read texture\n"),
              1);

    // The rows read now: the texture shows.
    rowsFail = false;
    data.Value(o.amount).SetValue(0.999f);
    applySettings();
    EXPECT_NE(shown(), own);
    // Off again for the next override.
    data.Value(o.on).SetValue(false);
    applySettings();
    EXPECT_EQ(shown(), own);
  }
}

TEST_F(SceneEnvironment, AWallpaperBackgroundIsGatheredAgainOnlyForAnotherImage) {
  KV_3dmView before = *[&] {
    SetBackground(1);
    StartScene();
    Apply();
    return scene->GetView();
  }();
  before.m_image_file_name = KV_wString(L"Wall.bmp");
  struct Case {
    const char* name;
    int style;
    const wchar_t* file;
    bool gray;
    bool gathered;
  };
  for (const Case& c : {Case{"the same image in other case", 1, L"WALL.BMP", false, false},
                        Case{"another image", 1, L"Other.bmp", false, true},
                        Case{"the image in grey", 1, L"Wall.bmp", true, true},
                        Case{"another image without a wallpaper background", 0, L"Other.bmp", false, false}}) {
    SCOPED_TRACE(c.name);
    SetBackground(c.style);
    KV_3dmView now = before;
    now.m_image_file_name = KV_wString(c.file);
    now.m_image_gray = c.gray;
    Scene().environmentUpdates = 0;
    renderer->Forget();
    scene->OnViewChanged(before, now);
    EXPECT_TRUE(scene->HasViewChanged());
    EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "restart now", "restart"}));
    Apply();
    EXPECT_EQ(Scene().environmentUpdates, c.gathered ? 1 : 0);
  }
}

TEST_F(SceneEnvironment, OlderRendererViewDataOfTheScenesViewportReachesTheLens) {
  StartScene();
  Apply();
  // The scene's data differs from what the view's data reads as.
  *scene->LockPelkViewData()->Find(CTolvekPelkViewData::Key(0)) = CUlMpxVariant(12345);
  scene->UnlockPelkViewData();
  renderer->Forget();

  KV_Viewport other = scene->GetView()->m_vp;
  other.m_viewport_id = KV_CreateUuid();
  scene->OnPalvio2ViewChanged(&other);
  scene->OnPalvio2ViewChanged(nullptr);
  EXPECT_FALSE(scene->GetChangeQueue().HasPendingPelkViewData()) << "another viewport's change is ignored";
  EXPECT_TRUE(renderer->Calls().empty());

  KV_Viewport own = scene->GetView()->m_vp;
  scene->OnPalvio2ViewChanged(&own);
  EXPECT_TRUE(scene->GetChangeQueue().HasPendingPelkViewData());
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "restart now", "restart"}));
  renderer->Forget();
  Apply();
  EXPECT_EQ(Renderer().depthOfField, 1);
  EXPECT_EQ(renderer->Calls(), (std::vector<std::string>{"begin", "restart now", "restart"}));
  CTolvekPelkViewData read;
  read.Read(own);
  EXPECT_TRUE(*scene->LockPelkViewData() == read);
  scene->UnlockPelkViewData();

  // The same data once more reaches the scene but leaves the lens alone.
  scene->OnPelkViewDataChanged(read);
  EXPECT_EQ(Renderer().depthOfField, 1);
}

// A display mode with its own light (lighting scheme 3).
CDisplayPipelineAttributes OwnLights() {
  CDisplayPipelineAttributes attributes;
  attributes.m_LightingScheme = CDisplayPipelineAttributes::ls_custom;
  KV_Light light;
  light.m_style = KV_Light::world_directional_light;
  light.m_direction = KV_3dVector(0, 0, -1);
  attributes.m_Lights.push_back(light);
  return attributes;
}

TEST_F(SceneEnvironment, GrowingBoundsQueueWhatFollowsThemAndABoxInsideNothing) {
  OlderRendererCurrent older;
  ASSERT_TRUE(older.IsCurrent());
  doc->Sun().m_on = true;
  const int infinite = doc->AddInstanceDefinition(L"palvio$prim$infinite$plane", {});
  CUlvaneInstanceObject* plane = doc->AddInstanceObject(infinite, KV_Xform::Identity());
  const CDisplayPipelineAttributes ownLights = OwnLights();

  // The document's sun counts with the document's lights; the display
  // mode's own lights restart the renderer at once.
  struct Case {
    const char* name;
    const CDisplayPipelineAttributes* attributes;
    KV_3dPoint at;
    bool grows;
  };
  for (const Case& c : {Case{"inside", &ownLights, KV_3dPoint(0, 0, 0), false},
                        Case{"outside, the document's lights", nullptr, KV_3dPoint(120, 0, 0), true},
                        Case{"outside, the display mode's lights", &ownLights, KV_3dPoint(120, 0, 0), true}}) {
    SCOPED_TRACE(c.name);
    StopScene();
    StartScene(c.attributes);
    Apply();
    Scene().groundPlaneUpdates = 0;
    std::vector<bool> heldAtRestart;
    renderer->onRestart = [&] { heldAtRestart.push_back(scene->GetChangeQueue().IsHeldByCaller()); };
    renderer->Forget();
    CUlvaneMeshObject* box = AddBox(c.at);
    scene->OnObjectAdded(*doc, *box);
    CTolvekChangeQueue& queue = scene->GetChangeQueue();
    EXPECT_EQ(queue.HasViewChanged(), c.grows);
    EXPECT_EQ(queue.HasPendingSun(), c.grows && !c.attributes);
    EXPECT_EQ(queue.GetPendingMeshCount(Id(plane)) > 0, c.grows) << "the infinite plane follows the bounds";
    const std::vector<std::string> calls = renderer->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "restart now"), c.grows && c.attributes ? 1 : 0);
    EXPECT_FALSE(heldAtRestart.empty());
    EXPECT_EQ(std::count(heldAtRestart.begin(), heldAtRestart.end(), true), 0) << "a restart under the queue's lock";
    EXPECT_EQ(scene->GetSceneBoundingBox().m_max.x, c.grows ? 121.0 : 50.0);
    Apply();
    EXPECT_EQ(Scene().groundPlaneUpdates, c.grows ? 1 : 0);
    doc->DeleteObject(box);
  }
}

TEST_F(SceneEnvironment, ObjectsAddedWhileAnotherThreadAppliesTheQueueEndWithoutDeadlock) {
  const CDisplayPipelineAttributes attributes = OwnLights();
  StartScene(&attributes);
  Apply();
  // A restart waits for the render thread's next pass to take the queue, as
  // the render loop makes a forced restart wait.
  std::mutex lock;
  std::condition_variable applied;
  int passes = 0;
  std::atomic<bool> adding{true};
  std::atomic<int> stuck{0};
  const std::thread::id adder = std::this_thread::get_id();
  renderer->onRestart = [&] {
    if (std::this_thread::get_id() != adder) return;
    std::unique_lock<std::mutex> guard(lock);
    const int seen = passes;
    if (!applied.wait_for(guard, 20s, [&] { return passes > seen; })) ++stuck;
  };
  auto render = std::async(std::launch::async, [&] {
    while (adding) {
      Apply();
      (void)scene->GetSceneBoundingBox();
      scene->UpdateDefaultLight();
      std::lock_guard<std::mutex> guard(lock);
      ++passes;
      applied.notify_all();
    }
  });
  for (int i = 1; i <= 12 && stuck == 0; ++i) {
    CUlvaneMeshObject* box = AddBox(KV_3dPoint(50.0 * i, 0, 0));
    scene->OnObjectAdded(*doc, *box);
  }
  adding = false;
  render.get();
  EXPECT_EQ(stuck, 0) << "a restart was asked for while the queue's lock was held";
  EXPECT_EQ(scene->GetSceneBoundingBox().m_max.x, 601.0);
}

}  // namespace
