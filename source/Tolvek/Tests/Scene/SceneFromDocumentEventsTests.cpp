// The scene's events: what each records (seen in the world storage once the
// queue is applied) and what it asks of the renderer; runs that nest, edits
// inside host commands, drags that end with their command, the meshes of
// history commands, and events that have nothing to record.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFromDocumentFixture.h"

namespace {

using Calls = std::vector<std::string>;

class SceneFromDocumentEvents : public SceneFromDocumentTest {
 protected:
  // A new document with one box, and its scene.
  void StartWithBox() {
    StopScene();
    UlvaneApp().Reset();
    doc = UlvaneApp().NewDocument();
    box = AddBox(KV_3dPoint(0, 0, 0));
    Start();
    Apply();
    renderer->Forget();
  }
  // Where the box's first corner shows: its mesh placed by its instance.
  KV_3dPoint BoxCorner() {
    const KV_Mesh* mesh = PrimitiveMesh(Id(box));
    CTolvekMeshPrimitiveInstance* instance = Instance({box});
    if (!mesh || !instance) return KV_3dPoint(-1e9, -1e9, -1e9);
    return Placed(instance, mesh->Vertex(0));
  }
  CUlvaneMeshObject* box = nullptr;
};

TEST_F(SceneFromDocumentEvents, EachObjectEventRecordsItsChangeAndRestartsOnce) {
  struct Case {
    const char* name;
    std::function<void()> event;
    int meshes, instances;  // of the box, after the change is applied
    Calls calls;
  };
  const Case cases[] = {
      {"added", [this] { scene->OnObjectAdded(*doc, *box); }, 1, 1, {"begin", "restart"}},
      {"deleted", [this] { scene->OnObjectDeleted(*doc, *box); }, 0, 0, {"begin", "restart"}},
      {"modified", [this] { scene->OnObjectModified(*doc, *box); }, 1, 1, {"begin", "restart"}},
      {"grips moved",
       [this] {
         CTolvekHashMap<UUID, unsigned int> grips;
         grips.SetAt(Id(box), 7);
         scene->OnObjectsMoved(grips);
       },
       1, 1, {"begin", "restart now", "restart"}},
      {"restart asked", [this] { scene->OnRestartRequested(); }, 1, 1,
       {"begin", "restart now", "restart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithBox();
    c.event();
    EXPECT_EQ(renderer->Calls(), c.calls);
    EXPECT_EQ(CTolvekDocumentSceneServer::ChangeRunDepth(), 0u);
    Apply();
    EXPECT_EQ(Meshes(box), c.meshes);
    EXPECT_EQ(InstanceCount(), c.instances);
  }
}

TEST_F(SceneFromDocumentEvents, NestedRunsBeginAndRestartOnce) {
  StartWithBox();
  CUlvaneMeshObject* other = AddBox(KV_3dPoint(5, 0, 0));
  scene->RunChanges(CTolvekDocumentSceneServer::kPlainRun, false, [&] {
    EXPECT_EQ(CTolvekDocumentSceneServer::ChangeRunDepth(), 1u);
    scene->OnObjectAdded(*doc, *other);
    scene->OnObjectDeleted(*doc, *box);
    EXPECT_EQ(renderer->Calls(), Calls{"begin"});
  });
  EXPECT_EQ(renderer->Calls(), (Calls{"begin", "restart"}));
  Apply();
  EXPECT_EQ(Meshes(other), 1);
  EXPECT_EQ(Meshes(box), 0);
}

TEST_F(SceneFromDocumentEvents, AnEditInACommandRestartsWhenTheCommandOrTheNextFrameEnds) {
  for (bool byFrameEnd : {false, true}) {
    SCOPED_TRACE(byFrameEnd ? "frame end" : "command end");
    StartWithBox();
    BodyCommand edit(L"Move", [&] { scene->OnObjectModified(*doc, *box); });
    ASSERT_EQ(UlvaneApp().RunCommand(L"Move"), CUlvaneCommand::success);
    EXPECT_EQ(renderer->Calls(), Calls{"begin"});
    EXPECT_TRUE(scene->IsRestartDueAfterCommand());
    if (byFrameEnd)
      scene->OnEndFrame();
    else
      scene->OnCommandEnded(edit);
    EXPECT_EQ(renderer->Calls(), (Calls{"begin", "restart"}));
    EXPECT_FALSE(scene->IsRestartDueAfterCommand());
    // Carried out once.
    scene->OnEndFrame();
    scene->OnCommandEnded(edit);
    EXPECT_EQ(renderer->Calls().size(), 2u);
  }
}

TEST_F(SceneFromDocumentEvents, ADragEndsWithItsCommandSoThatOnlyTheRealMoveShows) {
  struct Case {
    const char* name;
    bool moved;  // the command moves the box for real (else the drag is cancelled)
    KV_3dPoint corner;
  };
  for (const Case& c : {Case{"moved", true, KV_3dPoint(0, 0, 4)}, Case{"cancelled", false, KV_3dPoint(0, 0, 0)}}) {
    SCOPED_TRACE(c.name);
    StartWithBox();
    CTolvekHashMap<UUID, KV_Xform> dragged;
    dragged.SetAt(Id(box), KV_Xform::Translation(KV_3dVector(0, 0, 4)));
    scene->OnObjectsChanged(dragged);
    EXPECT_EQ(renderer->Calls(), (Calls{"begin", "restart now", "restart"}));
    Apply();
    ExpectNear(BoxCorner(), KV_3dPoint(0, 0, 4));

    BodyCommand move(L"Move", [&] {
      if (!c.moved) return;
      doc->TransformObjects({box}, KV_Xform::Translation(KV_3dVector(0, 0, 4)));
      box = static_cast<CUlvaneMeshObject*>(doc->LookupObject(box->Id()));
      scene->OnObjectModified(*doc, *box);
    });
    ASSERT_EQ(UlvaneApp().RunCommand(L"Move"), CUlvaneCommand::success);
    renderer->Forget();
    // The restart finds the transforms reset: the renderer applies the
    // queue as it restarts, and no pass comes after the command's end.
    renderer->onRestart = [this] { Apply(); };
    scene->OnCommandEnded(move);
    renderer->onRestart = nullptr;
    EXPECT_EQ(renderer->Calls(), (Calls{"begin", "restart now", "restart"}));
    ExpectNear(BoxCorner(), c.corner);
  }
}

TEST_F(SceneFromDocumentEvents, MovesWithNothingToMoveOrNoRendererRecordNothing) {
  StartWithBox();
  CTolvekHashMap<UUID, KV_Xform> none;
  scene->OnObjectsChanged(none);
  CTolvekHashMap<UUID, unsigned int> noGrips;
  scene->OnObjectsMoved(noGrips);
  scene->OnDynamicLightChanged(KV_SimpleArray<const CUlvaneLight*>());
  EXPECT_TRUE(renderer->Calls().empty());

  scene->SetRenderer(nullptr);
  CTolvekHashMap<UUID, KV_Xform> dragged;
  dragged.SetAt(Id(box), KV_Xform::Translation(KV_3dVector(0, 0, 4)));
  scene->OnObjectsChanged(dragged);
  Apply();
  ExpectNear(BoxCorner(), KV_3dPoint(0, 0, 0));
  EXPECT_TRUE(renderer->Calls().empty());
}

TEST_F(SceneFromDocumentEvents, AHistoryCommandsMeshesAreQueuedOncePerCRCAndGoWithTheCommand) {
  StartWithBox();
  std::unique_ptr<CUlvaneObject> preview = Box(KV_3dPoint(7, 0, 0));
  const KV_Mesh& mesh = static_cast<CUlvaneMeshObject*>(preview.get())->Mesh();
  std::vector<Calls> reports;
  BodyCommand loft(L"Loft", [&] {
    for (int frame = 0; frame < 2; ++frame) {
      scene->AddDynamicMesh(mesh, KV_Material());
      scene->ApplyDynamicMeshes();
      reports.push_back(renderer->Calls());
      Apply();
    }
  });
  ASSERT_EQ(UlvaneApp().RunCommand(L"Loft"), CUlvaneCommand::success);
  // The second, equal report queues nothing.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], Calls{"begin"});
  EXPECT_EQ(reports[1], Calls{"begin"});
  const UUID dynamic = CTolvekDocumentSceneServer::DynamicObjectUuid();
  EXPECT_EQ(Storage().GetMeshPrimitiveCount(dynamic), 1);
  EXPECT_EQ(InstanceCount(), 2);

  scene->OnCommandEnded(loft);
  Apply();
  EXPECT_EQ(Storage().GetMeshPrimitiveCount(dynamic), 0);
  EXPECT_EQ(InstanceCount(), 1);

  // Outside a history command nothing is kept.
  renderer->Forget();
  scene->AddDynamicMesh(mesh, KV_Material());
  scene->ApplyDynamicMeshes();
  EXPECT_TRUE(renderer->Calls().empty());
}

TEST_F(SceneFromDocumentEvents, TheLinearWorkflowSetsTheRenderersGamma) {
  StartWithBox();
  scene->OnLinearWorkflowChanged(1.8);
  EXPECT_EQ(renderer->Calls(), Calls{"gamma 1.8"});
}

}  // namespace
