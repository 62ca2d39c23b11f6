// The SDK library loader over small fake libraries copied under the SDK
// libraries' names into private temporary folders.

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>

#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Shell/LibLoader.h"

using Orvex::ILibLoader;
using Orvex::LibLoader;

namespace {

const std::vector<std::string> kSdk = {"libOrvexCore.so", "libOrvexQuarvelWrapper.so", "libOrvexImage.so",
                                       "libOrvexEffects.so", "libOrvexEntities.so", "libOrvexRender.so"};

std::string Folder(const TempFolder& folder) { return folder.Path().string() + "/"; }

void Place(const TempFolder& folder, const std::string& name, const char* source = TOLVEK_FAKE_LIBRARY) {
  std::filesystem::copy_file(source, folder.Path() / name);
}

// Whether the library at that path is loaded in the process.
bool IsLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Runs what with standard output captured; answers its lines.
template <typename What>
std::vector<std::string> Output(What what) {
  ::testing::internal::CaptureStdout();
  what();
  return SplitLines(::testing::internal::GetCapturedStdout());
}

class LibLoaderTest : public ::testing::Test {
 protected:
  TempFolder empty;
  LibLoader loader{Folder(empty)};
};

TEST_F(LibLoaderTest, FoldersKeepTheirEndingOrGetASlash) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"x/bin", "x/bin/"}, {"x/bin/", "x/bin/"}, {"x\\bin\\", "x\\bin\\"}, {"/opt/x/bin", "/opt/x/bin/"}};
  loader.SetVerbose(true);
  std::vector<std::string> lines = Output([&] {
    for (const auto& c : cases) EXPECT_TRUE(loader.AddSearchPath(c.given));
  });
  std::string expected;
  std::vector<std::string> added;
  for (const auto& c : cases) {
    expected += std::string(c.stored) + ";";
    added.push_back(std::string("LibLoader: search path added \"") + c.given + "\"");
  }
  EXPECT_EQ(lines, added);
  EXPECT_EQ(loader.GetSearchPaths(";"), expected);
  lines = Output([&] { loader.PrintSearchPaths(); });
  EXPECT_EQ(lines, (std::vector<std::string>{"x/bin/", "x/bin/", "x\\bin\\", "/opt/x/bin/"}));
}

// Every SDK library present: the image library only when asked for, third.
class LibLoaderLoadAll : public LibLoaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LibLoaderLoadAll, LoadsTheSdkLibrariesInTheirOrder) {
  const bool withImage = GetParam();
  TempFolder bin;
  for (const std::string& name : kSdk) Place(bin, name);
  loader.AddSearchPath(bin.Path().string());
  loader.SetVerbose(true);
  bool loaded = false;
  const std::vector<std::string> lines = Output([&] { loaded = loader.LoadAll(withImage); });
  EXPECT_TRUE(loaded);
  std::vector<std::string> expected;
  for (const std::string& name : kSdk)
    if (withImage || name != "libOrvexImage.so") expected.push_back("LibLoader: successfully loaded " + name);
  EXPECT_EQ(Starting(lines, "LibLoader: successfully loaded "), expected);
  EXPECT_EQ(Starting(lines, "Error ("), std::vector<std::string>{});
  for (const std::string& name : kSdk)
    EXPECT_EQ(IsLoaded(Folder(bin) + name), withImage || name != "libOrvexImage.so") << name;
  // The folder that worked is named in its absolute form.
  const std::string canonical = std::filesystem::canonical(bin.Path()).string();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "libOrvexCore.so loaded from " + canonical), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Image, LibLoaderLoadAll, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithImageLibrary" : "WithoutImageLibrary";
                         });

// Folder order and failures, quiet and verbose: a folder that does not give
// the library writes one error line in every mode.
class LibLoaderFolders : public LibLoaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LibLoaderFolders, TriesTheFoldersInOrderWithOneErrorLinePerFailedFolder) {
  loader.SetVerbose(GetParam());
  TempFolder first, second;
  Place(second, "libOrvexCore.so");
  loader.AddSearchPath(first.Path().string());
  loader.AddSearchPath(second.Path().string());
  bool loaded = false;
  const std::vector<std::string> lines = Output([&] { loaded = loader.Load("libOrvexCore.so"); });
  EXPECT_TRUE(loaded);
  const std::vector<std::string> errors = Starting(lines, "Error (");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Error (2): " + Folder(first) + "libOrvexCore.so", 0), 0u) << errors[0];
  EXPECT_TRUE(IsLoaded(Folder(second) + "libOrvexCore.so"));
  if (GetParam()) {
    EXPECT_EQ(Starting(lines, "LibLoader: attempting to load "),
              (std::vector<std::string>{"LibLoader: attempting to load " + Folder(first) + "libOrvexCore.so",
                                        "LibLoader: attempting to load " + Folder(second) + "libOrvexCore.so"}));
  } else {
    EXPECT_EQ(lines, errors);  // nothing but the error in quiet mode
  }
}

TEST_P(LibLoaderFolders, AMissingLibraryStopsTheRest) {
  loader.SetVerbose(GetParam());
  TempFolder first, second;
  for (const std::string& name : kSdk)
    if (name != "libOrvexEffects.so") Place(second, name);
  std::ofstream(first.Path() / "libOrvexEffects.so") << "there, but no library\n";
  loader.AddSearchPath(first.Path().string());
  loader.AddSearchPath(second.Path().string());
  bool loaded = true;
  const std::vector<std::string> lines = Output([&] { loaded = loader.LoadAll(false); });
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(IsLoaded(Folder(second) + "libOrvexCore.so"));
  EXPECT_TRUE(IsLoaded(Folder(second) + "libOrvexQuarvelWrapper.so"));
  EXPECT_FALSE(IsLoaded(Folder(second) + "libOrvexEntities.so"));
  EXPECT_FALSE(IsLoaded(Folder(second) + "libOrvexRender.so"));
  // One error for each of the two core and wrapper attempts in the first
  // folder, then one per folder for the effects library.
  const std::vector<std::string> errors = Starting(lines, "Error (");
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[2].rfind("Error (8): " + Folder(first) + "libOrvexEffects.so", 0), 0u) << errors[2];
  EXPECT_EQ(errors[3].rfind("Error (2): " + Folder(second) + "libOrvexEffects.so", 0), 0u) << errors[3];
  for (const std::string& line : lines) EXPECT_EQ(line.find("libOrvexEntities.so"), std::string::npos) << line;
  EXPECT_EQ(Starting(lines, "LibLoader: failed to load ").size(), GetParam() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, LibLoaderFolders, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Verbose" : "Quiet"; });

TEST_F(LibLoaderTest, WithoutFoldersNothingLoadsAndOnlyVerboseModeSaysSo) {
  std::vector<std::string> lines = Output([&] { EXPECT_FALSE(loader.Load("libOrvexCore.so")); });
  EXPECT_EQ(lines, std::vector<std::string>{});
  loader.SetVerbose(true);
  lines = Output([&] { EXPECT_FALSE(loader.Load(ILibLoader::kLibOrvexCore)); });
  EXPECT_EQ(lines, std::vector<std::string>{"LibLoader: failed to load libOrvexCore.so"});
  EXPECT_TRUE(loader.UnloadAll());
}

TEST(LibLoaderIds, NameTheSdkLibraries) {
  const std::vector<std::string> expected = {"libQuarvel.so",       "libOrvexCore.so",     "libOrvexQuarvelWrapper.so",
                                             "libOrvexImage.so",    "libOrvexEffects.so",  "libOrvexEntities.so",
                                             "libOrvexRender.so",   "libOrvexImage.so"};
  for (int id = ILibLoader::kLibQuarvel; id <= ILibLoader::kLibOrvexImageAgain; ++id)
    EXPECT_EQ(LibLoader::FileName(static_cast<ILibLoader::LibraryId>(id)), expected[id]) << id;
}

// The accelerator count comes from the ray-tracing library in the plug-in's
// folder first, by its bare name only when that fails, and is 0 without it.
TEST(LibLoaderAccelerators, ComeFromTheApiInTheFolderFirst) {
  QuarvelTestReset();
  QuarvelTestSetHardwareAcceleratorCount(2);
  TempFolder withFake, withoutApi, withoutEntry;
  Place(withFake, "libQuarvel.so", TOLVEK_FAKE_QUARVEL);
  Place(withoutEntry, "libQuarvel.so");
  EXPECT_EQ(Orvex::ProbeHardwareAcceleratorCount(Folder(withFake), "libQuarvel.so"), 5);
  EXPECT_EQ(Orvex::ProbeHardwareAcceleratorCount(Folder(withoutEntry), "libQuarvel.so"), 0);
  // Not in the folder: the stand-in this process already has, by its name.
  EXPECT_EQ(Orvex::ProbeHardwareAcceleratorCount(Folder(withoutApi), "libQuarvel.so"), 2);
  EXPECT_EQ(Orvex::ProbeHardwareAcceleratorCount(Folder(withoutApi), "libQuarvelNowhere.so"), 0);
  EXPECT_EQ(LibLoader(std::string(TOLVEK_LAYOUT_DIR) + "/bin/").GetHardwareAcceleratorCount(), 2);
  EXPECT_EQ(LibLoader(Folder(withFake)).GetHardwareAcceleratorCount(), 5);
  QuarvelTestReset();
}

}  // namespace

namespace {

// The process's one loader reads the count when it is first asked for; the
// plug-in's folder here (the test program's) has no bin/, so the API comes
// by its name.
TEST(LibLoaderProcess, IsMadeOnceWithTheCountOfThatMoment) {
  QuarvelTestReset();
  QuarvelTestSetHardwareAcceleratorCount(3);
  ILibLoader* loader = Orvex::GetLibLoader();
  ASSERT_NE(loader, nullptr);
  QuarvelTestSetHardwareAcceleratorCount(1);
  EXPECT_EQ(Orvex::GetLibLoader(), loader);
  EXPECT_EQ(loader->GetHardwareAcceleratorCount(), 3);
  QuarvelTestReset();
}

}  // namespace
