// The notification-callback list: order, duplicates, removal and callbacks
// that remove themselves while a pass loop runs.

#include "ControlFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

TEST_F(RendererControlTest, CallbackRegisteredTwiceRunsTwiceAndOneRemovalRemovesBoth) {
  RecordingCallback twice(m_journal, "twice");
  EXPECT_FALSE(m_control.RegisterNotifyCallback(nullptr));
  ASSERT_TRUE(m_control.RegisterNotifyCallback(&twice));
  ASSERT_TRUE(m_control.RegisterNotifyCallback(&twice));
  EXPECT_EQ(m_control.GetHeadNotifyCallback(), &m_callback);

  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_journal.WaitForCount("twice postFrame", 2));
  EXPECT_EQ(m_journal.Count("twice preFrame"), 2);
  EXPECT_EQ(m_journal.Count("twice postPass 0"), 2);
  // Registration order within each event.
  const std::vector<std::string> entries = m_journal.Entries();
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 3),
            (std::vector<std::string>{"preFrame", "twice preFrame", "twice preFrame"}));

  EXPECT_TRUE(m_control.UnRegisterNotifyCallback(&twice));
  EXPECT_FALSE(m_control.UnRegisterNotifyCallback(&twice));
  EXPECT_FALSE(m_control.UnRegisterNotifyCallback(nullptr));
  EXPECT_TRUE(m_control.UnRegisterNotifyCallback(&m_callback));
  EXPECT_EQ(m_control.GetHeadNotifyCallback(), nullptr);
}

TEST_F(RendererControlTest, CallbackThatRemovesItselfDuringALoopIsNotCalledAgain) {
  RecordingCallback leaving(m_journal, "leaving");
  leaving.onPostRenderPass = [&] { m_control.UnRegisterNotifyCallback(&leaving); };
  // Registered twice: the second entry of the same notification is skipped.
  ASSERT_TRUE(m_control.RegisterNotifyCallback(&leaving));
  ASSERT_TRUE(m_control.RegisterNotifyCallback(&leaving));
  m_control.SetMaxNumPasses(3);

  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));
  EXPECT_EQ(m_journal.Count("leaving postPass 0"), 1);
  EXPECT_EQ(m_journal.Count("leaving prePass"), 2);  // both entries, before pass 0
  EXPECT_EQ(m_journal.Count("leaving postFrame"), 0);
  EXPECT_EQ(RenderedPasses(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(m_journal.Count("postPass 2"), 1);  // the others still run
}

}  // namespace
