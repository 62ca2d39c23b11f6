// The plug-in module as the host sees it, and the layout the build puts
// beside it.

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvanePlugIn.h>

#include "../../../../Libraries/Core/Tests/Support/ScopedEnvironment.h"
#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "../../../../Libraries/Effects/Tests/EffectLibraries/EffectLibraryFiles.h"
#include "Base/TolvekModule.h"
#include "Base/TolvekPlugInInfo.h"

extern char** environ;

namespace {

const std::filesystem::path kLayout = TOLVEK_LAYOUT_DIR;

TEST(TolvekModule, TheHostReadsItsRegistration) {
  UlvanePlugInRecord record;
  std::string error;
  ASSERT_TRUE(CUlvanePlugInManager::ReadRegistration(TOLVEK_MODULE, record, error)) << error;
  EXPECT_EQ(record.sdkVersion, 201103035);
  EXPECT_EQ(record.sdkServiceRelease, 201307045);
  EXPECT_EQ(record.name, L"Vaxil");
  EXPECT_EQ(record.id, TolvekPlugInUuid());
  EXPECT_EQ(KV_UuidToString(record.id), "6B1F3C2A-94D7-4E58-A0C3-7D2E91B4F605");
  EXPECT_EQ(record.version, TolvekVersionText());
  EXPECT_FALSE(record.version.empty());
  EXPECT_EQ(record.developer.size(), 7u);
  EXPECT_NE(record.developer["UlvanePlugInDeveloperAddress"].find(L"\r\n"), std::wstring::npos);
  // A plug-in object the host has not loaded has no work going on.
  ASSERT_NE(record.workDone, nullptr);
  EXPECT_EQ(record.workDone(), 0);
}

TEST(TolvekModule, TheUuidsAreDistinctAndParsed) {
  const KV_UUID ids[] = {TolvekPlugInUuid(), TolvekPipelineUuid(), TolvekDisplayModeUuid(), TolvekUnknownEngineUuid()};
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_FALSE(KV_UuidIsNil(ids[i])) << i;
    for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_FALSE(ids[i] == ids[j]) << i << " " << j;
  }
}

TEST(TolvekModule, ItsFolderIsTheFolderOfTheObjectThatHoldsTheCode) {
  // Here the shell is part of the test program.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  const std::filesystem::path program(std::string(self, static_cast<size_t>(length)));
  const std::string folder = TolvekModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(folder, program.parent_path()));
  CQFTString wide;
  EXPECT_EQ(std::string(TolvekModuleFolder(wide).AsMBCSString()), folder);
}

// Runs the host's driver program with these arguments, its standard output
// thrown away; false when it cannot be run or does not end normally.
bool RunHost(const std::vector<std::string>& args) {
  std::vector<std::string> words = {ULVANE_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

// The host loads the built module with its layout: the plug-in prints its
// load text, brings the SDK up from its bin/ folder and is loaded.
TEST(TolvekModule, TheHostLoadsItAndShowsTheLoadText) {
  TempFolder out;
  ScopedEnvironment logs("VAXIL_LOG_DIR", out.Path().c_str());  // gone with the folder
  const std::string log = (out.Path() / "host.log").string();
  ASSERT_TRUE(RunHost({"--document", std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", "--plugin", PALVIO_MODULE_PATH, "--plugin",
                       TOLVEK_MODULE, "--time-limit", "0.2", "--output", (out.Path() / "host.png").string(), "--log", log}));
  std::ifstream file(log);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string version = TolvekVersionText();
  EXPECT_NE(text.find("Loading Vaxil for Ulvane, version " + version + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Plug-in Vaxil " + version + " (" + KV_UuidToString(TolvekPlugInUuid()) + ") loaded from"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Failed"), std::string::npos) << text;
  // The session's console log went to the folder the environment names.
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Path() / "Vaxil_console.log"));
}

TEST(TolvekLayout, HoldsTheModuleTheLibrariesAndTheEffectLibraries) {
  EXPECT_TRUE(std::filesystem::is_regular_file(kLayout / "Tolvek.so"));
  for (const char* library : {"libQuarvel.so", "libOrvexCore.so", "libOrvexQuarvelWrapper.so", "libOrvexEffects.so",
                              "libOrvexEntities.so", "libOrvexRender.so"})
    EXPECT_TRUE(std::filesystem::is_regular_file(kLayout / "bin" / library)) << library;
  const std::string effects = (kLayout / "resources" / "effects").string();
  const std::vector<std::string> all = Orvex::Effects::Testing::AllLibraries();
  EXPECT_EQ(all.size(), 20u);
  for (const std::string& name : all) EXPECT_NE(Orvex::Effects::Testing::FindEffectFile(name, effects), "") << name;
}

TEST(TolvekLayout, TheDisplayModeFileDescribesTheRaytracedMode) {
  const std::filesystem::path ini = kLayout / "TolvekRaytraced.ini";
  ASSERT_TRUE(std::filesystem::is_regular_file(ini));
  CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
  EXPECT_EQ(CUlvaneDisplayAttrsMgr::LoadProfileFile(ini.wstring().c_str()), 1);
  DisplayAttrsMgrListDesc* mode = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(L"Raytraced with Vaxil");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->m_pAttrs->Uuid(), TolvekDisplayModeUuid());
  EXPECT_EQ(mode->m_pAttrs->m_LightingScheme, 2);
  EXPECT_EQ(mode->m_pAttrs->m_BackgroundMode, 6);
  // The pipeline is named by its uuid (the host resolves it once registered).
  std::ifstream file(ini);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nPipeline=" + std::string(KV_UuidToString(TolvekPipelineUuid())) + "\n"), std::string::npos);
  CUlvaneDisplayAttrsMgr::ResetToBuiltIns();
}

}  // namespace
