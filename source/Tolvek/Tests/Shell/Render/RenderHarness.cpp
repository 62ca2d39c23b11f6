/*
 * Runs the host with the plug-in inside the test program and turns what a view has rendered into
 * pictures that tests can measure. The environment loads the plug-in once for the program, and
 * each test then gets a new document, fills it through the material and object helpers, opens a
 * view and asks for an image. The wait for an image, the projection helpers and the pipeline
 * lookups all work on the fixture's current view, so OpenView has to come before them. Two fields
 * remember whether and when the last image was taken, which is how a later image is told apart
 * from the picture before an edit.
 */
#include "RenderHarness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include <ui/TestControl.h>
#include <ulvane/KvXform.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvanePipeline.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekMpxEntryPoints.h"
#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekHUD.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekThreadedProgress.h"
#include "Shell/TolvekWorkState.h"

namespace {

// Longest wait for one image: the sanitizer build on a loaded machine.
constexpr int kImageTimeoutMs = 300000;

CTolvekPlugIn* g_plugIn = nullptr;

// Once for the whole program.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new RenderHarnessEnvironment);

// Seconds on the steady clock, so a change of the system time cannot upset the restart check in
// WaitForImage. The value has meaning as a difference between two calls.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A place outside the picture gives a default Rgb instead of reading past the pixels. CountAround
// and ColourAt rely on this when an object lies near or beyond the edge.
Rgb RenderedImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
  return m_pixels[size_t(y) * m_width + x];
}

RenderedImage RenderedImage::FromDib(const CUlvaneUiDib& dib) {
  RenderedImage image(dib.Width(), dib.Height());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      uint32_t bgr = 0;
      dib.GetPixel(x, y, bgr);
      // Red is the lowest byte of the packed value: 0x0000ff becomes (255, 0, 0) and 0xff0000
      // becomes (0, 0, 255).
      image.Set(x, y, Rgb{int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff)});
    }
  return image;
}

int RenderedImage::Count(bool (*accept)(const Rgb&)) const {
  int n = 0;
  for (const Rgb& c : m_pixels) n += accept(c) ? 1 : 0;
  return n;
}

int RenderedImage::CountNear(const Rgb& colour, int tolerance) const {
  int n = 0;
  for (const Rgb& c : m_pixels) n += c.IsNear(colour, tolerance) ? 1 : 0;
  return n;
}

// Averages the column and row indexes of the accepted pixels: hits in columns 3 and 4 of one row
// give x = 3.5. With no hit it returns false and leaves x and y as they were, which also avoids a
// division by zero.
bool RenderedImage::Centre(bool (*accept)(const Rgb&), double& x, double& y) const {
  double sx = 0, sy = 0;
  int n = 0;
  for (int j = 0; j < m_height; ++j)
    for (int i = 0; i < m_width; ++i)
      if (accept(At(i, j))) sx += i, sy += j, ++n;
  if (n == 0) return false;
  x = sx / n, y = sy / n;
  return true;
}

void RenderHarnessEnvironment::SetUp() {
  // The driver loads the render kit's module from the host library's folder
  // when it was built.
  const std::string renderKit = UlvaneRenderKitModulePath();
  // A kit that was not built is passed over and the setup goes on; one that is there but does not
  // load ends the setup here.
  if (UlvaneFileExists(renderKit)) {
    ASSERT_TRUE(UlvaneLoadRenderKitModule()) << renderKit;
  }
  // The host loads the plug-in's module after the render kit's, so the
  // module's static objects find the kit's entry points (the linear
  // workflow, the baking); here the plug-in is part of the program and has
  // no such objects, so the harness looks them up once the kit is loaded.
  TolvekLookUpMpxEntryPoints();
  // The module registers its pipeline class with its static objects; here
  // the plug-in is part of the program, so the harness does it.
  ASSERT_TRUE(RegisterDisplayPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline), TolvekPipelineUuid(), L"Vaxil", true, true));
  // Stored before loading is tried, so TearDown can still release the object when the load fails.
  // It stays null when an earlier assertion ended the setup, hence the null check there.
  g_plugIn = new CTolvekPlugIn();
  g_plugIn->SetPlugInFolder(std::string(TOLVEK_LAYOUT_DIR) + "/");
  std::string error;
  ASSERT_TRUE(CUlvanePlugInManager::LoadPlugInObject(*g_plugIn, error)) << error;
}

void RenderHarnessEnvironment::TearDown() {
  // The host is reset while the plug-in object still exists and its pipeline class is still
  // registered, since the views draw through that class.
  UlvaneApp().Reset();
  // Loaded without a module, so the host keeps no record to unload it by.
  if (g_plugIn) g_plugIn->OnUnloadPlugIn();
  delete g_plugIn;
  g_plugIn = nullptr;
  UnregisterDisplayPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline));
}

void RenderTest::SetUp() {
  ui::test::Reset();
  UlvaneApp().Reset();
  doc = UlvaneApp().NewDocument();
  // The example's settings (examples/Showroom.uvd): the linear workflow on
  // with a gamma of 2.2, so colours are decoded once and the picture is
  // encoded for the display.
  doc->SetLinearWorkflow(true, kShowroomGamma);
  // As the driver's "_VaxilHUD _Visible _No _Enter": the back buffer holds
  // the rendering alone.
  CTolvekHUD::SetVisible(false);
  // This state and the pass count below belong to the program, not to the document, so they are
  // set again for each test.
  CTolvekOnlineRendererPipeline::ResetFramesWithoutRenderer();
  TolvekPlugIn()->SetPassCount(-1);
}

void RenderTest::TearDown() {
  // A print's progress thread may still be making its window: the toolkit
  // and the host are reset only once it is gone.
  EXPECT_TRUE(UlvaneApp().RunUntil([] { return CThreadedProgressThread::LiveThreads() == 0; }, kImageTimeoutMs))
      << "a progress thread outlived its print";
  UlvaneApp().Reset();
  // Puts back what a test changed through RaytracedDisplayMode; the mode is shared by the whole
  // program and would carry the change into the next test.
  if (m_savedDisplayMode) {
    if (DisplayAttrsMgrListDesc* mode = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Raytraced with Vaxil"))
      mode->m_pAttrs->CopySettingsFrom(*m_savedDisplayMode);
    m_savedDisplayMode.reset();
  }
  CTolvekHUD::SetVisible(true);
  TolvekPlugIn()->SetPassCount(-1);
  if (m_olderRenderer) {
    // The default renderer is cleared before the module is unloaded, so the host is not left
    // naming a renderer that is gone.
    UlvaneApp().SetDefaultRenderApp(KV_UUID());
    CUlvanePlugInManager::UnloadPlugIn(m_olderRenderer->id);
  }
  ui::test::Reset();
}

// Returns the mode's live attributes, so a test's changes act on the mode itself.
CDisplayPipelineAttributes* RenderTest::RaytracedDisplayMode() {
  DisplayAttrsMgrListDesc* mode = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Raytraced with Vaxil");
  EXPECT_NE(mode, nullptr) << "the plug-in's display mode is missing";
  if (!mode || !mode->m_pAttrs) return nullptr;
  // Copied on the first call alone: a second copy would take in the test's own changes, and
  // TearDown would then restore those.
  if (!m_savedDisplayMode) {
    m_savedDisplayMode = std::make_unique<CDisplayPipelineAttributes>();
    m_savedDisplayMode->CopySettingsFrom(*mode->m_pAttrs);
  }
  return mode->m_pAttrs.get();
}

// Needs the document, so a fixture calls it after RenderTest::SetUp. Without asEngine the module
// is loaded but the default renderer stays as it is.
void RenderTest::LoadOlderRenderer(bool asEngine) {
  std::string error;
  m_olderRenderer = CUlvanePlugInManager::LoadPlugIn(PALVIO_MODULE_PATH, error);
  ASSERT_NE(m_olderRenderer, nullptr) << error;
  if (asEngine) {
    UlvaneApp().SetDefaultRenderApp(m_olderRenderer->id);
    TolvekPlugIn()->RefreshRenderEngine(false, doc);
  }
}

CUlvaneView* RenderTest::OpenView(const KV_3dPoint& from, const KV_3dPoint& to, int width, int height, int passes) {
  KV_3dmView record;
  record.m_name = KV_wString(L"Perspective");
  KV_3dVector direction = to - from;
  direction.Unitize();
  KV_3dVector up(0, 0, 1);
  // Looking almost straight up or down, z cannot serve as the up direction because it is parallel
  // to the view. From (0, 0, 10) to the origin direction.z is -1, so y is taken instead.
  if (std::abs(direction.z) > 0.999) up = KV_3dVector(0, 1, 0);
  record.m_vp.SetCameraFrame(from, direction, up);
  record.m_vp.SetTargetPoint(to);
  record.m_vp.SetCamera35mmLensLength(50);
  return OpenView(record, width, height, passes);
}

CUlvaneView* RenderTest::OpenView(const KV_3dmView& record, int width, int height, int passes) {
  CTolvekDocument().SetMaxNumPasses(passes);
  view = UlvaneApp().NewView(*doc, record, width, height);
  EXPECT_NE(view, nullptr);
  if (!view) return nullptr;
  const bool inMode = view->SetDisplayModeByName(L"Raytraced with Vaxil");
  EXPECT_TRUE(inMode) << "the plug-in's display mode is missing";
  if (!inMode) return nullptr;
  // A new view has no earlier image, so the first wait must not look for a restart.
  m_hasImage = false;
  return view;
}

// A failed wait fails the test but still returns, with an empty image; callers check IsEmpty
// before they measure.
RenderedImage RenderTest::RenderImage() {
  RenderedImage image;
  std::string why;
  if (!WaitForImage(image, why, kImageTimeoutMs)) ADD_FAILURE() << why;
  return image;
}

// Waits up to twice, each time for at most timeoutMs: for a restart if this view has already given
// an image, then for the end of the rendering. A second call with no edit in between therefore
// runs into the timeout, as nothing restarts the renderer. On failure the image is empty and why
// holds the reason.
bool RenderTest::WaitForImage(RenderedImage& image, std::string& why, int timeoutMs) {
  image = RenderedImage();
  if (!view) {
    why = "no view to render";
    return false;
  }
  if (m_hasImage) {
    // An edit since the last image restarts the renderer: its frame starts
    // again after that image was taken.
    const double since = m_lastImageAt;
    const bool restarted = UlvaneApp().RunUntil(
        [&] {
          CTolvekOnlineRendererPipeline* pipeline = Pipeline();
          CTolvekOnlineRenderer* renderer = pipeline ? pipeline->GetRenderer() : nullptr;
          // True once the renderer's start is later than the last image. With that image at 100 s
          // and the time now 103 s, a start at 101 gives 2 < 3 and passes, while a start at 90
          // gives 13 < 3 and keeps waiting.
          return renderer && renderer->SecondsSinceStart() < Now() - since;
        },
        timeoutMs);
    if (!restarted) {
      why = "the renderer did not restart after the last image";
      return false;
    }
  }
  view->Redraw(0);
  int state = 0;
  // Zero means keep waiting. The lambda stores the state that ended the wait, so that the check
  // below judges that same value: 1 is a finished image, and anything else is reported as a
  // failure.
  const bool ended = UlvaneApp().RunUntil([&] { return (state = TolvekWorkState()) != 0; }, timeoutMs);
  if (!ended || state != 1) {
    why = (ended ? "the rendering cannot finish: " : "the image never finished: ") + KV_Narrow(UlvaneApp().CommandLineText());
    return false;
  }
  // Draws the finished rendering into the back buffer before it is read below.
  view->DrawNow();
  m_hasImage = true;
  m_lastImageAt = Now();
  const CUlvaneUiDib* buffer = view->BackBuffer();
  if (!buffer || !buffer->IsValid()) {
    why = "the view has no back buffer";
    return false;
  }
  image = RenderedImage::FromDib(*buffer);
  return true;
}

bool RenderTest::Project(const KV_3dPoint& point, double& x, double& y) const {
  if (!view) return false;
  KV_Xform toScreen;
  if (!view->MainViewport().VP().GetXform(KV_world_cs, KV_screen_cs, toScreen)) return false;
  const KV_3dPoint p = toScreen * point;
  x = p.x, y = p.y;
  return true;
}

// Uses the view's present camera, so the image must have the view's size and camera. Coordinates
// are cut to whole pixels: 12.7 reads column 12.
Rgb RenderTest::ColourAt(const RenderedImage& image, const KV_3dPoint& point) const {
  double x = 0, y = 0;
  EXPECT_TRUE(Project(point, x, y));
  return image.At(static_cast<int>(x), static_cast<int>(y));
}

// Counts over a square, corners included, so the background there is tested too. The radius is
// measured along world x and suits views that see that axis across: a centre at column 40 and an
// edge at 52.5 give r = 13, a square of 27 by 27 pixels.
int RenderTest::CountAround(const RenderedImage& image, const KV_3dPoint& centre, double radius,
                            bool (*accept)(const Rgb&)) const {
  double cx = 0, cy = 0, ex = 0, ey = 0;
  EXPECT_TRUE(Project(centre, cx, cy));
  EXPECT_TRUE(Project(centre + KV_3dVector(radius, 0, 0), ex, ey));
  const int r = static_cast<int>(std::abs(ex - cx)) + 1;
  int n = 0;
  for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y)
    for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) n += accept(image.At(x, y)) ? 1 : 0;
  return n;
}

// Replaces doc and leaves view null, so object pointers from before the call must not be used and
// OpenView has to be called again.
bool RenderTest::SaveAndReopen(const std::string& path) {
  std::string error;
  if (!UlvaneApp().SaveDocument(*doc, path, error)) {
    ADD_FAILURE() << "cannot save " << path << ": " << error;
    return false;
  }
  EXPECT_TRUE(UlvaneApp().CloseDocument(doc));
  view = nullptr;
  doc = UlvaneApp().OpenDocument(path, error);
  if (!doc) {
    ADD_FAILURE() << "cannot open " << path << ": " << error;
    return false;
  }
  // Views that came back with the file are closed, leaving the test to open its own.
  for (CUlvaneView* saved : UlvaneApp().ViewsOf(doc)) UlvaneApp().CloseView(saved);
  return true;
}

void RenderTest::SetSolidBackground(const KV_Color& colour) {
  KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
  settings.m_background_style = 0;
  settings.m_background_color = colour;
  doc->SetRenderSettings(settings);
}

int RenderTest::AddEmissiveMaterial(const wchar_t* name, double r, double g, double b) {
  KV_Material material;
  material.m_material_name = KV_wString(name);
  // With a black diffuse colour the glow alone gives the object its colour, whatever the lights.
  material.SetDiffuse(KV_Color(0, 0, 0));
  // Maps 0 to 1 onto 0 to 255, rounded: 0.5 gives 128.
  material.SetEmission(KV_Color(int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5)));
  return doc->AddMaterial(material);
}

int RenderTest::AddContentMaterial(const wchar_t* name, const wchar_t* typeName,
                                   const std::function<void(CUlMpxContent&)>& change) {
  std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromTypeName(typeName));
  EXPECT_NE(content, nullptr) << "no content type " << KV_Narrow(typeName);
  if (!content) return -1;
  content->SetInstanceName(name);
  // Parameters are changed before the content is handed to the document, which then owns it; from
  // there on the attached pointer is used.
  if (change) change(*content);
  CUlMpxContent* attached = doc->AttachContent(std::move(content));
  EXPECT_NE(attached, nullptr);
  if (!attached) return -1;
  KV_Material material;
  material.m_material_name = KV_wString(name);
  // The document's material refers to the content by this id. The index returned is that of the
  // material, or -1 when the content could not be made or attached.
  material.m_rdk_material_instance_id = attached->InstanceId();
  return doc->AddMaterial(material);
}

CUlvaneObject* RenderTest::AddMesh(const KV_Mesh& mesh, const wchar_t* name, int materialIndex) {
  CUlvaneObjectAttributes attributes;
  attributes.m_name = KV_wString(name);
  attributes.m_material_index = materialIndex;
  attributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
  return doc->AddMeshObject(mesh, &attributes);
}

KV_Mesh BoxMesh(const KV_3dPoint& min, const KV_3dPoint& max) {
  KV_Mesh mesh;
  mesh.Reserve(8, 6);
  // The bits of i choose the corner: 1 for max x, 2 for max y, 4 for max z, so corner 5 is (max.x,
  // min.y, max.z). The faces below point outward as long as min is below max on each axis.
  for (int i = 0; i < 8; ++i)
    mesh.SetVertex(i, KV_3dPoint(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z));
  // Outward-facing quads: bottom, top, front (min y), back, left, right.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int f = 0; f < 6; ++f) mesh.SetQuad(f, faces[f][0], faces[f][1], faces[f][2], faces[f][3]);
  mesh.ComputeFaceNormals();
  mesh.ComputeVertexNormals();
  return mesh;
}

CUlvaneObject* RenderTest::AddBox(const KV_3dPoint& min, const KV_3dPoint& max, int materialIndex) {
  return AddMesh(BoxMesh(min, max), L"Box", materialIndex);
}

// Unlike BoxMesh, each face has four vertices of its own, 24 in all, because a shared corner could
// hold just one texture coordinate for its three faces.
CUlvaneObject* RenderTest::AddTexturedCube(const KV_3dPoint& min, const KV_3dPoint& max, int materialIndex) {
  KV_Mesh mesh;
  auto corner = [&](int i) {
    return KV_3dPoint(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
  };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < 4; ++k) {
      mesh.SetVertex(4 * f + k, corner(faces[f][k]));
      // Appended in the same order as the vertices, which keeps both lists in step: face 2 with k
      // = 3 is vertex 11, corner 4, at (0, 1).
      mesh.m_T.Append(KV_2fPoint{uv[k][0], uv[k][1]});
    }
    mesh.SetQuad(f, 4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3);
  }
  mesh.ComputeFaceNormals();
  mesh.ComputeVertexNormals();
  return AddMesh(mesh, L"Cube", materialIndex);
}

CUlvaneObject* RenderTest::AddSphere(const KV_3dPoint& centre, double radius, int materialIndex) {
  auto sphere = std::make_unique<CUlvaneSphereObject>(centre, radius, 32);
  CUlvaneObjectAttributes& attributes = sphere->AttributesForChange();
  attributes.m_name = KV_wString(L"Sphere");
  attributes.m_material_index = materialIndex;
  // Makes the index above count for the object itself instead of its layer's material.
  attributes.m_material_source = CUlvaneObjectAttributes::material_from_object;
  return doc->AddObject(std::move(sphere));
}

// True when exactly one object was transformed. A move can replace the object, so look it up again
// by its id before using it further.
bool RenderTest::Move(CUlvaneObject* object, const KV_3dVector& by) {
  return doc->TransformObjects({object}, KV_Xform::Translation(by)) == 1;
}

// Null without a view, and also when the view draws through another kind of pipeline.
CTolvekOnlineRendererPipeline* RenderTest::Pipeline() const {
  return view ? dynamic_cast<CTolvekOnlineRendererPipeline*>(view->DisplayPipeline()) : nullptr;
}

CTolvekDocumentSceneServer* RenderTest::Scene() const {
  CTolvekOnlineRendererPipeline* pipeline = Pipeline();
  return pipeline ? pipeline->GetSceneServerIfAny() : nullptr;
}
