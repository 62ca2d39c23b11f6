/*
 * Checks a Win32-style toolkit layer against the POSIX facilities of the process it runs in.
 * Module lookups are compared with handles the fixture gets straight from dlopen, so the loader
 * itself is the reference. Message boxes and debug output go through a recorder that the tests
 * reset, drive and read back. The remaining tests cover the program's own module, registered
 * messages, system colours and the stock font.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <ui/CommonDialogs.h>
#include <ui/Dialog.h>
#include <ui/Messages.h>
#include <ui/Module.h>
#include <ui/System.h>
#include <ui/TestControl.h>
#include <ui/Text.h>

namespace {

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string Upper(std::string text) {
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded = dlopen(UI_TEST_MODULE_LOADED, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loaded, nullptr) << dlerror();
  }
  void TearDown() override { dlclose(loaded); }
  void* loaded = nullptr;
};

TEST_F(ModuleTest, FindsALoadedModuleByBaseNameWithoutRegardToCaseAndNeverLoadsOne) {
  const std::string name = BaseName(UI_TEST_MODULE_LOADED);
  // The last spelling has a backslash folder that does not exist in the real path; the lookup must
  // drop it and match on the base name alone.
  for (const std::string& asked : {name, Upper(name), std::string("some\\folder\\") + name}) {
    HMODULE module = GetModuleHandle(asked.c_str());
    ASSERT_EQ(reinterpret_cast<void*>(module), loaded) << asked;
  }
  HMODULE module = GetModuleHandleW(L"UITESTMODULELOADED.SO");
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "UiTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetModuleFileName(module), UI_TEST_MODULE_LOADED);
  EXPECT_EQ(GetModuleFromAddress(reinterpret_cast<const void*>(answer)), module);

  // Present on disk only: not found, and the lookup did not load it.
  EXPECT_EQ(GetModuleHandle(BaseName(UI_TEST_MODULE_ON_DISK).c_str()), nullptr);
  // RTLD_NOLOAD yields a handle only for a module already resident, so null proves the lookup
  // above did not bring it in.
  EXPECT_EQ(dlopen(UI_TEST_MODULE_ON_DISK, RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(GetModuleHandle(""), nullptr);
}

TEST_F(ModuleTest, LookupsKeepNoCountOnTheModule) {
  const std::string name = BaseName(UI_TEST_MODULE_LOADED);
  // Had each lookup taken a reference, three would outlive the dlclose below and the module would
  // still be found.
  for (int i = 0; i < 3; ++i) ASSERT_NE(GetModuleHandle(name.c_str()), nullptr);
  // One dlclose (TearDown's) must be enough to unload it: reopen to check
  // the count is ours alone.
  ASSERT_EQ(dlclose(loaded), 0);
  EXPECT_EQ(GetModuleHandle(name.c_str()), nullptr);
  // TearDown closes `loaded` again, so it needs a fresh handle here.
  loaded = dlopen(UI_TEST_MODULE_LOADED, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(loaded, nullptr);
}

TEST(ProgramModuleTest, NullNameIsTheProgramAndItsFileNameHasNoLengthLimit) {
  HMODULE program = GetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  const std::string path = GetModuleFileName(nullptr);
  EXPECT_EQ(BaseName(path), "PlatformUiToolkitTests");
  EXPECT_EQ(GetModuleFileNameW(nullptr).size(), path.size());
}

class RecorderTest : public ::testing::Test {
 protected:
  // The tests expect exact record counts, so entries left by earlier tests must be gone.
  void SetUp() override { ui::test::Reset(); }
  void TearDown() override { ui::test::Reset(); }
};

TEST_F(RecorderTest, WideMessageBoxesAreRecordedAndAnsweredLikeNarrowOnes) {
  struct Case {
    UINT type;
    // The answer expected while no hook is set.
    int unattended;
  };
  const Case cases[] = {{MB_OK | MB_ICONERROR, IDOK}, {MB_YESNO | MB_ICONQUESTION, IDNO},
                        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL}};
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, L"100% sure \u00e9", L"Caption", c.type), c.unattended);
  auto boxes = ui::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].wide);
  EXPECT_EQ(boxes[0].text, "100% sure \xc3\xa9");
  EXPECT_EQ(boxes[0].caption, "Caption");
  // The mask keeps the icon bits and drops the button bits: 0x24 & 0xF0 is 0x20.
  EXPECT_EQ(boxes[1].type & 0xF0, MB_ICONQUESTION);

  // IDOK is not a button of a yes/no box, so getting it back shows the hook's answer is passed on
  // unchanged.
  ui::test::SetMessageBoxHook([](const ui::test::RecordedMessageBox& box) { return box.wide ? IDYES : IDOK; });
  EXPECT_EQ(MessageBoxW(nullptr, L"Really?", L"Ask", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Really?", "Ask", MB_YESNO), IDOK);
}

TEST_F(RecorderTest, DebugOutputIsRecordedAsGivenAndGoesToStderrOnlyWhenAsked) {
  // An inherited setting would make the first capture non-empty.
  unsetenv("ORVEX_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  OutputDebugStringW(L"%s %n stays text\n");
  OutputDebugString("narrow\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Set after two calls have already run, so the variable has to be consulted on later calls too.
  setenv("ORVEX_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(L"shown %d\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown %d\n");
  unsetenv("ORVEX_DEBUG_OUTPUT");
  const auto texts = ui::test::DebugOutput();
  // Three entries: the two silent calls and the one echoed to stderr.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], L"%s %n stays text\n");
  EXPECT_EQ(texts[1], L"narrow\n");
}

TEST(SystemTest, RegisteredNumbersColoursAndTheStockFont) {
  // Narrow and wide registrations must share one set of names, so equal text gives an equal
  // number.
  const UINT narrow = RegisterWindowMessage("Shared message name");
  EXPECT_EQ(RegisterWindowMessageW(L"Shared message name"), narrow);
  EXPECT_NE(RegisterWindowMessageW(L"Another name"), narrow);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);

  EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));

  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), font);
  EXPECT_EQ(GetStockObject(0), nullptr);
  FontInfo info;
  ASSERT_TRUE(GetFontInfo(static_cast<HFONT>(font), &info));
  EXPECT_GT(info.height, 0);
}

}  // namespace
