// The client stack of a loaded plug-in object: who gets the session, who is
// told that the renderer was taken or given, the host event watcher and
// restarts of the session.

#include <thread>

#include <ui/TestControl.h>
#include <ulvane/UlvaneDoc.h>

#include "../../../../../Libraries/Effects/Tests/Support/ConsoleLines.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPlugInInfo.h"
#include "PlugInFixture.h"
#include "Shell/TolvekRenderSettingsCRC.h"

namespace {

using Events = std::vector<std::string>;

class ClientTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
    session = plugIn->Session();
  }
  bool WatcherOn() { return plugIn->HostEventWatcher().IsRegistered() && plugIn->HostEventWatcher().IsEnabled(); }

  CTolvekPalvio* session = nullptr;
  FakeClient first, second;
};

TEST_F(ClientTest, OnlyTheTopClientGetsTheSession) {
  EXPECT_EQ(plugIn->TopClient(), nullptr);
  EXPECT_EQ(plugIn->AcquireRenderer(&first), session);
  EXPECT_EQ(plugIn->AcquireRenderer(&first), session);  // asking again changes nothing
  EXPECT_EQ(first.events, Events{});
  EXPECT_EQ(plugIn->AcquireRenderer(&second), session);
  EXPECT_EQ(first.events, Events{"taken"});
  EXPECT_EQ(plugIn->TopClient(), &second);
  EXPECT_EQ(plugIn->AcquireRenderer(&first), nullptr);  // in the stack, not on top
  EXPECT_EQ(plugIn->ClientCount(), 2);

  plugIn->RemoveClient(&second);
  EXPECT_EQ(first.events, (Events{"taken", "given"}));
  EXPECT_EQ(plugIn->TopClient(), &first);
  EXPECT_EQ(second.events, Events{});
}

TEST_F(ClientTest, RemovingAClientBelowTheTopTellsNobody) {
  plugIn->AcquireRenderer(&first);
  plugIn->AcquireRenderer(&second);
  plugIn->RemoveClient(&first);
  EXPECT_EQ(first.events, Events{"taken"});
  EXPECT_EQ(second.events, Events{});
  EXPECT_EQ(plugIn->TopClient(), &second);
  plugIn->RemoveClient(&first);  // not in the stack any more
  EXPECT_EQ(plugIn->ClientCount(), 1);
}

TEST_F(ClientTest, TheHostEventWatcherIsOnWhileClientsExist) {
  EXPECT_FALSE(WatcherOn());
  plugIn->AcquireRenderer(&first);
  EXPECT_TRUE(WatcherOn());
  plugIn->AcquireRenderer(&second);
  plugIn->RemoveClient(&second);
  EXPECT_TRUE(WatcherOn());
  plugIn->RemoveClient(&first);
  EXPECT_FALSE(WatcherOn());
}

TEST_F(ClientTest, ARestartTellsTheTopClientAndLeavesTheWatcher) {
  plugIn->AcquireRenderer(&first);
  plugIn->AcquireRenderer(&second);
  EXPECT_TRUE(plugIn->Restart(nullptr));
  EXPECT_EQ(second.events, (Events{"taken", "given"}));
  EXPECT_EQ(first.events, Events{"taken"});
  EXPECT_EQ(plugIn->Session(), session);
  EXPECT_NE(session->GetMgrRender(), nullptr);
  EXPECT_TRUE(WatcherOn());
  plugIn->RemoveClient(&second);
  plugIn->RemoveClient(&first);
  EXPECT_TRUE(plugIn->Restart(nullptr));
  EXPECT_FALSE(WatcherOn());
}

TEST_F(ClientTest, AFailedRestartLeavesNoSessionAndClientsGetNull) {
  plugIn->AcquireRenderer(&first);
  UlvaneApp().ClearCommandLine();
  RemoveEffectLibrary("Classes/Tolvek_Shaders.orfx");
  EXPECT_FALSE(plugIn->Restart(nullptr));
  EXPECT_EQ(CommandLine(), L"Failed to initialize Vaxil for Ulvane\n");
  EXPECT_EQ(first.events, Events{"taken"});
  EXPECT_EQ(plugIn->Session(), nullptr);
  EXPECT_EQ(plugIn->MpxPlugIn(), nullptr);
  EXPECT_EQ(UlMpxFindRenderPlugIn(TolvekPlugInUuid()), nullptr);  // uninitialised before it went
  EXPECT_TRUE(WatcherOn());
  // Without a session every acquisition answers null and nothing of a
  // session is reached.
  EXPECT_EQ(plugIn->AcquireRenderer(&first), nullptr);
  EXPECT_EQ(plugIn->AcquireRenderer(&second), nullptr);
  EXPECT_EQ(first.events, (Events{"taken", "taken"}));
  // Restarting without a session does nothing.
  EXPECT_TRUE(plugIn->Restart(nullptr));
  EXPECT_EQ(second.events, Events{});
}

TEST_F(ClientTest, AnAcquisitionSetsUpTheConsoleAndReadsTheDocument) {
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  KV_3dmRenderSettings settings = doc->Properties().RenderSettings();
  settings.m_background_color = KV_Color(10, 20, 30);
  doc->Properties().SetRenderSettings(settings);
  plugIn->SetLinearWorkflowGamma(7.0);
  Orvex::GetMgrConsole()->SetVerbosity(1);
  plugIn->AcquireRenderer(&first);
  EXPECT_EQ(plugIn->RenderSettingsCRC(), TolvekRenderSettingsCRC(settings));
  bool on = true;
  double gamma = 0.0;
  TolvekLinearWorkflowInfo(on, gamma);
  EXPECT_EQ(plugIn->LinearWorkflowOn(), on);
  EXPECT_EQ(plugIn->LinearWorkflowGamma(), gamma);
  EXPECT_EQ(Orvex::GetMgrConsole()->GetVerbosity(), 3);
  EXPECT_TRUE(Orvex::GetMgrConsole()->GetAssertOnError());
}

// With the GUI-console test setting the acquisition opens the SDK's window
// console over the host's window (closing it then succeeds).
TEST_F(ClientTest, TheGUIConsoleSettingOpensTheWindowConsole) {
  TolvekSetAllowGUIConsole(true);
  plugIn->AcquireRenderer(&first);
  EXPECT_TRUE(Orvex::GetMgrConsole()->CloseUIConsole());
  EXPECT_EQ(Orvex::GetMgrConsole()->GetVerbosity(), 3);
}

TEST_F(ClientTest, WithoutADocumentTheRenderSettingsStayAsTheyWere) {
  plugIn->SetRenderSettingsCRC(0x1234);
  plugIn->SetLinearWorkflowOn(true);
  plugIn->SetLinearWorkflowGamma(2.5);
  plugIn->AcquireRenderer(&first);
  EXPECT_EQ(plugIn->RenderSettingsCRC(), 0x1234u);
  EXPECT_TRUE(plugIn->LinearWorkflowOn());
  EXPECT_EQ(plugIn->LinearWorkflowGamma(), 2.5);
}

// Errors raise assertions once a client holds the renderer; one raised on a
// render thread with nobody to answer the dialog goes on without waiting.
TEST_F(ClientTest, AnErrorFromAnotherThreadDoesNotBlock) {
  plugIn->AcquireRenderer(&first);
  ASSERT_TRUE(Orvex::GetMgrConsole()->GetAssertOnError());
  const size_t before = ui::test::Dialogs().size();
  ConsoleLines console;
  std::thread([] { Orvex::GetMgrConsole()->Error("Error - raised on the render thread"); }).join();
  EXPECT_EQ(console.Lines(Orvex::IConsole::kError), std::vector<std::string>{"Error - raised on the render thread"});
  // The site's dialog (shown once per site in the process) closed at once.
  const std::vector<ui::test::RecordedDialog> dialogs = ui::test::Dialogs();
  for (size_t i = before; i < dialogs.size(); ++i) EXPECT_EQ(dialogs[i].result, Orvex::IAssertHandler::kIgnoreAlways);
}

}  // namespace
