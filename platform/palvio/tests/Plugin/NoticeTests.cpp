// Change handlers: document and object strings call the document handlers,
// view keys the view handlers with each matching viewport.

#include <vector>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvaneView.h>

#include "PalvioFixture.h"

namespace {
// These are globals because the handlers are plain functions without a user pointer and cannot
// reach the fixture. SetUp clears them for each test.
int g_documentCalls = 0;
int g_otherCalls = 0;
std::vector<KV_UUID> g_viewCalls;

void OnDocument() { ++g_documentCalls; }
void OnOther() { ++g_otherCalls; }
// A null viewport is recorded as the nil id, so the length of the list still counts every call.
void OnView(const KV_Viewport* viewport) { g_viewCalls.push_back(viewport ? viewport->m_viewport_id : KV_nil_uuid); }
void RemoveOther();
// Unregisters another handler while a notice is being delivered. RemoveOther is declared ahead
// because the pointer it uses is defined only after the fixture.
void RemoveOtherThenCount() {
  ++g_documentCalls;
  RemoveOther();
}

class PalvioNoticeTest : public PalvioTest {
 protected:
  void SetUp() override {
    PalvioTest::SetUp();
    g_documentCalls = g_otherCalls = 0;
    g_viewCalls.clear();
    registerDocument = PalvioTestExport<UlPvRegisterDocumentChangeHandlerFn>("UlPvRegisterDocumentChangeHandler");
    unregisterDocument = PalvioTestExport<UlPvRegisterDocumentChangeHandlerFn>("UlPvUnregisterDocumentChangeHandler");
    registerView = PalvioTestExport<UlPvRegisterViewChangeHandler2Fn>("UlPvRegisterViewChangeHandler2");
    unregisterView = PalvioTestExport<UlPvRegisterViewChangeHandler2Fn>("UlPvUnregisterViewChangeHandler2");
    ASSERT_TRUE(registerDocument && unregisterDocument && registerView && unregisterView);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the pointer may still be
    // null. Every handler is taken out whether or not the test registered it, which is allowed for
    // unknown ones, so that none is left for the next test.
    if (unregisterDocument) {
      for (auto h : {&OnDocument, &OnOther, &RemoveOtherThenCount}) unregisterDocument(h);
      unregisterView(&OnView);
    }
    PalvioTest::TearDown();
  }
  UlPvRegisterDocumentChangeHandlerFn registerDocument = nullptr, unregisterDocument = nullptr;
  UlPvRegisterViewChangeHandler2Fn registerView = nullptr, unregisterView = nullptr;
};

// Must be set before RemoveOtherThenCount is registered, since RemoveOther calls through it
// unchecked.
UlPvRegisterDocumentChangeHandlerFn g_unregister = nullptr;
void RemoveOther() { g_unregister(&OnOther); }
}  // namespace

TEST_F(PalvioNoticeTest, DocumentStringChangeCallsTheHandlerOnce) {
  registerDocument(&OnDocument);
  registerDocument(&OnDocument);  // kept once
  registerView(&OnView);
  ASSERT_TRUE(SetDocumentValue(L"settings/renderer/luma-server/global-illumination/on", L"bool:1"));
  EXPECT_EQ(g_documentCalls, 1);
  EXPECT_TRUE(g_viewCalls.empty());
  // Kind 0 counts the notices for document strings, kind 1 those for view keys.
  EXPECT_EQ(Notices(0), 1);

  CUlvaneObject* object = doc->AddMeshObject(KV_Mesh());
  // An object's string reaches the same handler as a document string and takes the count from 1 to
  // 2. The handler has no arguments, so it cannot tell which object changed.
  ASSERT_TRUE(SetObjectValue(*object, L"palvio-data/p2-material/on", L"bool:1"));
  EXPECT_EQ(g_documentCalls, 2);
  // Strings of other plug-ins are not the older renderer's business.
  ASSERT_TRUE(doc->SetDocumentUserString(L"other/key", L"1"));
  EXPECT_EQ(g_documentCalls, 2);

  unregisterDocument(&OnDocument);
  ASSERT_TRUE(SetDocumentValue(L"settings/renderer/luma-server/global-illumination/on", L"bool:0"));
  EXPECT_EQ(g_documentCalls, 2);
}

TEST_F(PalvioNoticeTest, ViewKeyChangeCallsTheViewHandlerWithEachMatchingViewport) {
  KV_3dmView first, second;
  first.m_vp.m_viewport_id = KV_CreateUuid();
  second.m_vp.m_viewport_id = KV_CreateUuid();
  UlvaneApp().NewView(*doc, first, 32, 32);
  UlvaneApp().NewView(*doc, second, 32, 32);
  registerView(&OnView);
  // The second registration must not double the calls: one matching viewport gives one entry
  // below, not two.
  registerView(&OnView);
  registerDocument(&OnDocument);

  // A key written under a viewport's own id concerns that viewport alone, and a view key must not
  // reach the document handler.
  ASSERT_TRUE(SetViewValue(second.m_vp.m_viewport_id, L"dof-on", L"bool:1"));
  ASSERT_EQ(g_viewCalls.size(), 1u);
  EXPECT_EQ(g_viewCalls[0], second.m_vp.m_viewport_id);
  EXPECT_EQ(g_documentCalls, 0);

  g_viewCalls.clear();
  // The nil id stands for no single view, so both viewports match and are reported in the order in
  // which the views were made.
  ASSERT_TRUE(SetViewValue(KV_nil_uuid, L"dof-fstop", L"float:4"));
  ASSERT_EQ(g_viewCalls.size(), 2u);
  EXPECT_EQ(g_viewCalls[0], first.m_vp.m_viewport_id);
  EXPECT_EQ(g_viewCalls[1], second.m_vp.m_viewport_id);
  // One notice for the second view's own key plus two for the nil id, one for each viewport.
  // Clearing g_viewCalls does not touch the module's count.
  EXPECT_EQ(Notices(1), 3);
}

TEST_F(PalvioNoticeTest, HandlerRemovedDuringANoticeIsNotCalled) {
  g_unregister = unregisterDocument;
  // The order is the point of the test: this handler runs first and removes OnOther before its
  // turn. A notice that walked an unchecked copy of the list would still call OnOther.
  registerDocument(&RemoveOtherThenCount);
  registerDocument(&OnOther);
  ASSERT_TRUE(SetDocumentValue(L"settings/renderer/luma-server/general/shadows", L"bool:0"));
  EXPECT_EQ(g_documentCalls, 1);
  EXPECT_EQ(g_otherCalls, 0);
  // Unknown handlers unregister harmlessly.
  unregisterDocument(&OnOther);
  unregisterDocument(nullptr);
  unregisterView(&OnView);
  ASSERT_TRUE(SetDocumentValue(L"settings/renderer/luma-server/general/shadows", L"bool:1"));
  // RemoveOtherThenCount is still registered, so it counts again, from 1 to 2, and its attempt to
  // remove OnOther once more does nothing.
  EXPECT_EQ(g_documentCalls, 2);
}
