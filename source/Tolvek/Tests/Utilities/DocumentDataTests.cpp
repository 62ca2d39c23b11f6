/*
 * Checks how a wrapper guards changes to a document record: a snapshot at the first write, an undo
 * step when the wrapper ends, and the way back through undo and redo. The record is a single int
 * held by a test location, which also logs the undo calls it receives. References share one
 * wrapper through a static pointer, and the count of first changes is static too, so the fixture
 * clears that count before each test and resets the application after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Utilities/QFTUlDocumentData.h"

namespace {

struct Record {
  int value = 0;
};

class Location : public CQFTUlDocumentDataLocation<Record> {
 public:
  Location() : CQFTUlDocumentDataLocation<Record>(KV_CreateUuid()) {}
  Record* GetData() override { return &live; }
  // Returning false leaves the restoring to the caller; returning true claims it, and the live
  // record then keeps its value. The log reads current->restored, so undoing a change from 1 to 2
  // gives "undo 2->1".
  bool OnUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool undo, unsigned int, Record& current,
                  Record& restored) override {
    calls.push_back(std::string(undo ? "undo " : "redo ") + std::to_string(current.value) + "->" +
                    std::to_string(restored.value));
    return handlesUndo;
  }
  // Called in both cases, after any restoring, so the value logged is the one the record ends up
  // with.
  void AfterUndoData(CUlvaneDoc&, const CUlvaneCommand*, bool, unsigned int, Record& current, Record&) override {
    calls.push_back("after " + std::to_string(current.value));
  }
  Record live;
  bool handlesUndo = false;
  std::vector<std::string> calls;
};

class Wrapper : public CQFTUlDocumentDataWrapper<Record> {
 public:
  Wrapper(Location* location, const CQFTString& name, bool recording, bool shared = true)
      : CQFTUlDocumentDataWrapper<Record>(location, name, recording, shared) {}
  // Counts across all wrappers of the test, since the wrappers themselves may already be gone when
  // it is read.
  static inline int firstChanges = 0;

 protected:
  void OnFirstChange() override { ++firstChanges; }
  CQFTString DefaultUndoName() const override { return CQFTString(L"Settings_document"); }
};

using Ref = CQFTUlDocumentDataWrapperRef<Wrapper, Record>;

class DocumentDataTest : public ::testing::Test {
 protected:
  void SetUp() override { Wrapper::firstChanges = 0; }
  // Runs while location, a fixture member, still exists, so documents whose undo steps refer to it
  // go first.
  void TearDown() override { UlvaneApp().Reset(); }
  Location location;
};

// The references are on the heap so that the test decides when each one goes. A name given later
// is ignored while the wrapper has one, but fills in for an empty one.
TEST_F(DocumentDataTest, ReferencesShareOneWrapperUntilTheLastGoes) {
  auto* first = new Ref(&location, CQFTString(L"first"), true);
  auto* second = new Ref(&location, CQFTString(L"second"), true);
  Wrapper* shared = Ref::Shared();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->UseCount(), 2);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(shared->UndoName())), L"first");
  EXPECT_EQ(shared->DataUuid(), location.Uuid());
  delete first;
  EXPECT_TRUE(Ref::Shared()->IsLastUser());
  delete second;
  EXPECT_EQ(Ref::Shared(), nullptr);
  Ref third(&location, CQFTString(L""), true);
  EXPECT_EQ(Ref::Shared()->UseCount(), 1);
  Ref fourth(&location, CQFTString(L"named later"), true);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(Ref::Shared()->UndoName())), L"named later");
}

// The live value goes from 4 to 5 to 6. The snapshot must hold 4, not 5, so only the first access
// may take it, and discarding goes back to 4.
TEST_F(DocumentDataTest, TheFirstWriteAccessTakesOneSnapshot) {
  Wrapper wrapper(&location, CQFTString(L""), true);
  location.live.value = 4;
  wrapper.GetDataForWrite()->value = 5;
  wrapper.GetDataForWrite()->value = 6;
  EXPECT_EQ(Wrapper::firstChanges, 1);
  ASSERT_NE(wrapper.Snapshot(), nullptr);
  EXPECT_EQ(wrapper.Snapshot()->value, 4);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(wrapper.UndoName())), L"Settings_document");
  wrapper.DiscardChanges();
  EXPECT_EQ(location.live.value, 4);
  EXPECT_FALSE(wrapper.IsModified());
}

// How a wrapper that changed the record from 1 to 2 ends, and whether that
// leaves one undo step behind.
struct EndingCase {
  const char* name;
  bool activeDocument;
  bool recording;
  bool shared;
  bool discard;
  int undoSteps;
};

class WrapperEndingTest : public DocumentDataTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(WrapperEndingTest, OnlyASharedRecordingWrapperWithAnActiveDocumentRecordsUndo) {
  const EndingCase& c = GetParam();
  CUlvaneDoc* doc = c.activeDocument ? UlvaneApp().NewDocument() : nullptr;
  location.live.value = 1;
  {
    // The destructor of this wrapper records the undo step, so its block has to close before the
    // checks.
    Wrapper wrapper(&location, CQFTString(L"Change"), c.recording, c.shared);
    wrapper.GetDataForWrite()->value = 2;
    if (c.discard) wrapper.DiscardChanges();
  }
  // A change that is not discarded stays in the record even when no undo step is made for it.
  EXPECT_EQ(location.live.value, c.discard ? 1 : 2);
  if (doc == nullptr) return;
  ASSERT_EQ(doc->UndoRecordCount(), c.undoSteps);
  if (c.undoSteps == 0) return;
  EXPECT_EQ(doc->UndoDescription(), L"Change");
  ASSERT_TRUE(doc->Undo());
  EXPECT_EQ(location.live.value, 1);
  ASSERT_TRUE(doc->Redo());
  EXPECT_EQ(location.live.value, 2);
  // A second undo shows that redo leaves a step that can be undone again.
  ASSERT_TRUE(doc->Undo());
  EXPECT_EQ(location.live.value, 1);
  EXPECT_EQ(location.calls, (std::vector<std::string>{"undo 2->1", "after 1", "redo 1->2", "after 2", "undo 2->1",
                                                      "after 1"}));
}

// The first row is the one that records; each other row changes a single condition of it, so a
// failure points at that condition.
INSTANTIATE_TEST_SUITE_P(Endings, WrapperEndingTest,
                         ::testing::Values(EndingCase{"SharedWithDocument", true, true, true, false, 1},
                                           EndingCase{"NoActiveDocument", false, true, true, false, 0},
                                           EndingCase{"NotShared", true, true, false, false, 0},
                                           EndingCase{"NotRecording", true, false, true, false, 0},
                                           EndingCase{"Discarded", true, true, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The record starts at 0 and is set to 9. Undo still reports success and offers the old 0, but the
// location claims the work and the 9 stays.
TEST_F(DocumentDataTest, ALocationThatHandlesTheUndoKeepsTheRecord) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  location.handlesUndo = true;
  {
    Wrapper wrapper(&location, CQFTString(L"Change"), true);
    wrapper.GetDataForWrite()->value = 9;
  }
  ASSERT_TRUE(doc->Undo());
  EXPECT_EQ(location.live.value, 9);
  EXPECT_EQ(location.calls, (std::vector<std::string>{"undo 9->0", "after 9"}));
}

}  // namespace
