// Images that cannot be read, rendered through the host. The renderer's
// change runs read their bitmaps' rows on another thread; what the view
// shows is still what a read at once gives. An environment whose picture is
// missing and a missing wallpaper show the render settings' background
// colour, also in a mirror ball; a material's missing bitmap shows the
// channel's colour and a missing bump bitmap no bump. A missing file is the
// user's, not the program's fault: it is reported as a warning, never as an
// error (which the console raises as an assertion report). Every holder of
// a picture file (the environment, also under the older renderer, the
// wallpaper, the display mode's background, a material's bitmap and bump,
// the ground plane's material, a light dome's sky, built in code and read
// from a document's text, and the older renderer's planar background and
// reflection map) shows the picture in the next image once the file
// appears and an edit asks for it again, and once an edit puts its file
// name right. A picture whose rows fail on the reads' thread shows the
// same as one that cannot be opened, also where materials and the ground
// plane show the background.

#include <Orvex/IAssertHandler.h>
#include <gtest/gtest.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDocumentFile.h>
#include <ulvane/UlvaneImage.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "../../Scene/HalfReadableTexture.h"
#include "../../Textures/TestImages.h"
#include "RenderHarness.h"

namespace {

// The passes' sampling leaves a few levels of noise on a flat colour.
constexpr int kNoise = 8;
const Rgb kBackground{40, 90, 200};
const char kReadFailure[] = "Content Manager::GetBitmapTexture: Failed to read texture\n";
const char kSkyReadFailure[] = "Palvio Lightdome: the dome texture could not be read; the dome lights with its colour\n";
const char kSkyId[] = "5C7A1E20-3B4D-4F61-9A05-3C7D2E1B6F31";

bool Reddish(const Rgb& c) { return c.r > 30 && c.r > 2 * c.g && c.r > 2 * c.b; }

// What the files hold once they are written: a plain red picture, and for
// the bump grey stripes two texels wide.
CUlvaneImage RedPicture() { return PlainImage(4, 4, 0.8f, 0.05f, 0.05f); }
CUlvaneImage Stripes() {
  CUlvaneImage image(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float v = (x / 2) % 2 == 0 ? 1.0f : 0.0f;
      image.SetPixel(x, y, v, v, v);
    }
  return image;
}

// Keeps the assertions raised on any thread while it is the active handler.
class RecordingAssertHandler : public Orvex::IAssertHandler {
 public:
  int Assert(const char*, int, const char*, const char* message) override {
    std::lock_guard<std::mutex> guard(m_lock);  // render and UI threads may both assert
    m_messages.push_back(message ? message : "");
    return kContinue;
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> guard(m_lock);  // as above
    return m_messages;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_messages;
};

class MissingImageRender;

// One image the document names before its file exists: what builds the
// scene around it, what the view must show without it and with it, the
// edit that asks for it again once it is written, and the edit that puts
// its file name right.
struct MissingImageCase {
  const char* name;
  const char* file;
  bool hdr;
  CUlvaneImage (*picture)();
  void (MissingImageRender::*build)(const std::string& file);
  void (MissingImageRender::*expectWithout)(const RenderedImage& image);
  // An edit after which the image is asked for again under its name.
  void (MissingImageRender::*askAgain)();
  // The user's edit that names another file.
  void (MissingImageRender::*rename)(const std::string& file);
  void (MissingImageRender::*expectWith)(const RenderedImage& image);
  // The warning that says the file cannot be read.
  const char* warning = kReadFailure;
};

void PrintTo(const MissingImageCase& c, std::ostream* out) { *out << c.name; }

class MissingImageRender : public RenderTest, public ::testing::WithParamInterface<MissingImageCase> {
 public:
  // The environment: a basic environment whose own background colour is
  // yellow, its "background" an HDR picture of the file.
  void BuildEnvironment(const std::string& file) {
    std::unique_ptr<CUlMpxContent> picture(UlMpxContentFactories().NewContentFromTypeName(L"hdr-texture"));
    ASSERT_NE(picture, nullptr);
    picture->SetParameter(L"filename", CUlMpxVariant(KV_Widen(file).c_str()));
    BuildEnvironmentAround(std::move(picture));
  }
  // The same environment around the picture given.
  void BuildEnvironmentAround(std::unique_ptr<CUlMpxContent> picture) {
    std::unique_ptr<CUlMpxContent> environment(UlMpxContentFactories().NewContentFromTypeName(L"basic-environment"));
    ASSERT_NE(environment, nullptr);
    environment->SetParameter(L"background-color", CUlMpxVariant(CUlMpxColor(0.9f, 0.9f, 0.1f)));
    environment->SetParameter(L"background-projection", CUlMpxVariant(L"equirect"));
    picture->SetParameter(L"input-projection", CUlMpxVariant(L"equirect"));
    picture->SetChildSlotName(L"background");
    environment->AddChild(picture.release());
    CUlMpxContent* attached = doc->AttachContent(std::move(environment));
    ASSERT_NE(attached, nullptr);
    m_edited = attached->FindChild(L"background");
    doc->SetCurrentContentInstanceId(L"environment", attached->InstanceId());
    UseBackground(3);
    AddMirrorBall();
  }
  // The same with the older renderer as the document's render engine, as
  // in the example document.
  void BuildEnvironmentUnderTheOlderRenderer(const std::string& file) {
    LoadOlderRenderer(true);
    BuildEnvironment(file);
  }
  void BuildWallpaper(const std::string& file) {
    m_wallpaper = file;
    UseBackground(1);
    AddMirrorBall();
  }
  // Two cubes side by side facing the camera's light: the left one's light
  // grey material takes a bitmap of the file in the slot, the right one's is
  // the same grey alone.
  void BuildMaterialBitmap(const std::string& file) { BuildTwoCubes(file, L"bitmap-texture"); }
  void BuildBumpBitmap(const std::string& file) { BuildTwoCubes(file, L"bump-texture"); }
  // The display mode's own background: the file's bitmap, stretched over
  // the view; the document's background is the solid colour.
  void BuildViewBackground(const std::string& file) {
    UseBackground(0);
    CDisplayPipelineAttributes* mode = RaytracedDisplayMode();
    ASSERT_NE(mode, nullptr);
    mode->m_BackgroundMode = CDisplayPipelineAttributes::bg_bitmap;
    mode->m_BackgroundBitmap = KV_wString(KV_Widen(file).c_str());
    AddMirrorBall();
  }
  // The document's ground plane (the older renderer's, the render engine),
  // seen from above, its light grey basic material taking a bitmap of the
  // file.
  void BuildGroundPlane(const std::string& file) {
    LoadOlderRenderer(true);
    auto grey = std::make_unique<CUlMpxBasicMaterial>();
    grey->SetInstanceName(L"Ground");
    grey->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.8f, 0.8f, 0.8f)));
    CUlMpxTexture* texture = UlMpxNewBasicTexture(KV_Widen(file).c_str());
    texture->SetChildSlotName(L"bitmap-texture");
    grey->AddChild(texture);
    grey->SetExtraRequirementParameter(L"bitmap-texture", L"texture-on", CUlMpxVariant(true), 2);
    grey->SetExtraRequirementParameter(L"bitmap-texture", L"texture-amount", CUlMpxVariant(100.0), 2);
    CUlMpxContent* material = doc->AttachContent(std::move(grey));
    ASSERT_NE(material, nullptr);
    m_edited = material->FindChild(L"bitmap-texture");
    m_editedMaterial = material;
    CUlMpxGroundPlane& plane = doc->GroundPlane();
    plane.m_on = true;
    plane.m_altitude = -1.0;
    plane.m_material = material->InstanceId();
    m_from = KV_3dPoint(0, -9, 7);
  }
  // A white box lit by a light-dome object of the older renderer (the
  // render engine) alone, the dome's sky an HDR picture of the file: the
  // example document's settings, built through the host.
  void BuildLightDome(const std::string& file) {
    LoadOlderRenderer(true);
    std::unique_ptr<CUlMpxContent> sky(UlMpxContentFactories().NewContentFromTypeName(L"hdr-texture"));
    ASSERT_NE(sky, nullptr);
    sky->SetInstanceName(L"Sky");
    sky->SetParameter(L"filename", CUlMpxVariant(KV_Widen(file).c_str()));
    sky->SetParameter(L"input-projection", CUlMpxVariant(L"equirect"));
    m_edited = doc->AttachContent(std::move(sky));
    ASSERT_NE(m_edited, nullptr);
    KV_Material white;
    white.m_material_name = KV_wString(L"White");
    white.SetDiffuse(KV_Color(255, 255, 255));
    ASSERT_NE(AddBox(KV_3dPoint(-2, -1, -2), KV_3dPoint(2, 1, 2), doc->AddMaterial(white)), nullptr);
    const int definition = doc->AddInstanceDefinition(L"palvio$lightdome", {});
    CUlvaneInstanceObject* dome = doc->AddInstanceObject(definition, KV_Xform::Identity());
    ASSERT_NE(dome, nullptr);
    const std::wstring id = L"uuid:" + KV_Widen(KV_UuidToString(m_edited->InstanceId()));
    for (const auto& [key, value] : std::initializer_list<std::pair<const wchar_t*, std::wstring>>{
             {L"palvio/light-dome/main_param/on", L"bool:1"},
             {L"palvio/light-dome/texture/on", L"bool:1"},
             {L"palvio/light-dome/texture/texture/instance", id},
             {L"palvio/light-dome/texture/resolution", L"int:64"}})
      ASSERT_TRUE(doc->SetObjectUserString(dome, key, value.c_str()));
  }
  // The same scene read from a document's text, as the example document
  // names its sky and its dome.
  void BuildLightDomeFromText(const std::string& file) {
    LoadOlderRenderer(true);
    std::ostringstream text;
    text << "ulvane-document 1\n"
         << "content texture \"Sky\" type hdr-texture id " << kSkyId << "\n"
         << "  param \"filename\" string \"" << file << "\"\n"
         << "  param \"input-projection\" string \"equirect\"\n"
         << "end-content\n"
         << "material \"White\" diffuse 255 255 255 shine 0\n"
         << "mesh \"Box\" material 0\n";
    for (int i = 0; i < 8; ++i)
      text << "  v " << (i & 1 ? 2 : -2) << ' ' << (i & 2 ? 1 : -1) << ' ' << (i & 4 ? 2 : -2) << '\n';
    text << "  f 0 2 3 1\n  f 4 5 7 6\n  f 0 1 5 4\n  f 1 3 7 5\n  f 3 2 6 7\n  f 2 0 4 6\nend\n"
         << "block \"palvio$lightdome\"\nend-block\n"
         << "instance \"palvio$lightdome\" xform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
         << " user-string \"palvio/light-dome/main_param/on\" \"bool:1\""
         << " user-string \"palvio/light-dome/texture/on\" \"bool:1\""
         << " user-string \"palvio/light-dome/texture/texture/instance\" \"uuid:" << kSkyId << "\""
         << " user-string \"palvio/light-dome/texture/resolution\" \"int:64\"\n";
    UlvaneDocumentViews views;
    std::string error;
    ASSERT_TRUE(UlvaneReadDocumentText(text.str(), *doc, views, error)) << error;
    m_edited = doc->FindContent(KV_UuidFromString(kSkyId));
    ASSERT_NE(m_edited, nullptr);
  }
  // The older renderer's settings show a picture of the file, alone, as
  // the planar background (to camera rays) or as the reflection map (in
  // the mirror ball); the document's background is the solid colour.
  void BuildPlanarBackground(const std::string& file) { BuildOlderRendererOverride(file, L"planar-background"); }
  void BuildReflectionMap(const std::string& file) { BuildOlderRendererOverride(file, L"reflection-map"); }

  // The environment's picture (or the sky, or the older renderer's
  // picture), edited as it is.
  void TouchEnvironmentPicture() { m_edited->Changed(0); }
  // The picture given another file name, as the user puts it right.
  void RenamePicture(const std::string& file) {
    m_edited->SetParameter(L"filename", CUlMpxVariant(KV_Widen(file).c_str()));
    m_edited->Changed(0);
  }
  void RenameWallpaper(const std::string& file) {
    m_wallpaper = file;
    ApplyWallpaper();
  }
  // The display mode's other colours, which its bitmap background hides.
  void TouchDisplayMode() { RaytracedDisplayMode()->m_SolidColor = KV_Color(10, 20, 30); }
  void RenameViewBackground(const std::string& file) {
    RaytracedDisplayMode()->m_BackgroundBitmap = KV_wString(KV_Widen(file).c_str());
  }
  // The ground's material takes another colour; the texture stays.
  void RecolourGround() {
    m_editedMaterial->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.7f, 0.7f, 0.7f)));
    m_editedMaterial->Changed(0);
  }
  // The render settings' second colour, which a wallpaper does not show.
  void TouchRenderSettings() {
    KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
    settings.m_background_bottom_color = KV_Color(10, 20, 30);
    doc->SetRenderSettings(settings);
  }
  // Both cubes' materials take another colour; the texture stays as it was.
  void RecolourCubes() {
    for (CUlMpxContent* material : m_cubeMaterials) {
      material->SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.7f, 0.7f, 0.7f)));
      material->Changed(0);
    }
  }
  // The left cube's texture given another file name.
  void RenameCubeTexture(const std::string& file) {
    m_edited->SetParameter(L"filename", CUlMpxVariant(KV_Widen(file).c_str()));
    m_edited->Changed(0);
  }

  void ExpectBackgroundAndMirrored(const RenderedImage& image) {
    EXPECT_TRUE(image.At(0, 0).IsNear(kBackground, kNoise)) << image.At(0, 0);
    const Rgb mirrored = ColourAt(image, KV_3dPoint(0, -2, 0));
    EXPECT_TRUE(mirrored.IsNear(kBackground, kNoise)) << mirrored;
  }
  void ExpectPictureAndMirrored(const RenderedImage& image) {
    EXPECT_TRUE(Reddish(image.At(0, 0))) << image.At(0, 0);
    const Rgb mirrored = ColourAt(image, KV_3dPoint(0, -2, 0));
    EXPECT_TRUE(Reddish(mirrored)) << mirrored;
  }
  void ExpectWallpaper(const RenderedImage& image) { EXPECT_TRUE(Reddish(image.At(0, 0))) << image.At(0, 0); }
  void ExpectCubesAlike(const RenderedImage& image) {
    EXPECT_EQ(DifferingFrontPoints(image), 0) << LeftFront(image) << " against " << RightFront(image);
    EXPECT_GT(RightFront(image).r, 30) << RightFront(image);
  }
  void ExpectBitmapOnLeftCube(const RenderedImage& image) {
    EXPECT_TRUE(Reddish(LeftFront(image))) << LeftFront(image);
  }
  void ExpectBumpOnLeftCube(const RenderedImage& image) {
    EXPECT_GT(DifferingFrontPoints(image), 0) << LeftFront(image) << " against " << RightFront(image);
  }
  // The display mode's background without its bitmap: the document's
  // background colour, to camera rays and in the mirror.
  void ExpectViewBackgroundFallBack(const RenderedImage& image) { ExpectBackgroundAndMirrored(image); }
  void ExpectBackgroundAndPictureMirrored(const RenderedImage& image) {
    EXPECT_TRUE(image.At(0, 0).IsNear(kBackground, kNoise)) << image.At(0, 0);
    const Rgb mirrored = ColourAt(image, KV_3dPoint(0, -2, 0));
    EXPECT_TRUE(Reddish(mirrored)) << mirrored;
  }
  // The ground plane in front of the camera, below the view's centre.
  Rgb Ground(const RenderedImage& image) const { return ColourAt(image, KV_3dPoint(0, -2, -1)); }
  void ExpectGreyGround(const RenderedImage& image) {
    const Rgb ground = Ground(image);
    EXPECT_FALSE(Reddish(ground)) << ground;
    EXPECT_GT(ground.g, 30) << ground << ": the plane is lit";
  }
  void ExpectPictureOnGround(const RenderedImage& image) { EXPECT_TRUE(Reddish(Ground(image))) << Ground(image); }
  // The box's front, facing the camera: white under the dome's constant
  // colour, red under the red sky.
  Rgb BoxFront(const RenderedImage& image) const { return ColourAt(image, KV_3dPoint(0, -1, 0)); }
  void ExpectWhiteBox(const RenderedImage& image) {
    const Rgb front = BoxFront(image);
    EXPECT_FALSE(Reddish(front)) << front;
    EXPECT_GT(front.g, 30) << front << ": the dome lights the box";
  }
  void ExpectRedBox(const RenderedImage& image) { EXPECT_TRUE(Reddish(BoxFront(image))) << BoxFront(image); }

 protected:
  void SetUp() override {
    RenderTest::SetUp();
    m_previousHandler = Orvex::GetActiveAssertHandler();
    Orvex::SetActiveAssertHandler(&m_assertions);
  }
  void TearDown() override {
    Orvex::SetActiveAssertHandler(m_previousHandler);
    RenderTest::TearDown();
    if (!m_written.empty()) std::filesystem::remove(m_written);
  }

  bool WriteFile() {
    const MissingImageCase& c = GetParam();
    TestImageFolder& folder = TestImageFolder::Get();
    m_written = c.hdr ? folder.WriteHdr(c.file, c.picture()) : folder.WriteBmp(c.file, c.picture());
    return !m_written.empty();
  }
  // The first image: the fall-back, with the read failure a warning and
  // neither an error line nor an assertion.
  void ExpectFallBackFirst() {
    const MissingImageCase& c = GetParam();
    ASSERT_NE(OpenView(m_from, KV_3dPoint(0, 0, 0)), nullptr);
    ApplyWallpaper();
    RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty());
    (this->*c.expectWithout)(image);
    const std::vector<std::string> warnings = m_console.Lines(Orvex::IConsole::kWarning);
    EXPECT_GT(std::count(warnings.begin(), warnings.end(), c.warning), 0)
        << "the read failure is not among the warnings:\n" << ::testing::PrintToString(warnings);
    EXPECT_EQ(m_console.Lines(Orvex::IConsole::kError), std::vector<std::string>{});
    EXPECT_EQ(m_assertions.Messages(), std::vector<std::string>{});
  }
  // The next image, after the edit, shows the picture.
  void ExpectPictureNext() {
    view->Redraw(0);
    const RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty());
    (this->*GetParam().expectWith)(image);
  }
  void ApplyWallpaper() {
    if (m_wallpaper.empty() || view == nullptr) return;
    view->MainViewport().ViewForChange().m_image_file_name = KV_Widen(m_wallpaper).c_str();
  }

  RecordingAssertHandler m_assertions;
  ConsoleLines m_console;
  std::string m_written;
  KV_3dPoint m_from{0, -12, 0};

  // The older renderer's settings show the picture as their
  // "planar-background" or "reflection-map", by the amount given (as its
  // value text).
  void ShowThroughOlderRenderer(const std::wstring& which, const CUlMpxContent& picture, const wchar_t* amount) {
    const std::wstring key = L"palvio/settings/renderer/environment/" + which;
    const std::wstring id = L"uuid:" + KV_Widen(KV_UuidToString(picture.InstanceId()));
    ASSERT_TRUE(doc->SetDocumentUserString((key + L"-on").c_str(), L"bool:1"));
    ASSERT_TRUE(doc->SetDocumentUserString((key + L"-amount").c_str(), amount));
    ASSERT_TRUE(doc->SetDocumentUserString((key + L"/instance").c_str(), id.c_str()));
  }
  void UseBackground(int style) {
    KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
    settings.m_background_style = style;
    settings.m_background_color = KV_Color(kBackground.r, kBackground.g, kBackground.b);
    settings.SetScaleBackgroundToFit(true);
    doc->SetRenderSettings(settings);
  }

 private:
  void BuildOlderRendererOverride(const std::string& file, const std::wstring& which) {
    LoadOlderRenderer(true);
    UseBackground(0);
    std::unique_ptr<CUlMpxContent> picture(UlMpxContentFactories().NewContentFromTypeName(L"hdr-texture"));
    ASSERT_NE(picture, nullptr);
    picture->SetParameter(L"filename", CUlMpxVariant(KV_Widen(file).c_str()));
    m_edited = doc->AttachContent(std::move(picture));
    ASSERT_NE(m_edited, nullptr);
    ShowThroughOlderRenderer(which, *m_edited, L"double:1");
    AddMirrorBall();
  }
  void AddMirrorBall() {
    KV_Material mirror;
    mirror.m_material_name = KV_wString(L"Mirror");
    mirror.SetDiffuse(KV_Color(0, 0, 0));
    mirror.SetReflectivity(1.0);
    ASSERT_NE(AddSphere(KV_3dPoint(0, 0, 0), 2.0, doc->AddMaterial(mirror)), nullptr);
  }
  void BuildTwoCubes(const std::string& file, const wchar_t* slot) {
    const int pictured = AddContentMaterial(L"Pictured", L"basic-material", [&](CUlMpxContent& content) {
      content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.8f, 0.8f, 0.8f)));
      CUlMpxTexture* texture = UlMpxNewBasicTexture(KV_Widen(file).c_str());
      texture->SetChildSlotName(slot);
      content.AddChild(texture);
      m_edited = texture;
      content.SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(true), 2);
      content.SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(100.0), 2);
    });
    const int plain = AddContentMaterial(L"Plain", L"basic-material", [&](CUlMpxContent& content) {
      content.SetParameter(L"diffuse", CUlMpxVariant(CUlMpxColor(0.8f, 0.8f, 0.8f)));
    });
    ASSERT_GE(pictured, 0);
    ASSERT_GE(plain, 0);
    for (int index : {pictured, plain}) {
      const KV_Material* material = doc->Material(index);
      ASSERT_NE(material, nullptr);
      m_cubeMaterials.push_back(doc->FindContent(material->m_rdk_material_instance_id));
      ASSERT_NE(m_cubeMaterials.back(), nullptr);
    }
    ASSERT_NE(AddTexturedCube(KV_3dPoint(-3, -1, -1), KV_3dPoint(-1, 1, 1), pictured), nullptr);
    ASSERT_NE(AddTexturedCube(KV_3dPoint(1, -1, -1), KV_3dPoint(3, 1, 1), plain), nullptr);
  }
  // How many points of a grid over the left cube's front show another
  // colour than the same points of the right cube's front.
  int DifferingFrontPoints(const RenderedImage& image) const {
    int differing = 0;
    for (double x = -2.8; x < -1.2; x += 0.2)
      for (double z = -0.8; z < 0.8; z += 0.2)
        differing +=
            ColourAt(image, KV_3dPoint(x, -1, z)).IsNear(ColourAt(image, KV_3dPoint(x + 4, -1, z)), kNoise) ? 0 : 1;
    return differing;
  }
  Rgb LeftFront(const RenderedImage& image) const { return ColourAt(image, KV_3dPoint(-2, -1, 0)); }
  Rgb RightFront(const RenderedImage& image) const { return ColourAt(image, KV_3dPoint(2, -1, 0)); }

  Orvex::IAssertHandler* m_previousHandler = nullptr;
  // The picture the edits change, and the ground's material.
  CUlMpxContent* m_edited = nullptr;
  CUlMpxContent* m_editedMaterial = nullptr;
  std::vector<CUlMpxContent*> m_cubeMaterials;
  std::string m_wallpaper;
};

TEST_P(MissingImageRender, ShowsTheFallBackWithoutAnErrorUntilTheFileAppears) {
  const MissingImageCase& c = GetParam();
  // The file is named alone, to be found on the test images' search path
  // once it is written there.
  TestImageFolder::Get();
  (this->*c.build)(c.file);
  ASSERT_FALSE(HasFatalFailure());
  ExpectFallBackFirst();
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_TRUE(WriteFile());
  (this->*c.askAgain)();
  ExpectPictureNext();
}

TEST_P(MissingImageRender, ShowsThePictureOnceItsFileNameIsPutRight) {
  const MissingImageCase& c = GetParam();
  TestImageFolder::Get();
  // A name of no file (a typing error), then the file's own.
  (this->*c.build)(std::string("no-such-") + c.file);
  ASSERT_FALSE(HasFatalFailure());
  ExpectFallBackFirst();
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_TRUE(WriteFile());
  (this->*c.rename)(c.file);
  ExpectPictureNext();
}

const MissingImageCase kMissingImages[] = {
    {"EnvironmentPicture", "late-sky.hdr", true, RedPicture, &MissingImageRender::BuildEnvironment,
     &MissingImageRender::ExpectBackgroundAndMirrored, &MissingImageRender::TouchEnvironmentPicture,
     &MissingImageRender::RenamePicture, &MissingImageRender::ExpectPictureAndMirrored},
    {"EnvironmentPictureUnderTheOlderRenderer", "late-sky-too.hdr", true, RedPicture,
     &MissingImageRender::BuildEnvironmentUnderTheOlderRenderer, &MissingImageRender::ExpectBackgroundAndMirrored,
     &MissingImageRender::TouchEnvironmentPicture, &MissingImageRender::RenamePicture,
     &MissingImageRender::ExpectPictureAndMirrored},
    {"Wallpaper", "late-wallpaper.bmp", false, RedPicture, &MissingImageRender::BuildWallpaper,
     &MissingImageRender::ExpectBackgroundAndMirrored, &MissingImageRender::TouchRenderSettings,
     &MissingImageRender::RenameWallpaper, &MissingImageRender::ExpectWallpaper},
    {"ViewBackground", "late-view-background.bmp", false, RedPicture, &MissingImageRender::BuildViewBackground,
     &MissingImageRender::ExpectViewBackgroundFallBack, &MissingImageRender::TouchDisplayMode,
     &MissingImageRender::RenameViewBackground, &MissingImageRender::ExpectWallpaper},
    {"MaterialBitmap", "late-bricks.bmp", false, RedPicture, &MissingImageRender::BuildMaterialBitmap,
     &MissingImageRender::ExpectCubesAlike, &MissingImageRender::RecolourCubes, &MissingImageRender::RenameCubeTexture,
     &MissingImageRender::ExpectBitmapOnLeftCube},
    {"BumpBitmap", "late-bump.bmp", false, Stripes, &MissingImageRender::BuildBumpBitmap,
     &MissingImageRender::ExpectCubesAlike, &MissingImageRender::RecolourCubes, &MissingImageRender::RenameCubeTexture,
     &MissingImageRender::ExpectBumpOnLeftCube},
    {"GroundPlane", "late-ground.bmp", false, RedPicture, &MissingImageRender::BuildGroundPlane,
     &MissingImageRender::ExpectGreyGround, &MissingImageRender::RecolourGround, &MissingImageRender::RenamePicture,
     &MissingImageRender::ExpectPictureOnGround},
    {"LightDome", "late-dome-sky.hdr", true, RedPicture, &MissingImageRender::BuildLightDome,
     &MissingImageRender::ExpectWhiteBox, &MissingImageRender::TouchEnvironmentPicture,
     &MissingImageRender::RenamePicture, &MissingImageRender::ExpectRedBox, kSkyReadFailure},
    {"LightDomeOfADocumentText", "late-text-sky.hdr", true, RedPicture, &MissingImageRender::BuildLightDomeFromText,
     &MissingImageRender::ExpectWhiteBox, &MissingImageRender::TouchEnvironmentPicture,
     &MissingImageRender::RenamePicture, &MissingImageRender::ExpectRedBox, kSkyReadFailure},
    {"PlanarBackgroundOfTheOlderRenderer", "late-planar.hdr", true, RedPicture,
     &MissingImageRender::BuildPlanarBackground, &MissingImageRender::ExpectBackgroundAndMirrored,
     &MissingImageRender::TouchEnvironmentPicture, &MissingImageRender::RenamePicture,
     &MissingImageRender::ExpectWallpaper},
    {"ReflectionMapOfTheOlderRenderer", "late-reflection.hdr", true, RedPicture,
     &MissingImageRender::BuildReflectionMap, &MissingImageRender::ExpectBackgroundAndMirrored,
     &MissingImageRender::TouchEnvironmentPicture, &MissingImageRender::RenamePicture,
     &MissingImageRender::ExpectBackgroundAndPictureMirrored},
};

// A picture whose image opens but whose rows fail on the reads' thread,
// after the run's environment took the texture: the view shows the
// background colour, also in the mirror ball, as for a picture that cannot
// be opened, without an error; once the rows read, the next edit shows it.
class LateRowsRender : public MissingImageRender {
 protected:
  // A member: the document's copies of the picture refer to it until the
  // view and the document are gone.
  std::atomic<bool> rowsFail{true};
};

TEST_F(LateRowsRender, APictureWhoseRowsFailShowsTheBackgroundUntilTheyRead) {
  BuildEnvironmentAround(std::make_unique<HalfReadableTexture>(rowsFail));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  ExpectBackgroundAndMirrored(image);
  const std::vector<std::string> warnings = m_console.Lines(Orvex::IConsole::kWarning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), kReadFailure), 1);
  EXPECT_EQ(m_console.Lines(Orvex::IConsole::kError), std::vector<std::string>{});
  EXPECT_EQ(m_assertions.Messages(), std::vector<std::string>{});

  rowsFail = false;
  TouchEnvironmentPicture();
  view->Redraw(0);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  const Rgb magenta{255, 0, 255};
  EXPECT_TRUE(image.At(0, 0).IsNear(magenta, kNoise)) << image.At(0, 0);
}

// The older renderer's planar background, set after the first image, is a
// picture whose rows fail on the reads' thread. Where materials show the
// background (a shadow-matte sphere) and where the ground plane catches
// shadows, the picture is asked for again with the environment, as the
// camera's background is: they show the background colour, as the camera
// does, not an empty texture; once the rows read, the next edit shows the
// picture there too.
TEST_F(LateRowsRender, WhereMaterialsAndTheGroundPlaneShowTheBackgroundTheyShowItsColourUntilTheRowsRead) {
  LoadOlderRenderer(true);
  UseBackground(0);
  auto catcher = std::make_unique<CUlMpxBasicMaterial>();
  catcher->SetInstanceName(L"Catcher");
  catcher->SetParameter(L"transparency", CUlMpxVariant(1.0));
  catcher->SetParameter(L"ior", CUlMpxVariant(0.0));
  CUlMpxContent* ground = doc->AttachContent(std::move(catcher));
  ASSERT_NE(ground, nullptr);
  CUlMpxGroundPlane& plane = doc->GroundPlane();
  plane.m_on = true;
  plane.m_altitude = -1.0;
  plane.m_material = ground->InstanceId();
  const int matte = AddContentMaterial(L"Matte", L"palvio-shadow-matte");
  ASSERT_GE(matte, 0);
  const KV_3dPoint sphere(2.5, 0, 0.5), onPlane(-2.5, -3, -1);
  ASSERT_NE(AddSphere(sphere, 1.0, matte), nullptr);
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 3), KV_3dPoint(0, 0, 0)), nullptr);
  const auto expectEverywhere = [&](const Rgb& colour, const char* when) {
    const RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty()) << when;
    EXPECT_TRUE(image.At(0, 0).IsNear(colour, kNoise)) << image.At(0, 0) << " to the camera " << when;
    EXPECT_TRUE(ColourAt(image, sphere).IsNear(colour, kNoise)) << ColourAt(image, sphere) << " on the matte " << when;
    EXPECT_TRUE(ColourAt(image, onPlane).IsNear(colour, kNoise)) << ColourAt(image, onPlane) << " on the plane " << when;
  };
  expectEverywhere(kBackground, "before the picture");

  auto picture = std::make_unique<HalfReadableTexture>(rowsFail);
  picture->SetInstanceId(KV_CreateUuid());
  picture->SetParameter(L"pixel-width", CUlMpxVariant(8));
  picture->SetParameter(L"pixel-height", CUlMpxVariant(8));
  CUlMpxContent* attached = doc->AttachContent(std::unique_ptr<CUlMpxContent>(picture.release()));
  ASSERT_NE(attached, nullptr);
  ShowThroughOlderRenderer(L"planar-background", *attached, L"double:1");
  ASSERT_FALSE(HasFatalFailure());
  view->Redraw(0);
  expectEverywhere(kBackground, "while the rows fail");
  const std::vector<std::string> warnings = m_console.Lines(Orvex::IConsole::kWarning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), kReadFailure), 1);
  EXPECT_EQ(m_console.Lines(Orvex::IConsole::kError), std::vector<std::string>{});
  EXPECT_EQ(m_assertions.Messages(), std::vector<std::string>{});

  rowsFail = false;
  ShowThroughOlderRenderer(L"planar-background", *attached, L"double:0.9999");
  view->Redraw(0);
  expectEverywhere(Rgb{255, 0, 255}, "once the rows read");
}

INSTANTIATE_TEST_SUITE_P(Missing, MissingImageRender, ::testing::ValuesIn(kMissingImages),
                         [](const ::testing::TestParamInfo<MissingImageCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
