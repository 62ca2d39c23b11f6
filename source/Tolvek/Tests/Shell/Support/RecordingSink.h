#pragma once
// The scene events' recorder (Tests/Base/RecordingSink.h) over the plug-in
// object itself, with its host event watcher on.

#include "Base/RecordingSink.h"
#include "Shell/TolvekPlugIn.h"

// A plug-in object (not loaded) whose host event watcher is on and whose
// event machine feeds `log`; the host starts empty with one document.
class WatcherTest : public EventLogTest<CTolvekPlugIn> {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(TolvekPlugIn(), plugIn.get());
    plugIn->HostEventWatcher().SwitchOn();
  }
  void TearDown() override {
    plugIn->HostEventWatcher().SwitchOff();
    EventLogTest::TearDown();
  }
};
