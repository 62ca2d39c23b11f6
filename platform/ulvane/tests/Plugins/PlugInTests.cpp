// Loading plug-in modules, and the plug-in driving a view through the UI loop.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneView.h>

namespace {
// Loads the test plug-in into this process and checks what the manager reads from it, which
// modules it refuses, and how the plug-in's passes and document data travel through the app. The
// fixture loads the module before each test and unloads it afterwards, with the app reset on both
// sides. Tests act through scripts and the UI loop, then compare what the app shows with what the
// module itself reports through the functions TestExport looks up. TestExport gives null when the
// module is not loaded or lacks the name.
template <typename F>
F TestExport(const char* name) {
  // RTLD_NOLOAD yields a handle only if the module is already in the process, so a lookup can't
  // load it by accident.
  void* self = dlopen(ULVANE_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  F f = self ? reinterpret_cast<F>(dlsym(self, name)) : nullptr;
  // Gives back just the reference taken above; the returned function stays valid while the manager
  // keeps the module loaded.
  if (self) dlclose(self);
  return f;
}

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UlvaneApp().Reset();
    std::string error;
    record = CUlvanePlugInManager::LoadPlugIn(ULVANE_TEST_PLUGIN, error);
    ASSERT_NE(record, nullptr) << error;
  }
  void TearDown() override {
    // Reset comes before the unload because documents and views may still hold objects whose code
    // lives in the module.
    UlvaneApp().Reset();
    // TearDown also runs after a failed SetUp, where record is still null.
    if (record) CUlvanePlugInManager::UnloadPlugIn(record->id);
  }
  // Gives the document's first view, or null if opening fails, so callers check the result. ASSERT
  // macros can't be used in a function that returns a value, hence EXPECT and the explicit test.
  CUlvaneView* OpenShowroom() {
    std::string error;
    CUlvaneDoc* doc = UlvaneApp().OpenDocument(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", error);
    EXPECT_NE(doc, nullptr) << error;
    return doc ? UlvaneApp().ViewsOf(doc).front() : nullptr;
  }
  UlvanePlugInRecord* record = nullptr;
};
}  // namespace

TEST_F(PlugInTest, LoadingReadsTheExportsAndRunsTheLoadSequence) {
  EXPECT_EQ(record->name, L"UlvaneTestPlugIn");
  EXPECT_EQ(KV_UuidToString(record->id), "3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10");
  EXPECT_EQ(record->version, "1.0");
  EXPECT_EQ(record->sdkVersion, ULVANE_SDK_VERSION);
  EXPECT_EQ(record->developer["UlvanePlugInDeveloperOrganization"], L"Orvex test team");
  // count is used because operator[] would insert an empty entry for a missing key.
  EXPECT_EQ(record->developer.count("UlvanePlugInDeveloperFax"), 0u);
  ASSERT_NE(record->workDone, nullptr);
  ASSERT_NE(record->plugIn, nullptr);
  EXPECT_TRUE(record->plugIn->IsLoaded());
  EXPECT_NE(UlvaneApp().CommandLineText().find(L"Loading UlvaneTestPlugIn"), std::wstring::npos);
  EXPECT_NE(UlvaneFindCommand(L"TestPlugInPasses"), nullptr);
  // The display mode comes from the profile file beside the module.
  const DisplayAttrsMgrListDesc* mode = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Test Raytraced");
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->m_pAttrs->GetRuntimeClass()->m_lpszClassName, "CTestAttributes");
  EXPECT_EQ(mode->m_pAttrs->m_SolidColor, KV_Color(10, 20, 30));

  std::string error;
  // A second load of the same plug-in is refused with a message; it does not hand back the
  // existing record.
  EXPECT_EQ(CUlvanePlugInManager::LoadPlugIn(ULVANE_TEST_PLUGIN, error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(PlugInTest, ModulesThatAreNotPlugInsAreRefusedWithTheReason) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"/nonexistent/NoSuch.so", "NoSuch.so"},
      {"libUlvane.so", "not a plug-in"},
  };
  // Loading and merely reading the registration must refuse alike, each with its reason: one path
  // names no file, the other a library that is no plug-in.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CUlvanePlugInManager::LoadPlugIn(c.path, error), nullptr) << c.path;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    UlvanePlugInRecord read;
    std::string readError;
    EXPECT_FALSE(CUlvanePlugInManager::ReadRegistration(c.path, read, readError)) << c.path;
    EXPECT_NE(readError.find(c.message), std::string::npos) << readError;
  }
}

TEST_F(PlugInTest, TheRegistrationIsReadWithoutLoadingAnotherPlugInObject) {
  UlvanePlugInRecord read;
  std::string error;
  ASSERT_TRUE(CUlvanePlugInManager::ReadRegistration(ULVANE_TEST_PLUGIN, read, error)) << error;
  EXPECT_EQ(read.name, L"UlvaneTestPlugIn");
  EXPECT_EQ(read.id, record->id);
  EXPECT_EQ(read.version, "1.0");
  EXPECT_EQ(read.sdkServiceRelease, ULVANE_SDK_SERVICE_RELEASE);
  // The exported work function is found in the module, while plugIn stays null because no plug-in
  // object is set up for a mere reading.
  EXPECT_NE(read.workDone, nullptr);
  EXPECT_EQ(read.plugIn, nullptr);
}

TEST_F(PlugInTest, ThePlugInsPassesReachTheViewThroughTheUiLoop) {
  CUlvaneView* view = OpenShowroom();
  ASSERT_NE(view, nullptr);
  view->SetSize(64, 48);
  ASSERT_TRUE(view->SetDisplayModeByName(L"Test Raytraced"));
  ASSERT_TRUE(UlvaneApp().RunScript(L"TestPlugInPasses _Target 3 _Enter"));
  // Taken after the script but before the loop runs, so the difference counts the frames drawn
  // from here on.
  const int drawsBefore = view->DisplayPipeline()->FramesDrawn();
  ASSERT_TRUE(UlvaneApp().RunUntil([&] { return record->workDone() != 0; }, 5000));
  UlvaneApp().PumpOnce();  // draws the redraw the last pass asked for
  const auto passes = TestExport<int (*)()>("UlvaneTestPlugInPasses");
  const auto colour = TestExport<uint32_t (*)(int)>("UlvaneTestPlugInPassColour");
  ASSERT_TRUE(passes && colour);
  EXPECT_EQ(passes(), 3);
  // More than drawsBefore + 2 means at least three new frames, one for each of the three passes.
  EXPECT_GT(view->DisplayPipeline()->FramesDrawn(), drawsBefore + 2);  // a frame for each pass
  uint32_t pixel = 0;
  ASSERT_EQ(view->BackBuffer()->GetPixel(10, 10, pixel), 1);
  EXPECT_EQ(pixel, colour(3));
  const auto& calls = view->DisplayPipeline()->DrawCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().name, "PostProcessFrameBuffer");
  // The post-process call is last, so the text that the pass draws is the entry just before it.
  EXPECT_EQ(calls[calls.size() - 2].args, "Pass 3 FFFFFF at 4,4 rotation 0 height 9 font Arial");
}

TEST_F(PlugInTest, ThePlugInsDocumentDataSurvivesSaveAndOpen) {
  CUlvaneView* view = OpenShowroom();
  ASSERT_NE(view, nullptr);
  const auto target = TestExport<int (*)()>("UlvaneTestPlugInTargetPasses");
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(UlvaneApp().RunScript(L"TestPlugInPasses _Target 7 _Enter"));
  char dir[] = "/tmp/ulvane-plugin-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/withdata.uvd";
  std::string error;
  ASSERT_TRUE(UlvaneApp().SaveDocument(*view->Document(), path, error)) << error;
  // Changing the target to 2 after saving 7 proves that the 7 seen after opening comes from the
  // file and not from memory.
  ASSERT_TRUE(UlvaneApp().RunScript(L"TestPlugInPasses _Target 2 _Enter"));
  EXPECT_EQ(target(), 2);
  ASSERT_NE(UlvaneApp().OpenDocument(path, error), nullptr) << error;
  EXPECT_EQ(target(), 7);
  std::remove(path.c_str());
  rmdir(dir);
}
