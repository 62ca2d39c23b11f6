#pragma once
// Rendered checks of whole documents: the host runs in this test program as
// its driver runs it (the render kit's module, the plug-in over the build's
// layout, the older renderer's module when a test asks for it, a view in
// "Raytraced with Vaxil" with the HUD hidden), and a test edits the document
// through host operations between images.
//
// A test derives from RenderTest (or uses it with TEST_F), builds its
// document in `doc` (AddMaterial, AddBox, AddSphere or any host call), opens
// the view with OpenView and calls RenderImage: it waits until the last pass
// reached the view (the same "work done" answer the driver polls) and hands
// back the view's back buffer. A later RenderImage first waits for the
// renderer to restart after the previous image, so an edit that does not
// restart the renderer fails the check instead of showing the old picture.
// Images are small (64 x 48 unless asked) and take few passes (3 unless
// asked), so a check costs about a second.
//
// Test programs that use the harness get their compile definitions from
// source/Tolvek/Tests/CMakeLists.txt (the layout folder and the older
// renderer's module path).

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneView.h>

class CTolvekDocumentSceneServer;
class CUlMpxContent;
class CTolvekOnlineRendererPipeline;

// An RGB colour of the back buffer, 0 to 255 a channel.
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  // Within `tolerance` of the colour in every channel.
  bool IsNear(const Rgb& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// A copy of a view's back buffer, (0, 0) the top-left pixel.
class RenderedImage {
 public:
  RenderedImage() = default;
  RenderedImage(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}
  // A copy of a view's back buffer (0x00BBGGRR pixels).
  static RenderedImage FromDib(const CUlvaneUiDib& dib);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsEmpty() const { return m_pixels.empty(); }
  // Black outside the image.
  Rgb At(int x, int y) const;
  void Set(int x, int y, const Rgb& c) { m_pixels[size_t(y) * m_width + x] = c; }
  // How many pixels the test accepts as showing a colour.
  int Count(bool (*accept)(const Rgb&)) const;
  // How many pixels lie within `tolerance` of the colour in every channel.
  int CountNear(const Rgb& colour, int tolerance) const;
  // The mean column and row of the accepted pixels; false when there are none.
  bool Centre(bool (*accept)(const Rgb&), double& x, double& y) const;

 private:
  int m_width = 0, m_height = 0;
  std::vector<Rgb> m_pixels;
};

// A box between the corners with outward-facing quads and their normals.
KV_Mesh BoxMesh(const KV_3dPoint& min, const KV_3dPoint& max);

// The plug-in object loaded once for the program over the build's layout,
// with the render kit's module and the plug-in's display pipeline class, as
// the host driver loads them. The harness registers it (once) itself.
class RenderHarnessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// The linear-workflow gamma of every check's document, the example's.
constexpr float kShowroomGamma = 2.2f;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the older renderer's module for this test (unloaded at the end)
  // and, when `asEngine`, makes it the document's render engine.
  void LoadOlderRenderer(bool asEngine);
  // A view of the document in "Raytraced with Vaxil" of the size, looking
  // from `from` at `to` (up +Z, a 50 mm lens), and the passes each image
  // takes. Null with a failed check when the mode is missing.
  CUlvaneView* OpenView(const KV_3dPoint& from, const KV_3dPoint& to, int width = 64, int height = 48, int passes = 3);
  // The same with the camera of a view record (a document's saved view).
  CUlvaneView* OpenView(const KV_3dmView& record, int width, int height, int passes);
  // Waits for the view's finished image and copies the back buffer; an
  // empty image with a failed check when it never finished (or, after the
  // first image, when the renderer never restarted).
  RenderedImage RenderImage();
  // The same without a failed check: false with the reason, waiting at most
  // `timeoutMs` for each step.
  bool WaitForImage(RenderedImage& image, std::string& why, int timeoutMs);
  // Where a world point shows in the view (pixel column and row).
  bool Project(const KV_3dPoint& point, double& x, double& y) const;
  // The colour of the image where a world point shows (black, with a failed
  // check, without a view).
  Rgb ColourAt(const RenderedImage& image, const KV_3dPoint& point) const;
  // How many pixels the test accepts within the square around where a
  // sphere of the centre and radius shows.
  int CountAround(const RenderedImage& image, const KV_3dPoint& centre, double radius,
                  bool (*accept)(const Rgb&)) const;

  // Saves the document into the file through the host, closes it and opens
  // the file again as `doc`, its saved views closed (`view` is null until
  // OpenView); false with a failed check when a step fails.
  bool SaveAndReopen(const std::string& path);
  // Sets the document's background to a solid colour through the host's
  // document properties (a new document's is grey).
  void SetSolidBackground(const KV_Color& colour);
  // Document helpers. The material glows in the colour (0 to 1 a channel)
  // over a black diffuse colour; answers its index.
  int AddEmissiveMaterial(const wchar_t* name, double r, double g, double b);
  // A document material rendered through a new render-kit content of the
  // type (with its defaults) after `change` edited it; answers its index, or
  // -1 with a failed check when the type is unknown.
  int AddContentMaterial(const wchar_t* name, const wchar_t* typeName,
                         const std::function<void(CUlMpxContent&)>& change = nullptr);
  CUlvaneObject* AddMesh(const KV_Mesh& mesh, const wchar_t* name, int materialIndex);
  CUlvaneObject* AddBox(const KV_3dPoint& min, const KV_3dPoint& max, int materialIndex);
  CUlvaneObject* AddSphere(const KV_3dPoint& centre, double radius, int materialIndex);
  // A box whose every face runs over the texture once (0 to 1 in u and v).
  CUlvaneObject* AddTexturedCube(const KV_3dPoint& min, const KV_3dPoint& max, int materialIndex);
  // Moves an object through the host's transform command path.
  bool Move(CUlvaneObject* object, const KV_3dVector& by);

  CTolvekOnlineRendererPipeline* Pipeline() const;
  // The view's scene server; null before the view renders.
  CTolvekDocumentSceneServer* Scene() const;
  // The settings of the display mode "Raytraced with Vaxil" for the test
  // to change (before OpenView); they are restored at the test's end.
  CDisplayPipelineAttributes* RaytracedDisplayMode();

  CUlvaneDoc* doc = nullptr;
  CUlvaneView* view = nullptr;

 private:
  UlvanePlugInRecord* m_olderRenderer = nullptr;
  // The display mode's settings as they were before the test changed them.
  std::unique_ptr<CDisplayPipelineAttributes> m_savedDisplayMode;
  bool m_hasImage = false;
  double m_lastImageAt = 0;  // seconds on the steady clock
};
