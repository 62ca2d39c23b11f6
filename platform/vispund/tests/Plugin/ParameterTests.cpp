// The getter: the enabled switch, the logo, camera-frame locks and names it
// does not know.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <ui/Module.h>
#include <ulvane/UlvaneImage.h>

#include "VispundFixture.h"

// A plain TEST without the fixture, because the module has to be seen absent before its first
// load.
TEST(VispundModule, IsFoundByNameOnlyOnceLoaded) {
  UlvaneApp().Reset();
  // A loaded module stays mapped: only a process that has not loaded it yet
  // (each test runs alone under CTest) can see it absent.
  if (dlopen(VISPUND_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) GTEST_SKIP() << "the module was loaded earlier in this process";
  EXPECT_EQ(GetModuleHandle(VISPUND_MODULE_NAME), nullptr);
  // VispundTestExport also opens with RTLD_NOLOAD, so it answers null here instead of pulling the
  // module in.
  EXPECT_EQ(VispundTestExport<VP_GetParameterFn>("VP_GetParameter"), nullptr);
  std::string error;
  UlvanePlugInRecord* record = CUlvanePlugInManager::LoadPlugIn(VISPUND_MODULE_PATH, error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_NE(GetModuleHandle(VISPUND_MODULE_NAME), nullptr);
  EXPECT_NE(VispundTestExport<VP_GetParameterFn>("VP_GetParameter"), nullptr);
  EXPECT_EQ(KV_UuidToString(record->id), "8E2A7C14-3F5B-4D96-B0A1-9C8D7E6F5A31");
  CUlvanePlugInManager::UnloadPlugIn(record->id);
}

TEST_F(VispundTest, IsEnabledFollowsTheDocumentStringOrTheTestSwitch) {
  bool found = false;
  EXPECT_EQ(Parameter(L"IsEnabled", &found), CUlMpxVariant(false));
  // found is true although the value is false: the name is known, and an absent string just means
  // off.
  EXPECT_TRUE(found);
  ASSERT_TRUE(doc->SetDocumentUserString(VISPUND_ENABLED_KEY, L"bool:1"));
  EXPECT_EQ(Parameter(L"IsEnabled"), CUlMpxVariant(true));
  ASSERT_TRUE(doc->SetDocumentUserString(VISPUND_ENABLED_KEY, L"bool:0"));
  EXPECT_EQ(Parameter(L"IsEnabled"), CUlMpxVariant(false));
  // The document still says "bool:0", so this shows that the override wins.
  VispundTestExport<VispundTestSetSwitchFn>("VispundTestSetEnabled")(1);
  EXPECT_EQ(Parameter(L"IsEnabled"), CUlMpxVariant(true));
  // The override has to be dropped first, or the check without a document would still read its 1.
  VispundTestExport<VispundTestSetSwitchFn>("VispundTestSetEnabled")(-1);
  UlvaneApp().Reset();  // no document: not enabled
  EXPECT_EQ(Parameter(L"IsEnabled"), CUlMpxVariant(false));
}

TEST_F(VispundTest, NullAndUnknownNamesLeaveTheValueNull) {
  // Names are compared whole and with case, so "isenabled" and "LockCameraFrameX" match nothing.
  for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"", L"isenabled", L"LockCameraFrameX", L"Something"}) {
    // Starts as true so that the getter has to turn it to false.
    bool found = true;
    EXPECT_TRUE(Parameter(name, &found).IsNull());
    EXPECT_FALSE(found);
  }
  // The near miss "LockCameraFrameX" must not have taken a lock.
  EXPECT_EQ(Count(0), 0);
}

TEST_F(VispundTest, LogoIsA64By24BitmapWithAnAlphaRampWhileSwitchedOn) {
  EXPECT_TRUE(Parameter(L"LogoImage").IsNull());
  ASSERT_TRUE(doc->SetDocumentUserString(VISPUND_LOGO_KEY, L"bool:1"));
  auto* logo = static_cast<CUlvaneUiDib*>(Parameter(L"LogoImage").AsPointer());
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Width(), kVispundLogoWidth);
  EXPECT_EQ(logo->Height(), kVispundLogoHeight);
  EXPECT_EQ(logo->BitCount(), 32);
  EXPECT_EQ(logo->GetAlpha(0, 5), 0);
  EXPECT_EQ(logo->GetAlpha(kVispundLogoWidth - 1, 5), 255);
  // Alpha is x * 255 / 63, a little over 4 for each column, so even after integer division it
  // rises at every step.
  for (int x = 1; x < kVispundLogoWidth; ++x) EXPECT_GT(logo->GetAlpha(x, 12), logo->GetAlpha(x - 1, 12)) << x;
  EXPECT_EQ(Parameter(L"LogoImage").AsPointer(), logo);  // one logo, kept
  // The document's "bool:1" is still set; the override of 0 beats it.
  VispundTestExport<VispundTestSetSwitchFn>("VispundTestSetLogo")(0);
  EXPECT_TRUE(Parameter(L"LogoImage").IsNull());
}

TEST_F(VispundTest, LockAndUnlockBalanceAndAnUnmatchedUnlockChangesNothing) {
  CUlvaneUiDib* frame = Lock();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Width(), 320);
  EXPECT_EQ(frame->Height(), 240);
  EXPECT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 0);
  Unlock();
  EXPECT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 1);
  bool found = true;
  // The depth is back at 0, so this unlock is refused and neither count moves.
  Parameter(L"UnlockCameraFrame", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 1);
}

TEST_F(VispundTest, ALockedFrameIsNeverReplaced) {
  ASSERT_TRUE(VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(16, 8));
  // A refused size changes nothing: the 16 x 8 set before is still in force when the frames are
  // made.
  EXPECT_FALSE(VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(0, 8));
  EXPECT_FALSE(VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(16, 100000));
  CUlvaneUiDib* first = Lock();
  ASSERT_NE(first, nullptr);
  const int number = Count(2);
  uint32_t before = 0, after = 0;
  ASSERT_EQ(first->GetPixel(3, 2, before), 1);
  // A second lock while the first holds answers the same frame.
  EXPECT_EQ(Lock(), first);
  EXPECT_EQ(Count(2), number);
  // Ends only the inner lock. The depth goes from 2 to 1, so first is still valid and its pixels
  // must be unchanged.
  Unlock();
  ASSERT_EQ(first->GetPixel(3, 2, after), 1);
  EXPECT_EQ(after, before);
  Unlock();
  // Only now a new frame is made; the pattern moves with the frame number.
  CUlvaneUiDib* second = Lock();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Count(2), number + 1);
  ASSERT_EQ(second->GetPixel(3, 2, after), 1);
  // From one frame to the next each channel moves by 8, 4 or 16 modulo 256, which is never 0, so
  // the two pixels cannot be equal.
  EXPECT_NE(after, before);
  EXPECT_EQ(second->Width(), 16);
  EXPECT_EQ(second->Height(), 8);
  Unlock();
  EXPECT_EQ(Count(0), Count(1));
}

TEST_F(VispundTest, FramesSwitchedOffLockNothingButStillCount) {
  VispundTestExport<VispundTestSetSwitchFn>("VispundTestSetFrames")(0);
  // No bitmap comes back, but the depth still went to 1, so the unlock has something to end and is
  // counted.
  EXPECT_EQ(Lock(), nullptr);
  Unlock();
  EXPECT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 1);
}

namespace {
// A private folder for image files, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal. On failure m_path stays empty and Ok answers false.
    char pattern[] = "/tmp/vispund-test-XXXXXX";
    if (mkdtemp(pattern)) m_path = pattern;
  }
  ~TempFolder() {
    // Files go before the folder, as rmdir removes only an empty one.
    for (const std::string& f : m_files) std::remove(f.c_str());
    if (!m_path.empty()) rmdir(m_path.c_str());
  }
  // Only notes the path for removal and makes no file; the test writes it.
  std::string File(const std::string& name) {
    m_files.push_back(m_path + "/" + name);
    return m_files.back();
  }
  bool Ok() const { return !m_path.empty(); }

 private:
  std::string m_path;
  std::vector<std::string> m_files;
};
}  // namespace

TEST_F(VispundTest, CameraFrameFileIsReadThroughTheHostsImageReader) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  CUlvaneImage image(5, 3);
  // Red grows to the right, green downwards, and blue is full everywhere, so swapped channels or
  // flipped rows show up in the two pixels checked below.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.SetPixel(x, y, x / 4.0f, y / 2.0f, 1.0f);
  const std::string path = folder.File("frame.bmp");
  ASSERT_EQ(UlvaneSaveBmp(path, image), "");
  ASSERT_TRUE(doc->SetDocumentUserString(VISPUND_CAMERA_FRAME_FILE_KEY, KV_Widen("string:" + path).c_str()));
  CUlvaneUiDib* frame = Lock();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Width(), 5);
  EXPECT_EQ(frame->Height(), 3);
  uint32_t colour = 0;
  ASSERT_EQ(frame->GetPixel(4, 2, colour), 1);
  // Pixel (4, 2) has 4 / 4, 2 / 2 and 1, so all three channels are 255.
  EXPECT_EQ(colour, 0xFFFFFFu);
  ASSERT_EQ(frame->GetPixel(0, 0, colour), 1);
  // With the rows upside down this pixel would have full green too and read 0xFFFF00.
  EXPECT_EQ(colour, 0xFF0000u);  // blue only (0x00BBGGRR)
  Unlock();

  // A truncated file is refused by the reader: no frame, one message.
  const std::string broken = folder.File("broken.bmp");
  if (FILE* f = std::fopen(broken.c_str(), "wb")) {
    // Three bytes: the "BM" signature of a bitmap file and one more, far short of a whole header.
    std::fputs("BM\x40", f);
    std::fclose(f);
  }
  ASSERT_TRUE(doc->SetDocumentUserString(VISPUND_CAMERA_FRAME_FILE_KEY, KV_Widen("string:" + broken).c_str()));
  // Empties the log so that it holds only what the next two locks print.
  UlvaneApp().ClearCommandLine();
  EXPECT_EQ(Lock(), nullptr);
  // Needed although no frame came back: without it the second lock would be a nested one and would
  // not try the file again.
  Unlock();
  EXPECT_EQ(Lock(), nullptr);
  Unlock();
  const std::wstring& log = UlvaneApp().CommandLineText();
  const size_t first = log.find(L"broken.bmp");
  EXPECT_NE(first, std::wstring::npos) << "no message";
  // Each message opens with "Vispund: ", so a second report would put that word after the first
  // file name. The search minds case, so the folder's lower-case "vispund-test" does not count.
  EXPECT_EQ(log.find(L"Vispund", first + 1), std::wstring::npos) << "reported twice";
  EXPECT_EQ(Count(0), Count(1));
}
