// Document properties as the host event watcher of a loaded plug-in hears
// them: the render settings that decide the environment, and the linear
// workflow, whose gamma alone reaches the scene while the workflow is off and
// otherwise restarts the session.

#include <functional>

#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneDoc.h>

#include "../Support/RecordingSink.h"
#include "Base/TolvekMpxEntryPoints.h"
#include "PlugInFixture.h"

namespace {

// Makes one change to a document and checks both ways it can reach the plug-in: as an event heard
// by the scene's sink, or as a restart seen by a client. The starting workflow is set before the
// client acquires the renderer, as the acquisition reads the document. The sink is added only
// after that, so the log holds nothing but the effects of the change.
struct PropertiesCase {
  const char* name;
  bool workflowOnBefore;
  std::function<void(CUlvaneDoc&)> change;
  EventLog heard;
  bool restarted;
};

class DocumentProperties : public PlugInTest, public ::testing::WithParamInterface<PropertiesCase> {};

TEST_P(DocumentProperties, ReachTheSceneOrRestartTheSession) {
  ASSERT_TRUE(Load()) << KV_Narrow(CommandLine());
  // Loaded first so that the linear workflow entry point can be found; the next line stops the
  // test if it was not.
  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  ASSERT_NE(TolvekLookUpMpxEntryPoints().linearWorkflowInfo, nullptr);
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  doc->SetLinearWorkflow(GetParam().workflowOnBefore, 2.2f);
  FakeClient view;
  plugIn->AcquireRenderer(&view);  // reads the document's state, switches the watcher on
  EventLog log;
  RecordingSink sink(log);
  plugIn->EventMachine()->AddSink(&sink);

  GetParam().change(*doc);

  EXPECT_EQ(log, GetParam().heard);
  EXPECT_EQ(view.events, GetParam().restarted ? (std::vector<std::string>{"taken", "given"}) : std::vector<std::string>{});
  EXPECT_EQ(plugIn->LinearWorkflowOn(), doc->Properties().m_linear_workflow);
  // The tolerance covers the ignored change from 2.2 to 2.2005, which may leave the two values
  // 0.0005 apart.
  EXPECT_NEAR(plugIn->LinearWorkflowGamma(), doc->Properties().m_linear_workflow_gamma, 0.001);
  // The sink and the client are locals, so both are taken out before they go out of scope.
  plugIn->EventMachine()->RemoveSink(&sink);
  plugIn->RemoveClient(&view);
}

// Changes the colour in a copy and sets the whole record, so passing the current colour sends
// settings equal to the old ones.
void SetBackground(CUlvaneDoc& doc, KV_Color colour) {
  KV_3dmRenderSettings settings = doc.Properties().RenderSettings();
  settings.m_background_color = colour;
  doc.SetRenderSettings(settings);
}

// Going from 2.2 to 2.5 is an event while the workflow is off and a restart while it is on.
// Switching the workflow restarts in either direction, even with the gamma kept at 2.2.
INSTANTIATE_TEST_SUITE_P(
    Changes, DocumentProperties,
    ::testing::Values(
        PropertiesCase{"RenderSettingsUnchanged", false,
                       [](CUlvaneDoc& d) { SetBackground(d, d.Properties().RenderSettings().m_background_color); }, {}, false},
        PropertiesCase{"RenderSettingsChanged", false, [](CUlvaneDoc& d) { SetBackground(d, KV_Color(10, 20, 30)); },
                       {"environment"}, false},
        PropertiesCase{"UnitsOnly", false, [](CUlvaneDoc& d) { d.SetModelUnits(UL_inches); }, {}, false},
        PropertiesCase{"GammaBelowTheThreshold", false, [](CUlvaneDoc& d) { d.SetLinearWorkflow(false, 2.2005f); }, {},
                       false},
        PropertiesCase{"GammaWithWorkflowOff", false, [](CUlvaneDoc& d) { d.SetLinearWorkflow(false, 2.5f); },
                       {"linear-workflow:2.500000"}, false},
        PropertiesCase{"GammaWithWorkflowOn", true, [](CUlvaneDoc& d) { d.SetLinearWorkflow(true, 2.5f); }, {}, true},
        PropertiesCase{"SwitchedOn", false, [](CUlvaneDoc& d) { d.SetLinearWorkflow(true, 2.2f); }, {}, true},
        PropertiesCase{"SwitchedOff", true, [](CUlvaneDoc& d) { d.SetLinearWorkflow(false, 2.2f); }, {}, true}),
    [](const ::testing::TestParamInfo<PropertiesCase>& info) { return std::string(info.param.name); });

}  // namespace
