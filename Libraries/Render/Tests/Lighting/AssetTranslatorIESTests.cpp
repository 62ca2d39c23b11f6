/*
 * Builds photometric files as text, has the translator parse them, and checks the table, header
 * entries, messages and status that come out. File assembles the text from a head, a tilt part and
 * a table, and the fixture's Load translates it and keeps the result. The switches for keywords,
 * normalising, tilt and angle repair stay set on the translator between loads, so the order of
 * steps within a test matters. Header entries and messages, by contrast, describe the latest load
 * only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Orvex/Render/AssetTranslatorIES.h"

using namespace Orvex::Render;

namespace {

// Degrees to radians, pi / 180; 45 degrees become about 0.785.
constexpr float kRad = 0.017453292f;

struct Table {
  // Values are listed row by row, one row for each horizontal angle, with one value for each
  // vertical angle.
  std::string numbers;  // vertical angles, horizontal angles, values
  // Written to the file as given and not counted from the numbers, so a failure case can announce
  // a count that its text does not hold.
  int nv;
  int nh;
  int type = 1;
};

// A file of the given form: first line, keyword lines, TILT line, numbers.
std::string File(const std::string& head, const std::string& tilt, const Table& t, float multiplier = 1.0f,
                 float ballast = 1.0f) {
  // The width of -0.5 and the height of -0.2 are negative on purpose: the table must hold them as
  // 0.5 and 0.2. The line ends are mixed as well, so both kinds are read in nearly every test.
  return head + "TILT=" + tilt + "\r\n1 1000 " + std::to_string(multiplier) + " " + std::to_string(t.nv) + " " +
         std::to_string(t.nh) + " " + std::to_string(t.type) + " 1 -0.5 0.5 -0.2\n" + std::to_string(ballast) +
         " 1 100\n" + t.numbers + "\n";
}

// Includes the end when the step reaches it: 0 to 300 by 60 gives six angles. The step must be
// positive or the loop does not end.
std::string Sequence(int from, int to, int step) {
  std::string s;
  for (int a = from; a <= to; a += step) s += std::to_string(a) + " ";
  return s;
}

// Values 1, 2, 3, ... so that copied rows and columns can be recognised.
std::string Values(int count) { return Sequence(1, count, 1); }

// Three vertical by two horizontal angles, hence six values, the largest of them last.
const Table kQuad{"0 45 90\n0 90\n" + Values(6), 3, 2};

// Owns the translator and the latest result, and gives both back in TearDown.
class IesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    translator = CreateNewAssetTranslatorIES();
    ASSERT_NE(translator, nullptr);
  }
  void TearDown() override {
    if (data) data->Release();
    translator->DeleteThis();
  }
  // Releases the previous result first, so pointers taken from an earlier load must not be used
  // afterwards. A failed load stores null, which keeps TearDown from releasing anything twice. The
  // length passed includes the terminating zero.
  IAssetDataIES* Load(const std::string& text) {
    if (data) data->Release();
    data = static_cast<IAssetDataIES*>(translator->Translate(text.c_str(), text.size() + 1));
    return data;
  }
  std::string Header(const std::string& key) {
    const auto info = translator->GetHeaderInfo();
    const auto it = info.find(key);
    // The marker text tells an absent entry from one that is present but empty.
    return it == info.end() ? "<none>" : it->second;
  }
  IAssetTranslatorIES* translator = nullptr;
  IAssetDataIES* data = nullptr;
};

}  // namespace

TEST_F(IesTest, FileFormsKeywordsAndHeaderTable) {
  // A file without a version line counts as the 1986 form. That head also repeats a keyword and
  // has two free lines, and in both cases the first one wins. The space after the bracket stays
  // part of the value.
  const struct {
    std::string head;
    const char* format;
  } forms[] = {
      {"[TEST] ABC\n[TEST] second\nfree text\nmore text\n", "IESNA_LM_63_1986"},
      {"IESNA91\n[TEST] ABC\n", "IESNA_LM_63_1991"},
      {"IESNA:LM-63-1995\r\n[TEST] ABC\r", "IESNA_LM_63_1995"},
      {"IESNA:LM-63-2002\n[TEST] ABC\n", "IESNA_LM_63_2002"},
  };
  for (const auto& form : forms) {
    ASSERT_NE(Load(File(form.head, "NONE", kQuad)), nullptr) << form.format;
    EXPECT_EQ(translator->GetStatus(), 0);
    EXPECT_EQ(Header("File Format"), form.format);
    EXPECT_EQ(Header("TEST"), " ABC");
    EXPECT_EQ(Header("Tilt Type"), "None");
    EXPECT_EQ(Header("Vert. Angles"), "3 [0..90]");
    EXPECT_EQ(Header("Horz. Symmetry"), "0..90 (Quad Symmetry)");
    EXPECT_TRUE(translator->GetMessages().empty());
  }
  // The last form loaded has no free text, so the entry from the first form must be gone.
  EXPECT_EQ(Header("keyword"), "<none>");
  ASSERT_NE(Load(File(forms[0].head, "NONE", kQuad)), nullptr);
  EXPECT_EQ(Header("keyword"), "free text");

  translator->SetParseKeywords(false);
  ASSERT_NE(Load(File(forms[0].head, "NONE", kQuad)), nullptr);
  EXPECT_EQ(Header("TEST"), "<none>");
}

TEST_F(IesTest, TableIsReadInRadiansNormalisedAndMeasuredAbsolute) {
  // The multiplier 2 and the ballast factor 0.5 cancel out to 1, so the peak stays 200.
  // Normalising divides by it: 200 becomes 1, and the last value, 60, becomes 0.3.
  ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE", {"0 45 90\n0 90\n10 200 30 40 50 60", 3, 2}, 2.0f, 0.5f)), nullptr);
  ASSERT_EQ(data->GetNumAnglesVert(), 3);
  ASSERT_EQ(data->GetNumAnglesHorz(), 2);
  EXPECT_FLOAT_EQ(data->GetAnglesVert()[1], 45 * kRad);
  EXPECT_FLOAT_EQ(data->GetAnglesHorz()[1], 90 * kRad);
  EXPECT_FLOAT_EQ(data->GetIntensities()[1], 1.0f);
  EXPECT_FLOAT_EQ(data->GetIntensities()[5], 0.3f);
  EXPECT_FLOAT_EQ(data->GetPeakIntensity(), 200.0f);
  EXPECT_FLOAT_EQ(data->GetTotalLumens(), 1000.0f);
  const auto* table = static_cast<AssetDataIES*>(data);
  EXPECT_FLOAT_EQ(table->width, 0.5f);
  EXPECT_FLOAT_EQ(table->height, 0.2f);
  EXPECT_FLOAT_EQ(table->candelaMultiplier, 1.0f);

  translator->SetNormalize(false);
  ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE", {"0 45 90\n0 90\n10 200 30 40 50 60", 3, 2})), nullptr);
  EXPECT_FLOAT_EQ(data->GetIntensities()[1], 200.0f);
  // Without normalising the values stay as read and no peak is recorded.
  EXPECT_FLOAT_EQ(data->GetPeakIntensity(), 0.0f);
}

TEST_F(IesTest, RepairsExtendTheListsWithCopiedValues) {
  // Horizontal 0..300 in the 1995 form: 360 appended with a copy of the first row.
  ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE", {"0 90\n" + Sequence(0, 300, 60) + Values(12), 2, 6})), nullptr);
  ASSERT_EQ(data->GetNumAnglesHorz(), 7);
  EXPECT_FLOAT_EQ(data->GetAnglesHorz()[6], 360 * kRad);
  // Rows have two values, so the appended seventh row starts at index 6 x 2 = 12.
  EXPECT_FLOAT_EQ(data->GetIntensities()[12], data->GetIntensities()[0]);
  EXPECT_FLOAT_EQ(data->GetIntensities()[13], data->GetIntensities()[1]);
  EXPECT_EQ(data->GetSymmetryHorz(), IAssetDataIES::kNoSymmetry);
  EXPECT_EQ(translator->GetMessages(), IAssetTranslatorIES::Messages{"Horizontal angle list was invalid: FIXED!"});
  EXPECT_EQ(Header("Fixed H. Angles"), "7 [0..360]");

  // Horizontal 0..60: 90 appended with a copy of the last row.
  ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE", {"0 90\n0 60\n1 2 3 4", 2, 2})), nullptr);
  ASSERT_EQ(data->GetNumAnglesHorz(), 3);
  // The copied last row is 3 4, and 3 divided by the peak 4 is 0.75. With 90 added, the range
  // counts as quad symmetry.
  EXPECT_FLOAT_EQ(data->GetIntensities()[4], 0.75f);
  EXPECT_EQ(data->GetSymmetryHorz(), IAssetDataIES::kQuad);

  // Vertical 0..150: 180 appended, every row repeating its last value.
  ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE", {"0 75 150\n0 90\n1 2 3 4 5 6", 3, 2})), nullptr);
  ASSERT_EQ(data->GetNumAnglesVert(), 4);
  // Each row grows from three values to four, so the second row now starts at index 4. Multiplying
  // by the peak 6 undoes the normalising.
  const std::vector<float> expected = {1, 2, 3, 3, 4, 5, 6, 6};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(data->GetIntensities()[i] * 6.0f, expected[i]) << i;
  // Only the vertical message is there, so those of the earlier loads were cleared.
  EXPECT_EQ(translator->GetMessages(), IAssetTranslatorIES::Messages{"Vertical angle list was invalid: FIXED!"});

  // Vertical starting at 10 gets 0 in front, each row repeating its first value.
  ASSERT_NE(Load(File("IESNA:LM-63-2002\n", "NONE", {"10 90\n0\n2 4", 2, 1})), nullptr);
  ASSERT_EQ(data->GetNumAnglesVert(), 3);
  EXPECT_FLOAT_EQ(data->GetAnglesVert()[0], 0.0f);
  // The new first value repeats 2, and 2 divided by the peak 4 is 0.5.
  EXPECT_FLOAT_EQ(data->GetIntensities()[0], 0.5f);
  EXPECT_EQ(data->GetSymmetryHorz(), IAssetDataIES::kConstant);
}

TEST_F(IesTest, SymmetryClasses) {
  // The range of the horizontal angles decides the class, together with the type: 0..90 is plain
  // quad symmetry for type 1 but a class of its own for type 2.
  const struct {
    int type;
    std::string vertical;
    std::string horizontal;
    int nh;
    uint32_t symmetry;
    const char* text;
  } cases[] = {
      {1, "0 90", "0", 1, IAssetDataIES::kConstant, "Constant"},
      {1, "0 90", "0 90 180", 3, IAssetDataIES::kHalf, "0..180 / 180..360"},
      {1, "0 90", "90 180 270", 3, IAssetDataIES::kHalfQuarter, "90..270 / 270..90"},
      {1, "0 180", "0 180 360", 3, IAssetDataIES::kNoSymmetry, "No symmetry"},
      {2, "-90 0 90", "0 90", 2, IAssetDataIES::kTypeBQuad, "0..90 / -90..0"},
      {2, "-90 90", "-90 90", 2, IAssetDataIES::kNoSymmetry, "No symmetry"},
  };
  for (const auto& c : cases) {
    // Only one of the vertical lists has three angles. The count must match the text, or the
    // numbers after it would be read in the wrong places.
    const int nv = c.vertical == "-90 0 90" ? 3 : 2;
    ASSERT_NE(Load(File("IESNA:LM-63-1995\n", "NONE",
                        {c.vertical + "\n" + c.horizontal + "\n" + Values(nv * c.nh), nv, c.nh, c.type})),
              nullptr)
        << c.text;
    EXPECT_EQ(data->GetSymmetryHorz(), c.symmetry) << c.text;
    EXPECT_EQ(Header("Horz. Symmetry"), c.text);
    EXPECT_EQ(data->GetPhotometricType(), c.type);
  }
}

TEST_F(IesTest, TiltIsSkippedWhenIgnoredAndRefusedOtherwise) {
  const std::string head = "IESNA:LM-63-2002\n[TEST] x\n";
  // A tilt block puts its own numbers ahead of the table, so ignoring it still means reading past
  // exactly three angles and three factors.
  const std::string included = "INCLUDE\n1\n3\n0 45 90\n1 0.9 0.8\n";
  ASSERT_NE(Load(File(head, included, kQuad)), nullptr);
  EXPECT_EQ(static_cast<AssetDataIES*>(data)->tiltType, AssetDataIES::kTiltNone);
  EXPECT_EQ(Header("Tilt Type"), "Included");
  // The last value, 6, is also the peak, so 1 here shows that the table was read from the right
  // place.
  EXPECT_FLOAT_EQ(data->GetIntensities()[5], 1.0f);
  ASSERT_NE(Load(File(head, "lamp.tlt", kQuad)), nullptr);
  EXPECT_EQ(Header("Tilt File"), "lamp.tlt");

  translator->SetIgnoreTilt(false);
  EXPECT_EQ(Load(File(head, included, kQuad)), nullptr);
  EXPECT_EQ(translator->GetStatus(), IAssetTranslatorIES::kTiltNotIgnored);
  // The header entries are filled in even though the load was refused.
  EXPECT_EQ(Header("Tilt Type"), "Included");
  // With tilt no longer ignored, a file that has none still loads.
  EXPECT_NE(Load(File(head, "NONE", kQuad)), nullptr);
}

TEST_F(IesTest, DumpPassesFileTextAsDataNotFormat) {
  translator->SetDumpToConsole(true);
  // Used as a format string, these sequences would read arguments that were never passed, and %n
  // would write through one. The dump must print them as text, and the header entries must keep
  // them unchanged.
  const std::string head = "IESNA:LM-63-2002\n[K] %s%s%s%n%n\n%s%n free %x\n";
  ASSERT_NE(Load(File(head, "INCLUDE\n1\n1\n0\n1\n", kQuad)), nullptr);
  EXPECT_EQ(Header("K"), " %s%s%s%n%n");
  EXPECT_EQ(Header("keyword"), "%s%n free %x");
}

TEST_F(IesTest, FailuresLeaveTheirStatus) {
  const std::string head = "IESNA:LM-63-1995\n";
  // Repairable angle lists fail only with fixing off; a horizontal list that reaches 400 or starts
  // at -10 fails even with it on. A table one value short ends unexpectedly, while a letter among
  // the numbers is malformed. Two counts of 2000000000 multiply to 4 x 10^18, far beyond 32 bits,
  // so the size has to be judged before memory is requested.
  const struct {
    std::string text;
    bool fix;
    int status;
  } cases[] = {
      {File(head, "NONE", {"0 90\n0 90\n1 2 3 4", 2, 2, 3}), true, IAssetTranslatorIES::kUnsupportedType},
      {File(head, "NONE", {"0 90\n0 90\n1 2 3 4", 2, 2, 4}), true, IAssetTranslatorIES::kMalformed},
      {File(head, "NONE", {"0 90\n" + Sequence(0, 300, 60) + Values(12), 2, 6}), false,
       IAssetTranslatorIES::kInvalidHorizontalAngles},
      {File(head, "NONE", {"0 150\n0\n1 2", 2, 1}), false, IAssetTranslatorIES::kInvalidVerticalAngles},
      {File(head, "NONE", {"0 90\n0 400\n1 2 3 4", 2, 2}), true, IAssetTranslatorIES::kInvalidHorizontalAngles},
      {File(head, "NONE", {"0 90\n-10 90\n1 2 3 4", 2, 2}), true, IAssetTranslatorIES::kInvalidHorizontalAngles},
      {File(head, "NONE", {"0 90\n0 90\n1 2 3", 2, 2}), true, IAssetTranslatorIES::kUnexpectedEnd},
      {File(head, "NONE", {"0 90\n0 90\n1 2 x 4", 2, 2}), true, IAssetTranslatorIES::kMalformed},
      {File(head, "NONE", {"", 0, 2}), true, IAssetTranslatorIES::kNoTable},
      // Counts far beyond the text are refused before anything is allocated.
      {File(head, "NONE", {"0 90\n0 90\n1 2 3 4", 2000000000, 2000000000}), true,
       IAssetTranslatorIES::kUnexpectedEnd},
      {File(head, "INCLUDE\n1\n2000000000\n", kQuad), true, IAssetTranslatorIES::kUnexpectedEnd},
      {File(head, "INCLUDE\n1\n-3\n", kQuad), true, IAssetTranslatorIES::kMalformed},
      {"IESNA:LM-63-1995\n[TEST] no tilt line\n", true, IAssetTranslatorIES::kUnexpectedEnd},
      {"", true, IAssetTranslatorIES::kUnexpectedEnd},
  };
  for (const auto& c : cases) {
    // Set for every case, because the translator is shared and would keep the setting of the case
    // before.
    translator->SetFixAngles(c.fix);
    EXPECT_EQ(Load(c.text), nullptr) << c.text;
    EXPECT_EQ(translator->GetStatus(), c.status) << c.text;
  }
  // The last case is an empty text, so no format entry from the earlier files may remain.
  EXPECT_EQ(Header("File Format"), "<none>");
}
