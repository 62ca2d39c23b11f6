// Images that cannot be read, rendered through the host. The renderer's
// change runs read their bitmaps' rows on another thread; what the view
// shows is still what a read at once gives. An environment whose picture is
// missing and a missing wallpaper show the render settings' background
// colour, also in a mirror ball; a material's missing bitmap shows the
// channel's colour and a missing bump bitmap no bump. A missing file is the
// user's, not the program's fault: it is reported as a warning, never as an
// error (which the console raises as an assertion report). A file that
// appears later is read by the next edit and shown. A picture whose rows
// fail on the reads' thread shows the same as one that cannot be opened.

#include <Orvex/IAssertHandler.h>
#include <gtest/gtest.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneImage.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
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
// scene around it, what the view must show without it and with it, and the
// edit that asks for it again once it is written.
struct MissingImageCase {
  const char* name;
  const char* file;
  bool hdr;
  CUlvaneImage (*picture)();
  void (MissingImageRender::*build)(const std::string& file);
  void (MissingImageRender::*expectWithout)(const RenderedImage& image);
  // An edit after which the image is asked for again under its name.
  void (MissingImageRender::*askAgain)();
  void (MissingImageRender::*expectWith)(const RenderedImage& image);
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

  // The environment's picture, edited as it is.
  void TouchEnvironmentPicture() { m_edited->Changed(0); }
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
  void ApplyWallpaper() {
    if (m_wallpaper.empty() || view == nullptr) return;
    view->MainViewport().ViewForChange().m_image_file_name = KV_Widen(m_wallpaper).c_str();
  }

  RecordingAssertHandler m_assertions;
  ConsoleLines m_console;
  std::string m_written;

 private:
  void UseBackground(int style) {
    KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
    settings.m_background_style = style;
    settings.m_background_color = KV_Color(kBackground.r, kBackground.g, kBackground.b);
    settings.SetScaleBackgroundToFit(true);
    doc->SetRenderSettings(settings);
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
  CUlMpxContent* m_edited = nullptr;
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
  ASSERT_NE(OpenView(KV_3dPoint(0, -12, 0), KV_3dPoint(0, 0, 0)), nullptr);
  ApplyWallpaper();
  RenderedImage image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  (this->*c.expectWithout)(image);
  const std::vector<std::string> warnings = m_console.Lines(Orvex::IConsole::kWarning);
  EXPECT_GT(std::count(warnings.begin(), warnings.end(), kReadFailure), 0)
      << "the read failure is not among the warnings";
  EXPECT_EQ(m_console.Lines(Orvex::IConsole::kError), std::vector<std::string>{});
  EXPECT_EQ(m_assertions.Messages(), std::vector<std::string>{});

  ASSERT_TRUE(WriteFile());
  (this->*c.askAgain)();
  view->Redraw(0);
  image = RenderImage();
  ASSERT_FALSE(image.IsEmpty());
  (this->*c.expectWith)(image);
}

const MissingImageCase kMissingImages[] = {
    {"EnvironmentPicture", "late-sky.hdr", true, RedPicture, &MissingImageRender::BuildEnvironment,
     &MissingImageRender::ExpectBackgroundAndMirrored, &MissingImageRender::TouchEnvironmentPicture,
     &MissingImageRender::ExpectPictureAndMirrored},
    {"EnvironmentPictureUnderTheOlderRenderer", "late-sky-too.hdr", true, RedPicture,
     &MissingImageRender::BuildEnvironmentUnderTheOlderRenderer, &MissingImageRender::ExpectBackgroundAndMirrored,
     &MissingImageRender::TouchEnvironmentPicture, &MissingImageRender::ExpectPictureAndMirrored},
    {"Wallpaper", "late-wallpaper.bmp", false, RedPicture, &MissingImageRender::BuildWallpaper,
     &MissingImageRender::ExpectBackgroundAndMirrored, &MissingImageRender::TouchRenderSettings,
     &MissingImageRender::ExpectWallpaper},
    {"MaterialBitmap", "late-bricks.bmp", false, RedPicture, &MissingImageRender::BuildMaterialBitmap,
     &MissingImageRender::ExpectCubesAlike, &MissingImageRender::RecolourCubes,
     &MissingImageRender::ExpectBitmapOnLeftCube},
    {"BumpBitmap", "late-bump.bmp", false, Stripes, &MissingImageRender::BuildBumpBitmap,
     &MissingImageRender::ExpectCubesAlike, &MissingImageRender::RecolourCubes,
     &MissingImageRender::ExpectBumpOnLeftCube},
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

INSTANTIATE_TEST_SUITE_P(Missing, MissingImageRender, ::testing::ValuesIn(kMissingImages),
                         [](const ::testing::TestParamInfo<MissingImageCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
