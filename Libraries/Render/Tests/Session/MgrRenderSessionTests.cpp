// Opening and closing the render manager's session, the forwarders without
// one, and the frame-buffer attachments of the effects' outputs.

#include <algorithm>
#include <functional>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Render/IFrameBuffer.h>

#include "SessionFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

// Open uses the fixture's defaults, a 64 by 48 image without a sampler, which is where the sizes
// and the closing "sampler 0" come from. The journal is compared as a whole, so an additional call
// to the renderer fails the test just as a changed order does.
TEST_F(SessionTest, OpeningHandsTheToneMapOverBeforeTheSizeAndClosingReleasesTheSession) {
  ASSERT_TRUE(Open());
  ASSERT_NE(Session(), nullptr);
  ASSERT_NE(manager.GetFrameBuffer(), nullptr);
  EXPECT_EQ(manager.GetFrameBuffer()->GetWidth(), 64);
  EXPECT_EQ(manager.GetFrameBuffer()->GetHeight(), 48);
  // Sizing the renderer starts the tone map's session, so the tone map must
  // already be there.
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"init 1", "toneMap 1", "resolution 64 48",
                                                          "region 0 0 0 0 0", "sampler 0"}));
  EXPECT_TRUE(manager.CloseRenderSession());
  EXPECT_EQ(manager.GetView(), nullptr);
  // Opening wrote five entries, at indices 0 to 4, so reading from 5 leaves what closing did: the
  // renderer is shut down before it is deleted. A further entry during opening means changing this
  // number too.
  EXPECT_EQ(EntriesSince(5), (std::vector<std::string>{"shutdown 1", "delete 1"}));
  EXPECT_TRUE(manager.CloseRenderSession());  // nothing open is fine too
}

// The pointer comparison shows that the refused call neither closed nor replaced the first view.
// Clearing the console beforehand leaves just the messages of the second call to compare.
TEST_F(SessionTest, OpeningOverAnOpenSessionIsRefusedAndKeepsIt) {
  ASSERT_TRUE(Open());
  IView* first = manager.GetView();
  console.Clear();
  EXPECT_FALSE(Open());
  EXPECT_EQ(manager.GetView(), first);
  EXPECT_EQ(console.Lines(IConsole::kError),
            std::vector<std::string>{"MgrRender::OpenRenderSession called while a session is open\n"});
}

struct OpenFailure {
  const char* name;
  IView::RenderStyle style;
  // Type number for which the fixture's MakeRenderer returns null. Multi-pass asks for 1 and
  // texture bake for 3; the unknown style passes 0 because its failure does not depend on the
  // factory.
  int refusedType;
  std::vector<std::string> errors;
};

class OpenFailureTest : public SessionTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, LeavesNoSession) {
  // SetUp has already emptied this static set, so a refusal does not leak into the next test. The
  // set has to be filled before the session opens, since that is when the factory is asked.
  s_refusedTypes.insert(GetParam().refusedType);
  console.Clear();
  EXPECT_FALSE(manager.OpenRenderSession(16, 16, GetParam().style, IView::kAFStyle_None, &toneMap));
  EXPECT_EQ(manager.GetView(), nullptr);
  EXPECT_EQ(console.Lines(IConsole::kError), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"MultiPassRefused", IView::kRenderStyle_MultiPass, 1,
                    {"Failed to create multi-pass Renderer\n", "Error initializing renderer components\n"}},
        OpenFailure{"TextureBakeRefused", IView::kRenderStyle_TextureBake, 3,
                    {"Failed to create texturebake Renderer\n", "Error initializing renderer components\n"}},
        OpenFailure{"UnknownStyle", static_cast<IView::RenderStyle>(2), 0,
                    {"Invalid rendering style\n", "Error initializing renderer components\n"}}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

// The session is left open on purpose, so Shutdown has to delete the renderer itself, and exactly
// once. TearDown calls Shutdown again afterwards, so a second call must do no harm.
TEST_F(SessionTest, ShutdownClosesTheOpenSession) {
  ASSERT_TRUE(Open());
  manager.Shutdown();
  EXPECT_EQ(manager.GetView(), nullptr);
  EXPECT_EQ(journal.Count("delete 1"), 1);
}

// Each forwarder answers what a missing session gives: false, 0 or null.
struct Forwarder {
  const char* name;
  // Returns true when the forwarder gave its empty answer, which lets calls returning bool, int,
  // float and pointers share one table.
  std::function<bool(MgrRender&)> answersNothing;
};

class ForwarderTest : public SessionTest, public ::testing::WithParamInterface<Forwarder> {};

// Two things are checked: the empty answer and the assertion text. The list must hold that one
// message, so a forwarder asserting twice would fail.
TEST_P(ForwarderTest, WithoutASessionAssertsAndAnswersNothing) {
  AssertMessages asserts;
  EXPECT_TRUE(GetParam().answersNothing(manager));
  EXPECT_EQ(asserts.texts, std::vector<std::string>{"_pView != NULL: NULL VIEW!"});
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ForwarderTest,
    ::testing::Values(
        Forwarder{"RenderFrame", [](MgrRender& m) { return !m.RenderFrame(); }},
        Forwarder{"AbortRender", [](MgrRender& m) { return !m.AbortRender(); }},
        Forwarder{"UpdateAndRestart", [](MgrRender& m) { return !m.UpdateAndRestartRenderer(); }},
        Forwarder{"AcquireRenderLock", [](MgrRender& m) { return !m.AcquireRenderLock(0); }},
        Forwarder{"RegisterNotifyCallback",
                  [](MgrRender& m) {
                    // Both objects end with the lambda. That works because the registration is
                    // expected to be refused, leaving nobody with a pointer to the callback.
                    Journal journal;
                    RecordingCallback callback(journal);
                    return !m.RegisterNotifyCallback(&callback);
                  }},
        Forwarder{"SetRenderStyle", [](MgrRender& m) { return !m.SetRenderStyle(IView::kRenderStyle_MultiPass); }},
        Forwarder{"SetRenderRegion", [](MgrRender& m) { return !m.SetRenderRegion(false, 0, 0, 0, 0); }},
        Forwarder{"SetAFSamplerThreshold", [](MgrRender& m) { return !m.SetAFSamplerThreshold(0.5f); }},
        Forwarder{"GetAFSamplerMinPasses", [](MgrRender& m) { return m.GetAFSamplerMinPasses() == 0; }},
        Forwarder{"GetAFSamplerThreshold", [](MgrRender& m) { return m.GetAFSamplerThreshold() == 0.0f; }},
        Forwarder{"SetCameraInstance", [](MgrRender& m) { return !m.SetCameraInstance(nullptr); }},
        Forwarder{"SetImageFilter", [](MgrRender& m) { return !m.SetImageFilter(IView::kImageFilter_None, 0, 0, 0); }},
        Forwarder{"GetFrameBuffer", [](MgrRender& m) { return m.GetFrameBuffer() == nullptr; }},
        Forwarder{"SetMaxNumPasses",
                  [](MgrRender& m) {
                    m.SetMaxNumPasses(4);
                    // No answer is examined for this call, so the assertion text is what the case
                    // really tests.
                    return true;
                  }}),
    [](const ::testing::TestParamInfo<Forwarder>& info) { return std::string(info.param.name); });

struct Outputs {
  const char* name;
  std::vector<std::string> outputs;
  // The frame buffer's attachments after the main one, in order.
  std::vector<std::string> attachments;
};

class AttachmentTest : public SessionTest, public ::testing::WithParamInterface<Outputs> {};

// For the outputs "b", "o_color" and "a", the main one keeps index 0 while "a" gets 1 and "b" gets
// 2: numbering follows the names, not the order of request. The frame buffer then has three
// attachments, the two expected ones plus the main one.
TEST_P(AttachmentTest, EveryOutputButTheMainOneGetsTheNextIndexAndAnAttachment) {
  Effects::IMgrEffects* effects = manager.GetMgrEffects();
  // An initialised manager may declare some outputs itself.
  for (const std::string& output : GetParam().outputs)
    if (!effects->HasOutput(output)) { ASSERT_TRUE(effects->AcquireOutput(Effects::kType_Vec4, output)); }
  ASSERT_TRUE(Open());
  console.Clear();
  ASSERT_TRUE(manager.AutoAddFrameBufferAttachments());
  IFrameBuffer* frameBuffer = manager.GetFrameBuffer();
  ASSERT_EQ(frameBuffer->GetNumAttachments(), static_cast<int>(GetParam().attachments.size()) + 1);
  for (size_t i = 0; i < GetParam().attachments.size(); ++i) {
    const std::string& name = GetParam().attachments[i];
    const int expected = static_cast<int>(i) + 1;
    EXPECT_EQ(frameBuffer->GetAttachmentIndex(name), expected) << name;
    // Starting from -1 keeps an index that was never written from passing, as the expected values
    // begin at 1. The frame buffer and the effects manager are asked separately because both must
    // agree on the number.
    int index = -1;
    effects->GetOutputAttachmentIndex(index, name);
    EXPECT_EQ(index, expected) << name;
    EXPECT_EQ(frameBuffer->GetAttachmentFormat(expected), IQVFrameBufferAttachment::kFormat_RGBA);
    EXPECT_EQ(frameBuffer->GetAttachmentDataType(expected), IQVFrameBufferAttachment::kDataType_Float);
  }
  if (effects->HasOutput("o_color")) {
    int index = -1;
    effects->GetOutputAttachmentIndex(index, "o_color");
    EXPECT_EQ(index, 0);
  }
  // Every output is listed as "  <type> <name>" in the manager's name order.
  std::vector<std::string> listed;
  const std::vector<std::string> lines = console.Lines(IConsole::kDebug);
  auto header = std::find(lines.begin(), lines.end(), "Loaded effects requested the following outputs:\n");
  // Has to be an ASSERT: the loop below starts at header + 1, which would step past the end if the
  // header were missing.
  ASSERT_NE(header, lines.end());
  // The listing ends at the first line that does not begin with two spaces. The name lies between
  // the last space and the newline: in "  T a\n", six characters long with its last space at 3,
  // the cut starts at 4 and takes 6 - 3 - 2 = 1 character, "a".
  for (auto line = header + 1; line != lines.end() && line->rfind("  ", 0) == 0; ++line)
    listed.push_back(line->substr(line->rfind(' ') + 1, line->size() - line->rfind(' ') - 2));
  std::vector<std::string> sorted = GetParam().outputs;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
}

INSTANTIATE_TEST_SUITE_P(Sessions, AttachmentTest,
                         ::testing::Values(Outputs{"MainOnly", {"o_color"}, {}},
                                           Outputs{"MainAndTwo", {"b", "o_color", "a"}, {"a", "b"}}),
                         [](const ::testing::TestParamInfo<Outputs>& info) { return std::string(info.param.name); });

// Here the missing session is looked for as an error line on the console, whereas the forwarder
// cases look for an assertion message.
TEST_F(SessionTest, AttachmentsWithoutASessionAreRefused) {
  console.Clear();
  EXPECT_FALSE(manager.AutoAddFrameBufferAttachments());
  EXPECT_EQ(console.Lines(IConsole::kError),
            std::vector<std::string>{"MgrRender::AutoAddFrameBufferAttachments called when View not set\n"});
}

}  // namespace
