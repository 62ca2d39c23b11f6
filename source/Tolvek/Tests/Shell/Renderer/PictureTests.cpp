// A whole frame on the render thread: the scene server puts one square mesh
// with a constant-colour surface and a sky into its world at the first
// application of changes, and the frame bitmap ends up holding the square
// over the sky, completed at the last pass, with one status line per pass.
// The same square glowing with a translated checker or noise texture shows
// the texture's pattern.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Entities/WorldStorageBase.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDib.h>

#include "Base/TolvekPalvio.h"
#include "RendererFixture.h"
#include "SceneShapes.h"
#include "Shell/TolvekPlugIn.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureFactory.h"

namespace {

// One square mesh of the rendered test scenes' shapes, in a constant colour
// or glowing with a texture read at the mesh's coordinates (0 to 1 over the
// square), and the standard environment surface showing a constant colour,
// built with the entity library.
class OneSquareScene {
 public:
  ~OneSquareScene() { Shutdown(); }

  bool Build(CTolvekPalvio& session, const Orvex::Vector3f& surface, const Orvex::Vector3f& sky) {
    m_effects = session.GetMgrEffects();
    Orvex::Effects::IShader* colour = Make("SurfaceConstantColor");
    Orvex::Effects::IShader* root = Make("SurfaceRoot");
    if (!colour || !root || !colour->SetParameter(nullptr, "m_vColor", surface) ||
        !root->SetParameter(nullptr, "m_rSurfaceShader", colour))
      return false;
    return Place(session, root, sky, 3.0f);
  }

  // The texture stays the caller's.
  bool BuildGlowing(CTolvekPalvio& session, Orvex::Effects::IShader* texture, const Orvex::Vector3f& sky,
                    float halfSize) {
    m_effects = session.GetMgrEffects();
    Orvex::Effects::IShader* glow = Make("SurfaceAssembly");
    Orvex::Effects::IShader* coords = Make("SurfaceMeshTextureCoords");
    Orvex::Effects::IShader* root = Make("SurfaceRoot");
    // The glow's light manager holds one instance of the null light (an
    // empty manager is an incomplete shader).
    Orvex::Effects::IShader* lights = Make("LightManager");
    Orvex::Effects::IShader* noLight = Make("LightInstanceStandard");
    Orvex::Effects::IParameter* slots = lights != nullptr ? lights->GetParameter("m_aLightInstances") : nullptr;
    Orvex::Result result;
    if (!texture || !glow || !coords || !root || !noLight || !slots || !slots->SetLength(1) ||
        !slots->Set(noLight, 0) || !glow->SetParameter(nullptr, "m_rLightManager", lights) ||
        !glow->SetParameter(nullptr, "m_rLuminosityColor", texture) ||
        !coords->SetParameter(nullptr, "m_rSurfaceShader", glow) || !coords->SetCoord(&result, "m_vCoord", "Coord") ||
        !root->SetParameter(nullptr, "m_rSurfaceShader", coords))
      return false;
    return Place(session, root, sky, halfSize);
  }

  void Shutdown() {
    if (m_instance) {
      m_instance->AssignMaterial(nullptr, 0);
      m_mesh.RemovePrimitiveInstanceReference(m_instance);
      m_storage.RemovePrimitiveInstance(m_instance);
      delete m_instance;
      m_instance = nullptr;
    }
    m_material.Shutdown();
    m_mesh.Shutdown();
    environment.Shutdown();
    for (auto shader = m_shaders.rbegin(); shader != m_shaders.rend(); ++shader) m_effects->DestroyShader(*shader);
    m_shaders.clear();
  }

  Orvex::Entities::DefaultPrimitive environment;

 private:
  bool Place(CTolvekPalvio& session, Orvex::Effects::IShader* root, const Orvex::Vector3f& sky, float halfSize) {
    Orvex::IQuarvelContext* context = session.GetQuarvelContext();
    if (!root->SetParameter(nullptr, "m_iMaxGIRays", 0)) return false;
    Orvex::Effects::IShader* skyColour = Make("TextureConstantColor");
    if (!skyColour || !skyColour->SetParameter(nullptr, "m_vColor", sky)) return false;
    if (!environment.Init(context, m_effects, "Background") ||
        !environment.ApplyShader("SurfaceEnvironmentPalvioGI"))
      return false;
    Orvex::Effects::IShader* background = environment.GetShader();
    for (const char* texture : {"m_rEnvironmentTexture", "m_rReflectionTexture", "m_rGITexture"})
      if (!background->SetParameter(nullptr, texture, skyColour)) return false;
    if (!background->SetParameter(nullptr, "m_iDoLocalGIBackgroundColor", 0)) return false;
    auto* square = new Orvex::Render::Testing::ShapeMeshServer(Orvex::Render::Testing::MakePlane(halfSize));
    if (!m_mesh.Init(context, square, true) || !m_mesh.BuildBuffers() || !m_material.Init(m_effects, root, "Square"))
      return false;
    m_instance = new Orvex::Entities::PrimitiveInstance();
    m_instance->SetIMeshPrimitive(&m_mesh);
    if (!m_instance->Init(context, new Orvex::Entities::PrimitiveInstanceServerBase(), true, 1) ||
        !m_storage.AddPrimitiveInstance(m_instance))
      return false;
    m_mesh.AddPrimitiveInstanceReference(m_instance);
    if (!m_instance->AssignMaterial(&m_material, 0) || !m_material.AddPrimitiveInstanceReference(m_instance, 0) ||
        !m_instance->UpdateTransform() || !m_material.Apply(m_instance, 0))
      return false;
    m_instance->SetIsOccluder(true, 0);
    Orvex::Result result;
    return m_instance->ApplyPrimitives() && m_instance->ApplyMaterials() && m_instance->ApplyProgramAttributes(0) &&
           m_effects->Update(&result) && m_instance->Update() && environment.Update();
  }

  Orvex::Effects::IShader* Make(const char* className) {
    Orvex::Effects::IShader* shader = m_effects->CreateShader(className, nullptr);
    if (shader) m_shaders.push_back(shader);
    return shader;
  }

  Orvex::Effects::IMgrEffects* m_effects = nullptr;
  std::vector<Orvex::Effects::IShader*> m_shaders;
  Orvex::Entities::MeshPrimitive m_mesh;
  Orvex::Entities::MaterialEffect m_material;
  Orvex::Entities::PrimitiveInstance* m_instance = nullptr;
  Orvex::Entities::WorldStorageBase m_storage;
};

struct Bgra {
  int b, g, r, a;
};

Bgra PixelAt(CUlvaneUiDib& bitmap, int x, int y) {
  // Bottom-up rows, as device-independent bitmaps keep them, 4 bytes each.
  const auto* bytes = static_cast<const unsigned char*>(bitmap.FindDIBBits());
  const unsigned char* p = bytes + (static_cast<size_t>(bitmap.Height() - 1 - y) * bitmap.Width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(RendererTest, AFrameShowsTheMeshOverTheEnvironment) {
  constexpr int kWidth = 64, kHeight = 48, kMaxPasses = 4;
  const Orvex::Vector3f kSquare(0.9f, 0.1f, 0.1f), kSky(0.1f, 0.3f, 0.8f);
  SetMaxPasses(kMaxPasses);
  OneSquareScene scene;
  ReleaseRendererFirst releaseFirst{renderer};
  CTolvekOnlineRenderer& r = Make(kWidth, kHeight);
  ASSERT_TRUE(r.Open());

  std::atomic<bool> built{false};
  server->onApply = [&](int applied) {
    if (applied != 1) return;
    built = scene.Build(*TolvekPlugIn()->Session(), kSquare, kSky);
    server->environment = &scene.environment;
  };
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return ControlState() == Orvex::Render::IRendererControl::kRenderState_Done; }));
  ASSERT_TRUE(built);
  EXPECT_TRUE(r.IsCompleted());
  EXPECT_EQ(TolvekPlugIn()->GetPassCount(), kMaxPasses - 1);
  EXPECT_EQ(server->applied, 1);

  CUlvaneUiDib* bitmap = r.LockFrame(server->GetView()->m_vp, false);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->Width(), kWidth);
  ASSERT_EQ(bitmap->Height(), kHeight);
  // The square (6 of the view's 24 units wide, around the origin) fills the
  // middle; the sky lies around it.
  const Bgra middle = PixelAt(*bitmap, kWidth / 2, kHeight / 2);
  const Bgra corners[] = {PixelAt(*bitmap, 1, 1), PixelAt(*bitmap, kWidth - 2, 1), PixelAt(*bitmap, 1, kHeight - 2),
                          PixelAt(*bitmap, kWidth - 2, kHeight - 2)};
  r.UnlockFrame();
  // The exposure at its defaults leaves flat colours as they are;
  // the display gamma is 1.
  auto expectColour = [](const Bgra& pixel, const Orvex::Vector3f& colour, const char* what) {
    EXPECT_NEAR(pixel.r, 255.0f * colour.x, 3.0f) << what;
    EXPECT_NEAR(pixel.g, 255.0f * colour.y, 3.0f) << what;
    EXPECT_NEAR(pixel.b, 255.0f * colour.z, 3.0f) << what;
    EXPECT_EQ(pixel.a, 255) << what;
  };
  expectColour(middle, kSquare, "the square");
  for (const Bgra& corner : corners) expectColour(corner, kSky, "the sky");

  // One status line per pass, in order, the last for the last pass.
  const std::vector<std::wstring> lines = StatusLines();
  ASSERT_FALSE(lines.empty());
  const std::wregex full(L"Vaxil: pass ([0-9]+)/4, [0-9]+\\.[0-9] ms, [0-9]+\\.[0-9]{2} s");
  const std::wregex preview(L"Vaxil: preview pass 1/([0-9]+), [0-9]+\\.[0-9] ms");
  int lastPass = 0;
  bool sawFull = false;
  for (const std::wstring& line : lines) {
    std::wsmatch match;
    if (std::regex_match(line, match, preview)) {
      EXPECT_FALSE(sawFull) << "a preview pass after a full one";
      continue;
    }
    ASSERT_TRUE(std::regex_match(line, match, full)) << std::string(line.begin(), line.end());
    const int pass = std::stoi(match[1].str());
    EXPECT_EQ(pass, lastPass + 1);
    lastPass = pass;
    sawFull = true;
  }
  EXPECT_EQ(lastPass, kMaxPasses);
}

// One row of a frame of the square (20 of the view's 24 units wide) glowing
// with the translator's texture over a blue sky: the row six pixels below
// the middle, which crosses the square halfway between the checks' edges of
// the tests' mappings. The translator is made from the content on the
// render thread, as the scene server would.
class TexturedSquareTest : public RendererTest {
 protected:
  static constexpr int kWidth = 64, kHeight = 48, kRow = kHeight / 2 + 6;

  std::vector<Bgra> Row(const KV_UUID& type, const CUlMpxTexture& content) {
    SetMaxPasses(4);
    OneSquareScene scene;
    std::unique_ptr<CTolvekTexture> texture;
    ReleaseRendererFirst releaseFirst{renderer};
    CTolvekOnlineRenderer& r = Make(kWidth, kHeight);
    std::vector<Bgra> row;
    EXPECT_TRUE(r.Open());
    std::atomic<bool> built{false};
    server->onApply = [&](int applied) {
      if (applied != 1) return;
      texture.reset(CreateTextureWrapper(type, server.get(), nullptr));
      built = texture != nullptr && texture->CreateShader(content) &&
              scene.BuildGlowing(*TolvekPlugIn()->Session(), texture->GetRootShader(), kSky, 10.0f);
      server->environment = &scene.environment;
    };
    EXPECT_TRUE(r.RenderFrame());
    EXPECT_TRUE(WaitFor([&] { return ControlState() == Orvex::Render::IRendererControl::kRenderState_Done; }));
    EXPECT_TRUE(built);
    CUlvaneUiDib* bitmap = r.LockFrame(server->GetView()->m_vp, false);
    if (bitmap != nullptr && bitmap->Width() == kWidth && bitmap->Height() == kHeight)
      for (int x = 0; x < kWidth; ++x) row.push_back(PixelAt(*bitmap, x, kRow));
    if (bitmap != nullptr) r.UnlockFrame();
    renderer->Abort();
    renderer.reset();
    texture.reset();
    return row;
  }

  static std::unique_ptr<CUlMpxTexture> Content(const KV_UUID& type) {
    auto content = std::unique_ptr<CUlMpxTexture>(UlMpxNewContentAs<CUlMpxTexture>(type, L"texture"));
    content->SetParameter(L"color-one", CUlMpxColor(0, 0, 0));
    content->SetParameter(L"color-two", CUlMpxColor(1, 1, 1));
    return content;
  }

  const Orvex::Vector3f kSky{0.1f, 0.3f, 0.8f};
};

TEST_F(TexturedSquareTest, ARedAndWhiteCheckerAlternatesAlongARow) {
  auto checker = Content(uuidBasicCheckerTextureType);
  checker->SetParameter(L"color-one", CUlMpxColor(1, 0, 0));
  checker->SetRepeat(KV_3dVector(2, 2, 2));  // four checks across the square
  const std::vector<Bgra> row = Row(uuidBasicCheckerTextureType, *checker);
  ASSERT_EQ(row.size(), static_cast<size_t>(kWidth));

  // Runs of red and of white pixels, in order; pixels of neither (the sky,
  // blends at a check's edge) end no run.
  enum Kind { kRed, kWhite };
  std::vector<std::pair<Kind, int>> runs;
  for (const Bgra& p : row) {
    const bool red = p.r > 230 && p.g < 25 && p.b < 25;
    const bool white = p.r > 230 && p.g > 230 && p.b > 230;
    if (!red && !white) continue;
    const Kind kind = red ? kRed : kWhite;
    if (runs.empty() || runs.back().first != kind) runs.emplace_back(kind, 0);
    ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 4u);
  int covered = 0;
  for (const auto& run : runs) {
    EXPECT_GE(run.second, 4);
    covered += run.second;
  }
  EXPECT_GE(covered, 40);  // the square covers most of the row
}

TEST_F(TexturedSquareTest, ANoiseTextureShowsVaryingGreysThatDoNotRepeat) {
  auto noise = Content(uuidNoiseTextureType);
  noise->SetParameter(L"octave-count", 3);
  noise->SetRepeat(KV_3dVector(4, 4, 4));
  const std::vector<Bgra> row = Row(uuidNoiseTextureType, *noise);
  ASSERT_EQ(row.size(), static_cast<size_t>(kWidth));

  std::vector<int> greys;
  for (const Bgra& p : row)
    if (std::abs(p.r - p.g) <= 2 && std::abs(p.g - p.b) <= 2) greys.push_back(p.g);
  ASSERT_GE(greys.size(), 40u);
  const auto [low, high] = std::minmax_element(greys.begin(), greys.end());
  EXPECT_GE(*high - *low, 40);
  EXPECT_GE(std::set<int>(greys.begin(), greys.end()).size(), 12u);
  // No shift of up to 16 pixels maps the row onto itself.
  for (size_t period = 1; period <= 16; ++period) {
    bool repeats = true;
    for (size_t i = 0; i + period < greys.size() && repeats; ++i) repeats = std::abs(greys[i] - greys[i + period]) <= 2;
    EXPECT_FALSE(repeats) << "the greys repeat every " << period << " pixels";
  }
}

}  // namespace
