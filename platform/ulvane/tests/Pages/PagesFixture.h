#pragma once
// A plug-in object with a document options page and a light page, loaded
// around each test, and the records its pages leave.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDialogPages.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvaneUiControls.h>

constexpr int kOptionsTemplate = 7019;
constexpr int kListPlaceholder = 7020;
constexpr int kLightTemplate = 7000;
constexpr int kOnBox = 7004;
constexpr int kColorButton = 7003;
constexpr int kIntensitySlider = 7017;

// The values the options page edits.
struct PageSettings {
  int maxPasses = 256;
  bool adaptive = true;
  double threshold = 0.005;
  int fractional = 2;
  int frameTime = 50;
};

// A scroll message the light page's slider sent: its code and position.
struct ScrollMessage {
  UINT code;
  int position;
  bool operator==(const ScrollMessage&) const = default;
};

struct PageRecords {
  PageSettings settings;
  int applied = 0;
  std::vector<std::string> log;
  std::vector<ScrollMessage> scrolls;
};
extern PageRecords g_pages;

class PagesPlugIn : public CUlvaneUtilityPlugIn {
 public:
  KV_UUID PlugInID() const override;
  const wchar_t* PlugInName() const override { return L"Pages"; }
  const wchar_t* PlugInVersion() const override { return L"1"; }
  void AddPagesToDocumentPropertiesDialog(HWND parent, KV_SimpleArray<CUlvaneOptionsDialogPage*>& pages) override;
  void AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) override;
};

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  PagesPlugIn plugIn;
};
