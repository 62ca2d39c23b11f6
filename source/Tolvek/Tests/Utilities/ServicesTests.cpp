/*
 * Exercises small independent services: checksum, tolerant comparison, UUID text, a fixed-size
 * allocator, a profiler, message helpers and random chance. The tests share no fixture, just the W
 * helper, which turns a CQFTString into a std::wstring so that texts are compared with case.
 * Output is caught rather than shown: the profiler writes to a recording context, and message
 * boxes are read back from the ui test layer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ui/Text.h>

#include "Utilities/QFTCRC.h"
#include "Utilities/QFTDebugOutput.h"
#include "Utilities/QFTFixAlloc.h"
#include "Utilities/QFTProfiler.h"
#include "Utilities/QFTServices.h"
#include "Utilities/QFTUuid.h"
#include "Utilities/QFT_XMLException.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

TEST(QFTServices, Crc32CheckValue) {
  // The standard check value of CRC-32 over the digits 1 to 9; an empty range must give 0.
  EXPECT_EQ(QFTCRC32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(QFTCRC32("x", 0), 0u);
}

TEST(QFTServices, FuzzyEquality) {
  // With 3 digits the tolerance has to lie between 0.0009 and 0.002, and by default between 1e-11
  // and 1e-9. A negative digit count must still accept a difference of 1e-11.
  EXPECT_TRUE(QFTIsFuzzyEqual(1.0, 1.0009, 3));
  EXPECT_FALSE(QFTIsFuzzyEqual(1.0, 1.002, 3));
  EXPECT_TRUE(QFTIsFuzzyEqual(1.0, 1.0 + 1e-11));
  EXPECT_FALSE(QFTIsFuzzyEqual(1.0, 1.0 + 1e-9));
  EXPECT_TRUE(QFTIsFuzzyEqual(1.0, 1.0 + 1e-11, -3));
}

TEST(QFTServices, UuidText) {
  const UUID a = QFTUuidFromString(L"{6b29fc40-ca47-1067-b31d-00dd010662da}");
  const UUID b = QFTUuidFromString(CQFTString(L"6B29FC40-CA47-1067-B31D-00DD010662DA"));
  EXPECT_TRUE(QFTUuidIsEqual(a, b));
  EXPECT_EQ(a.Data1, 0x6B29FC40u);
  EXPECT_EQ(a.Data4[7], 0xDA);
  EXPECT_EQ(W(QFTUuidToString(a)), L"6B29FC40-CA47-1067-B31D-00DD010662DA");
  const wchar_t* bad[] = {L"", L"{}", L"6B29FC40-CA47-1067-B31D-00DD010662D", L"6B29FC40xCA47-1067-B31D-00DD010662DA",
                          L"6B29FC40-CA47-1067-B31D-00DD010662DG"};
  // Malformed text yields the nil UUID instead of an error, so a caller cannot tell it from a text
  // that spells nil.
  for (const wchar_t* text : bad) EXPECT_TRUE(QFTUuidIsEqual(QFTUuidFromString(text), QFTUuidNil())) << text;
  EXPECT_TRUE(QFTUuidIsEqual(QFTUuidFromString(static_cast<const wchar_t*>(nullptr)), QFTUuidNil()));
}

struct Small : CQFTFixAlloc {
  char bytes[40];
};
struct Large : CQFTFixAlloc {
  char bytes[2000];
};

TEST(QFTServices, FixedAllocatorReusesFreedItemsAndGrowsBlocks) {
  Small* a = new Small;
  // The address is kept as an integer because the pointer's own value may not be used after
  // delete.
  const auto freedAddress = reinterpret_cast<std::uintptr_t>(a);
  delete a;
  Small* b = new Small;
  EXPECT_EQ(freedAddress, reinterpret_cast<std::uintptr_t>(b));
  delete b;
  EXPECT_EQ(CQFTFixedAllocator::NextBlockCount(sizeof(Small)), 64u);
  std::vector<Small*> many;
  // 33 objects alive at once outgrow the first block, and taking another doubles the next count
  // from 64 to 128.
  for (int i = 0; i < 33; ++i) many.push_back(new Small);
  EXPECT_EQ(CQFTFixedAllocator::NextBlockCount(sizeof(Small)), 128u);
  for (Small* s : many) delete s;
  Large* large = new Large;  // served by the global heap
  large->bytes[1999] = 1;
  delete large;
}

TEST(QFTServices, ProfilerReportsOnceThroughItsContext) {
  struct Recorder : CQFTOutputContext {
    explicit Recorder(std::vector<std::wstring>* lines) : lines(lines) {}
    void Output(const CQFTString& text) override { lines->push_back(W(text)); }
    std::vector<std::wstring>* lines;
  };
  // Declared outside the inner block so that it outlives the profiler and can be checked after its
  // destructor has run.
  std::vector<std::wstring> lines;
  {
    CQFTProfiler profiler(CQFTString(L"read"), true, new Recorder(&lines));
    profiler.Start();
    profiler.Report();  // nested: nothing yet
    EXPECT_TRUE(lines.empty());
    profiler.Stop();
    profiler.Report();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    EXPECT_EQ(lines[0].rfind(L"read: ", 0), 0u);
    EXPECT_NE(lines[0].find(L" seconds"), std::wstring::npos);
  }
  EXPECT_EQ(lines.size(), 1u);  // already reported, not again at the end
}

TEST(QFTServices, ExceptionsAndMessages) {
  // Clears what earlier tests left behind, since exactly one message box is expected below.
  ui::test::Reset();
  const CQFT_XMLException e(CQFT_XMLException::kTagNotFound, CQFTString(L"<a>"));
  EXPECT_EQ(W(e.Message()), L"Type: Tag not found, Context: <a>");
  EXPECT_EQ(std::wstring(CQFT_XMLException(42, CQFTString()).ErrorText()), L"Unknown error");
  e.Report();
  const auto boxes = ui::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Type: Tag not found, Context: <a>");

  const UINT first = CQFTUlLevelCtrl::PosnChangedMessageNumber();
  EXPECT_GE(first, kFirstRegisteredMessage);
  // Asking again must return the same number, or senders and handlers would disagree about the
  // message.
  EXPECT_EQ(CQFTUlLevelCtrl::PosnChangedMessageNumber(), first);
  const SIZE extent = QFTTextExtent(CQFTString(L"abcd"));
  EXPECT_EQ(extent.cx, 4 * CharacterWidth(kDefaultFontHeight));
  EXPECT_EQ(extent.cy, kDefaultFontHeight);
}

TEST(QFTServices, ChanceOfOneInOneIsAlmostAlwaysTrue) {
  int hits = 0;
  // Draws are random, so the bounds are wide: one in 100 over 10000 draws expects about 100 hits,
  // and 41 to 249 are accepted.
  for (int i = 0; i < 1000; ++i) hits += QFTChance(1) ? 1 : 0;
  EXPECT_GT(hits, 990);
  int rare = 0;
  for (int i = 0; i < 10000; ++i) rare += QFTChance(100) ? 1 : 0;
  EXPECT_GT(rare, 40);
  EXPECT_LT(rare, 250);
}

}  // namespace
