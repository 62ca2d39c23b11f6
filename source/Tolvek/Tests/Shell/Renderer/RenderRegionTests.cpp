// A run of changes for a tile of a larger image on the document scene
// server: the renderer's tile transform queued as a view change that the
// next restarted pass applies, and the restarts at the run's end, inside and
// outside a host command.

#include <functional>

#include <ulvane/UlvaneCommand.h>

#include "Base/TolvekPalvio.h"
#include "RendererFixture.h"
#include "Shell/TolvekPlugIn.h"

namespace {

// A host command that runs the given code while it is the active command.
class RunningCommand : public CUlvaneTestCommand {
 public:
  explicit RunningCommand(std::function<void()> body) : m_body(std::move(body)) {}
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000082"); }
  const wchar_t* EnglishCommandName() const override { return L"TestRenderRegionCommand"; }
  result RunCommand(const CUlvaneCommandContext&) override {
    m_body();
    return success;
  }

 private:
  std::function<void()> m_body;
};

struct RegionCase {
  const char* name;
  bool tile;       // the renderer renders a tile (has a capture transform)
  bool inCommand;  // the run happens while a host command runs
};

void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

const RegionCase kRegionCases[] = {{"TileOutsideACommand", true, false},
                                   {"TileInsideACommand", true, true},
                                   {"NoTileOutsideACommand", false, false},
                                   {"NoTileInsideACommand", false, true}};

class RenderRegionTest : public RendererTest, public ::testing::WithParamInterface<RegionCase> {};
INSTANTIATE_TEST_SUITE_P(DocumentSceneServer, RenderRegionTest, ::testing::ValuesIn(kRegionCases),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST_P(RenderRegionTest, QueuesTheTileAsAViewChangeAndRestarts) {
  const RegionCase& c = GetParam();
  CTolvekDocumentSceneServer scene(doc, TestView(), TolvekPlugIn()->Session(), nullptr);
  ASSERT_TRUE(scene.InitDocument());
  KV_Xform tile = KV_Xform::Translation(KV_3dVector{0.25, -0.5, 0});
  tile[0][0] = 2.0;
  const int size[2] = {16, 12};
  auto* sceneRenderer = new CTolvekOnlineRenderer(1.0f, false, size, &scene, nullptr, &scene.GetView()->m_vp, false,
                                                  c.tile ? &tile : nullptr);
  renderer.reset(sceneRenderer);
  ReleaseRendererFirst releaseFirst{renderer};
  ASSERT_TRUE(sceneRenderer->Open());
  // The first pass takes the restart pending since construction.
  OnOtherThread([&] { sceneRenderer->OnPreRenderPass(); });
  ASSERT_FALSE(sceneRenderer->IsRestartPending());
  EXPECT_FALSE(scene.HasViewChanged());
  // The forced restart of an uncompleted frame clears a pause.
  sceneRenderer->SetPaused(true);

  RunningCommand command([&] { scene.ApplyRenderRegion(); });
  if (c.inCommand) {
    ASSERT_EQ(UlvaneApp().RunCommand(L"TestRenderRegionCommand"), CUlvaneCommand::success);
  } else {
    scene.ApplyRenderRegion();
  }
  EXPECT_FALSE(sceneRenderer->IsPaused());
  EXPECT_EQ(scene.HasViewChanged(), c.tile);
  EXPECT_EQ(sceneRenderer->IsRestartPending(), !c.inCommand);
  EXPECT_EQ(scene.IsRestartDueAfterCommand(), c.inCommand);

  KV_Xform applied;
  EXPECT_FALSE(scene.GetTileTransform(applied));
  if (!c.inCommand) {
    bool restarted = false;
    OnOtherThread([&] { restarted = sceneRenderer->OnPreRenderPass(); });
    EXPECT_TRUE(restarted);
  } else {
    scene.ApplyChanges();  // the change queue's turn comes with the next restarted pass
  }
  EXPECT_FALSE(scene.HasViewChanged());
  ASSERT_EQ(scene.GetTileTransform(applied), c.tile);
  if (c.tile) {
    EXPECT_EQ(applied, tile);
  }
}

}  // namespace
