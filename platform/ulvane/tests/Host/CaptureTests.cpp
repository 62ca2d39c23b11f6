// Prints, view captures and save thumbnails drawn through a clone of the
// view's pipeline.

#include "HostFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include <ui/Clipboard.h>
#include <ulvane/UlvaneCapture.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvaneView.h>

namespace {
// Records what each drawn frame of a clone is given.
class CaptureRecordingPipeline : public CUlvaneDisplayPipeline_OGL {
  // The host makes this class through its RUNTIME_CLASS, so no test holds a pointer to an
  // instance. That is why the records and the switch below are static: the view's own pipeline and
  // its clones all write to the same place.
  DECLARE_DYNCREATE(CaptureRecordingPipeline)
 public:
  static std::vector<std::string> seen;
  static bool fillCapture;  // capture the frame as plain green, as a renderer's frame
  // The entry is written before the base class draws, so it shows the state the caller set up for
  // the frame and not what drawing leaves behind. Parts that do not apply are left out: a plain
  // view frame is just "frame", while the second tile of a 2 x 2 print gives "frame capture bitmap
  // 32x24 tile 32,0,64,24 of 64x48".
  bool DrawFrameBuffer(const CDisplayPipelineAttributes* attributes, bool first, bool second, unsigned int flags) override {
    std::string e = "frame";
    if (m_bCaptureMode) e += " capture";
    if (m_pCaptureDib) e += " bitmap " + std::to_string(m_pCaptureDib->Width()) + "x" + std::to_string(m_pCaptureDib->Height());
    // A full height above zero marks a tiled frame. Captures in one piece leave this part out, as
    // in "frame capture bitmap 30x20".
    if (m_nTileFullHeight > 0)
      e += " tile " + std::to_string(m_rcTile.left) + "," + std::to_string(m_rcTile.top) + "," + std::to_string(m_rcTile.right) + "," +
           std::to_string(m_rcTile.bottom) + " of " + std::to_string(m_nTileFullWidth) + "x" + std::to_string(m_nTileFullHeight);
    if (!m_pDrawTarget) e += " no draw target";
    seen.push_back(e);
    return CUlvaneDisplayPipeline_OGL::DrawFrameBuffer(attributes, first, second, flags);
  }
  bool CaptureFrameBuffer(bool force) override {
    if (!fillCapture) return CUlvaneDisplayPipeline_OGL::CaptureFrameBuffer(force);
    // The mask keeps the three colour bytes and clears the top byte of the packed colour. Filling
    // the whole bitmap overwrites whatever the frame drew, so a test can tell a captured picture
    // from a drawn one by its colour.
    m_pCaptureDib->Fill(KV_Color(0, 255, 0).Packed() & 0xffffff);
    SetCapture(false);
    return true;
  }
  // Noted before the copy, so "clone" comes ahead of the frames the clone draws. Setting m_clone
  // here and nowhere else lets the destructor tell a clone from the view's own pipeline, which
  // ends too but must not be recorded.
  void CloneFrom(const CUlvaneDisplayPipeline& source) override {
    seen.push_back("clone");
    CUlvaneDisplayPipeline_OGL::CloneFrom(source);
    m_clone = true;
  }
  // A clone's end reads its viewport, as the plug-in's pipeline does when
  // it lets its renderer go: the view's name and the width found there.
  ~CaptureRecordingPipeline() override {
    // Both the name and the width are read through the pointer, so the viewport must still be
    // alive at this point. Whoever makes a clone has to destroy it before the viewport it draws
    // through.
    if (m_clone && m_pViewport)
      viewportsAtCloneEnd.push_back(KV_Narrow(m_pViewport->View().m_name.Array()) + " " +
                                    std::to_string(m_pViewport->VP().ScreenPortWidth()));
  }
  static std::vector<std::string> viewportsAtCloneEnd;

 private:
  bool m_clone = false;
};
IMPLEMENT_DYNCREATE(CaptureRecordingPipeline, CUlvaneDisplayPipeline_OGL)
std::vector<std::string> CaptureRecordingPipeline::seen;
bool CaptureRecordingPipeline::fillCapture = false;
std::vector<std::string> CaptureRecordingPipeline::viewportsAtCloneEnd;

// Compares sizes first, so the loops never ask b for a pixel outside it. A pixel that either
// picture fails to give counts as a difference, which keeps two unreadable pictures from passing
// as equal.
bool SamePictures(const CUlvaneUiDib& a, const CUlvaneUiDib& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      uint32_t p = 0, q = 0;
      if (a.GetPixel(x, y, p) != 1 || b.GetPixel(x, y, q) != 1 || p != q) return false;
    }
  return true;
}

// Each test starts with a document holding one red cube and a 64 x 48 view of it in the "Recorded"
// display mode. The sizes in the expected records follow from that view size. Nothing is drawn
// during set-up, so the view has had no frame unless a test calls DrawNow.
class CaptureTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // mkdtemp writes the directory's real name over the X characters in m_dir, so File gives
    // usable paths only after this line.
    ASSERT_NE(mkdtemp(m_dir), nullptr);
    // The records are static and would otherwise carry over from the test before. The same goes
    // for the fill switch, which some tests leave on.
    CaptureRecordingPipeline::seen.clear();
    CaptureRecordingPipeline::fillCapture = false;
    // The pipeline is registered before a display mode names it, and the mode must exist before
    // the view below can choose it by name.
    ASSERT_TRUE(RegisterDisplayPipeline(RUNTIME_CLASS(CaptureRecordingPipeline), KV_CreateUuid(), L"test", true, true));
    DisplayAttrsMgrListDesc* mode = CUlvaneDisplayAttrsMgr::AppendNewEntry();
    mode->m_pAttrs->SetName(L"Recorded");
    mode->m_pAttrs->SetPipeline(RUNTIME_CLASS(CaptureRecordingPipeline));
    m_doc = UlvaneApp().NewDocument();
    KV_Material red;
    red.SetDiffuse(KV_Color(200, 0, 0));
    CUlvaneObjectAttributes a;
    a.m_material_index = m_doc->AddMaterial(red);
    // The source is set along with the index so that the cube takes its colour from the object.
    // The first test relies on this when it expects 200, 0, 0 at the centre of the picture.
    a.m_material_source = CUlvaneObjectAttributes::material_from_object;
    m_doc->AddMeshObject(CubeMesh(-0.3, 0, -0.2, 1), &a);
    KV_3dmView v;
    v.m_vp.SetCameraFrame({0.5, -8, 0.5}, {0, 1, 0}, {0, 0, 1});
    m_view = UlvaneApp().NewView(*m_doc, v, 64, 48);
    ASSERT_TRUE(m_view->SetDisplayModeByName(L"Recorded"));
  }
  // The files go first because rmdir removes only an empty directory. The pipeline is unregistered
  // before the base fixture is torn down, undoing SetUp in reverse.
  void TearDown() override {
    for (const std::string& f : m_files) std::remove(f.c_str());
    rmdir(m_dir);
    UnregisterDisplayPipeline(RUNTIME_CLASS(CaptureRecordingPipeline));
    HostTest::TearDown();
  }
  // Only builds the path and notes it for removal; the file itself is made by the command under
  // test. Names that never become files do no harm, since the result of std::remove is ignored. A
  // test must also ask here for files a command names by itself, or the directory stays behind.
  std::string File(const std::string& name) {
    m_files.push_back(std::string(m_dir) + "/" + name);
    return m_files.back();
  }
  bool Run(const std::string& script) { return UlvaneApp().RunScript(KV_Widen(script).c_str()); }

  // An array and not a string literal, because mkdtemp changes it in place. The text takes 26
  // characters and its ending zero, which fits in 32.
  char m_dir[32] = "/tmp/ulvane-capture-XXXXXX";
  std::vector<std::string> m_files;
  CUlvaneDoc* m_doc = nullptr;
  CUlvaneView* m_view = nullptr;
};
}  // namespace

TEST_F(CaptureTest, ATwoByTwoPrintDrawsFourTilesInCaptureModeAndComposesThem) {
  const std::string out = File("print.png");
  ASSERT_TRUE(Run("Print _File " + out + " _Tiles 2 _Enter")) << KV_Narrow(UlvaneApp().CommandLineText());
  // One clone draws all four tiles, left to right and then down. Each tile gets a bitmap of its
  // own size, 64 / 2 by 48 / 2, while the rectangle and the full size tell the pipeline which part
  // of the picture it is drawing.
  EXPECT_EQ(CaptureRecordingPipeline::seen,
            (std::vector<std::string>{"clone", "frame capture bitmap 32x24 tile 0,0,32,24 of 64x48", "frame capture bitmap 32x24 tile 32,0,64,24 of 64x48",
                                      "frame capture bitmap 32x24 tile 0,24,32,48 of 64x48", "frame capture bitmap 32x24 tile 32,24,64,48 of 64x48"}));
  EXPECT_NE(UlvaneApp().CommandLineText().find(L"Printed 64 x 48 pixels in 2 x 2 tiles"), std::wstring::npos);
  EXPECT_TRUE(UlvaneFileExists(out));

  // The composed tiles are the picture drawn whole, and the view's own.
  CUlvaneUiDib tiled, whole;
  // Three tiles cannot share 64 columns equally in whole pixels, so this also covers uneven tile
  // edges, which the 2 x 2 print above does not. A gap or overlap between tiles would show up in
  // the comparison with the picture drawn whole.
  ASSERT_EQ(UlvaneCaptureView(*m_view, 64, 48, 3, tiled), "");
  ASSERT_EQ(UlvaneCaptureView(*m_view, 64, 48, 1, whole), "");
  // Draws the view itself so that its back buffer holds a current frame to compare with. It also
  // makes this frame the last record, which the end of the test checks.
  ASSERT_TRUE(m_view->DrawNow());
  EXPECT_TRUE(SamePictures(tiled, whole));
  EXPECT_TRUE(SamePictures(whole, *m_view->BackBuffer()));
  uint32_t centre = 0;
  whole.GetPixel(32, 24, centre);
  EXPECT_EQ(KV_Color::FromPacked(centre), KV_Color(200, 0, 0));
  EXPECT_EQ(CaptureRecordingPipeline::seen.back(), "frame");  // the view draws as before, with its target
}

TEST_F(CaptureTest, APictureThePipelineCapturesReplacesWhatItDrew) {
  CaptureRecordingPipeline::fillCapture = true;
  CUlvaneUiDib picture;
  ASSERT_EQ(UlvaneCaptureView(*m_view, 20, 10, 2, picture), "");
  // With 2 x 2 tiles of 10 x 5 pixels, 0,0 lies in the first tile, while 10,5 and 19,9 are the
  // first and last pixels of the fourth. Green at all three shows that captured tiles, and not the
  // drawn cube, were put together.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{19, 9}, std::pair{10, 5}}) {
    uint32_t c = 0;
    picture.GetPixel(x, y, c);
    EXPECT_EQ(KV_Color::FromPacked(c), KV_Color(0, 255, 0)) << x << "," << y;
  }
}

// The viewport a capture or a thumbnail draws its clone through lives
// until the clone's end, which may still read it.
TEST_F(CaptureTest, TheClonesViewportOutlivesTheClone) {
  // A name longer than a string keeps in place: a viewport gone before the
  // clone's end has its name's memory freed.
  m_view->MainViewport().ViewForChange().m_name = KV_wString(L"Perspective of the capture");
  // The expected widths are those asked for, 20 and 16, and not the view's 64. So the viewport
  // read at the end must be the one made for the drawing, carrying the view's name.
  const struct {
    const char* name;
    std::function<bool()> draw;
    std::string seenAtEnd;
  } cases[] = {
      {"a capture", [&] {
         CUlvaneUiDib picture;
         return UlvaneCaptureView(*m_view, 20, 10, 1, picture).empty();
       }, "Perspective of the capture 20"},
      {"a thumbnail", [&] { return UlvaneDrawThumbnail(*m_view, 16, 12).IsValid(); }, "Perspective of the capture 16"},
  };
  for (const auto& c : cases) {
    CaptureRecordingPipeline::viewportsAtCloneEnd.clear();
    EXPECT_TRUE(c.draw()) << c.name;
    // Exactly one entry means that each call made one clone and had already destroyed it on
    // return. The view's own pipeline adds nothing here.
    EXPECT_EQ(CaptureRecordingPipeline::viewportsAtCloneEnd, std::vector<std::string>{c.seenAtEnd}) << c.name;
  }
}

TEST_F(CaptureTest, TileCountsAreClampedAndHugePicturesRefused) {
  // Tile counts are pulled into range and the print still succeeds: 99 becomes 16 and 0 becomes 1.
  // A picture 4 pixels wide gets 4 x 4 tiles when 8 are asked for, although its 30 rows would
  // allow 8. Oversized pictures are refused outright, even 16385 x 10, which has few pixels but
  // one very long side.
  struct Case {
    std::string options;
    bool ok;
    const wchar_t* printed;
  } cases[] = {
      {"_Tiles 99", true, L"in 16 x 16 tiles"},
      {"_Tiles 0", true, L"in 1 x 1 tiles"},
      {"_Tiles 8 _Width 4 _Height 30", true, L"Printed 4 x 30 pixels in 4 x 4 tiles"},
      {"_Width 16385 _Height 10", false, L"16385 x 10 pixels is refused"},
      {"_Width 10 _Height 99999999", false, L"is refused"},
  };
  for (const Case& c : cases) {
    // Cleared so that the text found below was printed by this case and not by an earlier one.
    UlvaneApp().ClearCommandLine();
    const std::string out = File("clamped.png");
    EXPECT_EQ(Run("Print _File " + out + " " + c.options + " _Enter"), c.ok) << c.options;
    EXPECT_NE(UlvaneApp().CommandLineText().find(c.printed), std::wstring::npos) << c.options << ": " << KV_Narrow(UlvaneApp().CommandLineText());
    EXPECT_EQ(UlvaneFileExists(out), c.ok) << c.options;
    // The cases share one file name. Without this, a file left by a successful print would make a
    // refused one look as if it had written its picture.
    std::remove(out.c_str());
  }
  EXPECT_FALSE(Run("Print _Tiles 2 _Enter"));  // no file named
}

TEST_F(CaptureTest, ViewCapturesGoToAFileOrTheClipboard) {
  const std::string out = File("capture.png");
  ASSERT_TRUE(Run("ViewCaptureToFile _File " + out + " _Width 30 _Height 20 _Enter"));
  // Checked before the clipboard command runs, which would add records of its own.
  EXPECT_EQ(CaptureRecordingPipeline::seen, (std::vector<std::string>{"clone", "frame capture bitmap 30x20"}));
  EXPECT_TRUE(UlvaneFileExists(out));
  ASSERT_TRUE(Run("ViewCaptureToClipboard _Enter"));
  const std::string dib = GetClipboardBytes(CF_DIB);
  // A 40-byte info header is followed by three bytes a pixel: 40 + 64 * 48 * 3 = 9256. A row of 64
  // pixels takes 192 bytes, already a multiple of four, so no row padding is needed.
  ASSERT_GE(dib.size(), 40u + 64u * 48u * 3u);
  int32_t header[3] = {};
  // Copied out because the string's bytes need not be aligned for int32_t.
  std::memcpy(header, dib.data(), sizeof header);
  EXPECT_EQ(header[0], 40);  // the info header's size, then width and height
  EXPECT_EQ(header[1], 64);
  EXPECT_EQ(header[2], 48);
}

// The view's own pipeline serves a capture when the size is the view's and a frame was drawn
// before. A different size, a view not yet drawn or a print goes through a clone in capture mode.
// The records tell the two apart: the view's own frame has a bitmap but neither "clone" nor
// "capture".
TEST_F(CaptureTest, AViewCaptureOfTheShownSizeIsDrawnByTheViewsOwnPipeline) {
  struct Case {
    const char* name;
    bool drawnBefore;
    std::string script;
    std::vector<std::string> seen;
  } cases[] = {
      {"own size of a drawn view", true, "ViewCaptureToClipboard _Enter", {"frame bitmap 64x48"}},
      {"own size before any frame", false, "ViewCaptureToClipboard _Enter", {"clone", "frame capture bitmap 64x48"}},
      {"another size", true, "ViewCaptureToClipboard _Width 32 _Height 24 _Enter", {"clone", "frame capture bitmap 32x24"}},
      {"a print of the own size", true, "Print _File " + File("own.png") + " _Enter", {"clone", "frame capture bitmap 64x48"}},
  };
  for (const Case& c : cases) {
    if (c.drawnBefore) {
      ASSERT_TRUE(m_view->DrawNow());
    }
    // Cleared after the optional first frame, so only what the command itself draws is compared.
    CaptureRecordingPipeline::seen.clear();
    CaptureRecordingPipeline::fillCapture = true;
    ASSERT_TRUE(Run(c.script)) << c.name;
    EXPECT_EQ(CaptureRecordingPipeline::seen, c.seen) << c.name;
    // The view's pipeline is left without a capture bitmap or capture mode.
    CaptureRecordingPipeline::seen.clear();
    ASSERT_TRUE(m_view->DrawNow());
    EXPECT_EQ(CaptureRecordingPipeline::seen, std::vector<std::string>{"frame"}) << c.name;
    // The check above has just drawn this view, so it no longer suits a case that needs one
    // without a frame. Each case therefore gets a new view with the camera and mode of SetUp, and
    // the last of them serves the code after the loop.
    UlvaneApp().CloseView(m_view);
    KV_3dmView v;
    v.m_vp.SetCameraFrame({0.5, -8, 0.5}, {0, 1, 0}, {0, 0, 1});
    m_view = UlvaneApp().NewView(*m_doc, v, 64, 48);
    ASSERT_TRUE(m_view->SetDisplayModeByName(L"Recorded"));
  }
  // What the view's pipeline captured is the picture.
  ASSERT_TRUE(m_view->DrawNow());
  // The fill switch is still on from the loop, so a green pixel in the clipboard can come only
  // from the pipeline's capture.
  ASSERT_TRUE(Run("ViewCaptureToClipboard _Enter"));
  const std::string dib = GetClipboardBytes(CF_DIB);
  ASSERT_GE(dib.size(), 40u + 3u);
  // Pixels start after the 40-byte header, so offset 41 is the first pixel's green. The cast is
  // needed because plain char may be signed, and 255 would then read as -1.
  EXPECT_EQ(static_cast<unsigned char>(dib[40 + 1]), 255);  // the first pixel's green (blue, green, red)
  EXPECT_EQ(static_cast<unsigned char>(dib[40 + 2]), 0);
}

TEST_F(CaptureTest, AThumbnailIsDrawnWithoutADrawTarget) {
  const CUlvaneUiDib thumbnail = UlvaneDrawThumbnail(*m_view, 16, 12);
  EXPECT_EQ(thumbnail.Width(), 16);
  EXPECT_EQ(thumbnail.Height(), 12);
  // Unlike a view capture, a thumbnail runs with neither capture mode nor a capture bitmap; the
  // missing draw target is what marks its frame.
  EXPECT_EQ(CaptureRecordingPipeline::seen, (std::vector<std::string>{"clone", "frame no draw target"}));
  EXPECT_FALSE(UlvaneDrawThumbnail(*m_view, 0, 12).IsValid());
}

TEST_F(CaptureTest, SaveCommandsWriteTheDocumentAndDrawItsThumbnail) {
  // SaveAs and SaveAsTemplate are given their names. The incremental and autosave names are what
  // the commands must work out themselves: "room" becomes "room 001", and the autosave is named
  // after that newer file. Asking File for all of them also gets them removed at the end.
  const std::string first = File("room.uvd"), next = File("room 001.uvd"), autosaved = File("room 001.autosave.uvd"),
                    templ = File("template.uvd");
  EXPECT_FALSE(Run("Save"));  // no file yet
  ASSERT_TRUE(Run("SaveAs _File " + first + " _Enter"));
  // Only one clone is recorded, so the Save refused above drew no thumbnail.
  EXPECT_EQ(CaptureRecordingPipeline::seen, (std::vector<std::string>{"clone", "frame no draw target"}));
  EXPECT_EQ(m_doc->Thumbnail().Width(), 160);
  EXPECT_EQ(KV_Narrow(m_doc->PathName()), first);
  for (const char* command : {"Save", "SaveSmall"}) EXPECT_TRUE(Run(command)) << command;
  ASSERT_TRUE(Run("IncrementalSave"));
  EXPECT_EQ(KV_Narrow(m_doc->PathName()), next);
  ASSERT_TRUE(Run("Autosave"));
  ASSERT_TRUE(Run("SaveAsTemplate _File " + templ + " _Enter"));
  EXPECT_EQ(KV_Narrow(m_doc->PathName()), next);  // copies leave the document's file
  for (const std::string& f : {first, next, autosaved, templ}) EXPECT_TRUE(UlvaneFileExists(f)) << f;
  std::string error;
  EXPECT_NE(UlvaneApp().OpenDocument(templ, error), nullptr) << error;
  // One thumbnail for each successful command: SaveAs, Save, SaveSmall, IncrementalSave, Autosave
  // and SaveAsTemplate.
  EXPECT_EQ(std::count(CaptureRecordingPipeline::seen.begin(), CaptureRecordingPipeline::seen.end(), "frame no draw target"), 6);
}
