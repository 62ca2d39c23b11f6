// The same document gives the same picture: the example document rendered
// with every program's fully optimised code, as a run whose native code was
// kept on disk renders it, gives the same colours (the renderer's floats)
// and writes the same PNG bytes in a view opened after other views rendered
// on the plug-in's context, and in another process.
//
// Views of the document render while its programs' code is compiled (quick
// code first, the optimised code after the frames that ran it), until a
// view ran no quick code in any frame (the runtime counts the frames that
// did): from then on the views compared run the optimised code alone, and
// the test checks that they did. The other process is this program run
// again for this test alone, with the variable below naming the folder its
// picture goes to: it renders its first view after the same warm-up and
// ends.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvanePng.h>

#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/MgrRender.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekPalvio.h"
#include "Shell/Render/RenderHarness.h"
#include "Shell/TolvekPlugIn.h"

extern char** environ;

namespace {

// Small and few passes, so that the renders of a process stay short under
// the sanitizers; the example's own settings otherwise.
constexpr int kWidth = 96, kHeight = 64, kPasses = 4;
// Longest wait for the compiles a view left: the sanitizer build on a
// loaded machine.
constexpr int kCompilesTimeoutMs = 300000;
// The warm-up ends with the first view that ran no quick code: the second
// or the third, as the programs a view runs first are known only then.
constexpr int kMostWarmUpViews = 4;
// Set in the process this test starts: the folder its picture goes to.
constexpr const char* kPictureFolderVariable = "TOLVEK_SAME_PICTURE_FOLDER";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// A rendered picture: the renderer's colours as floats (RGBA a pixel) and
// the PNG file of the view, both as bytes, and the number of its last
// frame, from which that frame's random streams started.
struct Picture {
  std::string floats;
  std::string png;
  QVint64 lastFrameNumber = -1;
};

class SamePicture : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    UlvaneSetTextureSearchPath({ULVANE_EXAMPLE_TEXTURES_DIR});
    LoadOlderRenderer(true);
    UlvaneApp().CloseDocument(doc);
    std::string error;
    doc = UlvaneApp().OpenDocument(std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", error);
    ASSERT_NE(doc, nullptr) << error;
    UlvaneApp().SetActiveDoc(doc);
    // The document's saved camera; its own views are closed, each render
    // opens one of its own.
    const std::vector<CUlvaneView*> views = UlvaneApp().ViewsOf(doc);
    ASSERT_FALSE(views.empty());
    m_camera = views.front()->MainViewport().View();
    for (CUlvaneView* saved : views) UlvaneApp().CloseView(saved);
  }

  // A new view of the document's camera rendered to its last pass; its
  // PNG file is written into the folder as `name`, as the host's driver
  // writes the picture.
  Picture Render(const std::string& folder, const std::string& name) {
    Picture picture;
    if (!OpenView(m_camera, kWidth, kHeight, kPasses)) return picture;
    RenderImage();
    picture.floats = RendererFloats();
    QuarvelTestFrameInfo frames{};
    EXPECT_TRUE(QuarvelTestGetFrameInfo(Context(), &frames));
    picture.lastFrameNumber = frames.lastFrameNumber;
    const std::string png = folder + "/" + name;
    EXPECT_TRUE(view->BackBuffer() && UlvaneWritePng(*view->BackBuffer(), png)) << png;
    picture.png = FileBytes(png);
    return picture;
  }

  // The colours the renderer accumulated for the view last rendered.
  std::string RendererFloats() const {
    CTolvekPalvio* session = TolvekPlugIn()->Session();
    Orvex::Render::MgrRender* manager = session ? session->GetMgrRender() : nullptr;
    Orvex::Render::IFrameBuffer* frameBuffer = manager ? manager->GetFrameBuffer() : nullptr;
    Orvex::Render::IDisplayDataServer* server = frameBuffer ? frameBuffer->GetDisplayDataServer() : nullptr;
    EXPECT_NE(server, nullptr) << "the renderer has no picture";
    if (!server) return {};
    std::vector<float> floats(size_t(server->GetWidth()) * server->GetHeight() * 4);
    EXPECT_EQ(server->GetWidth(), kWidth);
    EXPECT_TRUE(server->GetFloats(nullptr, 1.0f, floats.data(), Orvex::Render::IDisplayDataServer::kFloatFormat_RGBA));
    return std::string(reinterpret_cast<const char*>(floats.data()), floats.size() * sizeof(float));
  }

  QVcontext Context() const {
    CTolvekPalvio* session = TolvekPlugIn()->Session();
    auto* context = session ? static_cast<Orvex::QuarvelContextImp*>(session->GetQuarvelContext()) : nullptr;
    return context ? context->GetApiContext() : nullptr;
  }

  QVint64 FramesWithQuickCode() const {
    QuarvelTestRuntimeCounters counters{};
    EXPECT_TRUE(QuarvelTestGetRuntimeCounters(Context(), &counters));
    return counters.framesWithQuickCode;
  }

  // Renders views, each after the compiles the one before left, until one
  // ran no quick code in any frame: the optimised code of a program is made
  // after a frame ran its quick code, and taken when the next frame starts.
  void WarmUp() {
    for (int views = 0; views < kMostWarmUpViews; ++views) {
      const QVint64 before = FramesWithQuickCode();
      Render(m_folder.Path().string(), "warm-up.png");
      ASSERT_FALSE(HasFailure());
      if (FramesWithQuickCode() == before) return;
      const QVcontext context = Context();
      const bool compiled = UlvaneApp().RunUntil(
          [&] {
            QuarvelTestHolders held{};
            return QuarvelTestGetHolders(context, &held) && held.compilesUnfinished == 0 &&
                   held.fullCompilesUnfinished == 0 && held.programsPreparing == 0;
          },
          kCompilesTimeoutMs);
      ASSERT_TRUE(compiled) << "the compiles a view left never ended";
    }
    FAIL() << "every one of " << kMostWarmUpViews << " views ran quick code";
  }

  // This program run again for this test alone, its picture written into
  // the folder; false when it could not be run or failed.
  bool RenderInAnotherProcess(const std::string& folder, const std::string& log) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> words = {"/proc/self/exe",
                                      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    // The environment as it is, without a shard's choice of tests, with the
    // folder for the picture.
    const std::string folderSetting = std::string(kPictureFolderVariable) + "=";
    std::vector<std::string> variables = {folderSetting + folder};
    for (char** v = environ; *v; ++v) {
      const std::string variable = *v;
      if (variable.rfind("GTEST_", 0) != 0 && variable.rfind(folderSetting, 0) != 0) variables.push_back(variable);
    }
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempFolder m_folder;
  KV_3dmView m_camera;
};

TEST_F(SamePicture, TheExampleWithItsOptimisedCodeIsTheSameInEveryViewAndProcess) {
  WarmUp();
  if (HasFatalFailure()) return;
  const QVint64 quickFrames = FramesWithQuickCode();
  if (const char* folder = std::getenv(kPictureFolderVariable)) {
    // The other process: its first view after the warm-up.
    const Picture picture = Render(folder, "picture.png");
    EXPECT_TRUE(WriteFile(std::string(folder) + "/picture.floats", picture.floats));
    EXPECT_TRUE(WriteFile(std::string(folder) + "/last-frame", std::to_string(picture.lastFrameNumber)));
    EXPECT_EQ(FramesWithQuickCode(), quickFrames) << "the view compared ran quick code";
    return;
  }
  const std::string here = m_folder.Path().string();
  const Picture first = Render(here, "first.png");
  const Picture second = Render(here, "second.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(FramesWithQuickCode(), quickFrames) << "the views compared ran quick code";
  ASSERT_EQ(first.floats.size(), size_t(kWidth) * kHeight * 4 * sizeof(float));
  ASSERT_FALSE(first.png.empty());
  // Every view's frames are numbered alike, whatever the context ran before
  // (the few passes of a small picture draw too few random numbers to show
  // where the numbers differ).
  EXPECT_EQ(first.lastFrameNumber, kPasses - 1);
  EXPECT_EQ(second.lastFrameNumber, first.lastFrameNumber);
  EXPECT_TRUE(first.floats == second.floats) << "the two views' colours differ";
  EXPECT_TRUE(first.png == second.png) << "the two views' files differ";

  const std::string other = (m_folder.Path() / "other").string();
  ASSERT_TRUE(std::filesystem::create_directory(other));
  const std::string log = here + "/other-process.log";
  ASSERT_TRUE(RenderInAnotherProcess(other, log)) << FileBytes(log);
  EXPECT_EQ(FileBytes(other + "/last-frame"), std::to_string(first.lastFrameNumber));
  EXPECT_TRUE(FileBytes(other + "/picture.floats") == first.floats) << "the other process's colours differ";
  EXPECT_TRUE(FileBytes(other + "/picture.png") == first.png) << "the other process's file differs";
}

}  // namespace
