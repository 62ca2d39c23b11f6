// The change queue's records and the order of its application: what a run
// of recordings leaves in the scene once applied, the lines of refused
// recordings, the appliers' order and the scene operations they call, and
// ApplyChanges without applying, which only empties the queue.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekEntityUserData.h"
#include "DocumentSceneFixture.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekRenderer.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Utilities/QFTUuid.h"

namespace {

// An instance path ends with the object whose meshes it places, so the last id decides which
// deletion drops it. kBlock stands at the head of a path such as kBlock, kObject, and elsewhere
// serves as an id that has no meshes.
const UUID kObject = QFTUuidFromString(L"5C0E0000-2222-4000-8000-000000000001");
const UUID kOther = QFTUuidFromString(L"5C0E0000-2222-4000-8000-000000000002");
const UUID kBlock = QFTUuidFromString(L"5C0E0000-2222-4000-8000-0000000000B0");

// Compares whole lines, so the expected text must include its trailing newline.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A renderer that is never opened; it records the settings it is given.
class SettingsRecorder : public CTolvekRenderer {
 public:
  // The scene keeps a bare pointer to this recorder while the recorder refers back to the scene. A
  // test must therefore call SetRenderer(nullptr) before its local recorder goes out of scope,
  // because the scene lives on until TearDown.
  explicit SettingsRecorder(RecordingDocumentScene& scene) : CTolvekRenderer(1.0f, false, kSize, &scene), m_scene(scene) {}
  bool IsCompleted() override { return false; }
  // The comma expression marks the parameter as used and then yields false.
  bool GetCaptureData(void* out128) override { return (void)out128, false; }
  void ApplySceneChanges() override {}
  const KV_Viewport* GetSceneView() override { return nullptr; }
  // Writes into the scene's own call list, which places the renderer's settings in one sequence
  // with the scene operations. The pass count in the text shows which of two documents' settings
  // arrived.
  bool ApplySettings(const CTolvekDocumentRenderSettings& settings) override {
    m_scene.calls.push_back("ApplySettings " + std::to_string(settings.maxNumPasses));
    return true;
  }

 private:
  // Must be static: the constructor hands it to the base class before this class's own members are
  // built.
  static constexpr int kSize[2] = {64, 48};
  RecordingDocumentScene& m_scene;
};

class ChangeQueue : public DocumentSceneTest {};

// One run of recordings and what the scene must hold afterwards. The length of present is compared
// with the instance count of the whole scene, so it has to list every instance that is left, while
// absent names just the paths worth checking.
struct RecordCase {
  const char* name;
  std::function<void(CTolvekChangeQueue& queue, uint32_t crc)> record;
  int objectPrimitives;                       // of kObject once applied
  std::vector<CTolvekInstancePath> present;  // instances in the scene once applied
  std::vector<CTolvekInstancePath> absent;
  const char* line;  // a line the recording prints (verbose), or null
};

// These constants must stay below the ids. Objects in one file are initialised in order of
// definition, and PathOf copies the ids when it runs.
const CTolvekInstancePath kDirect = DocumentSceneTest::PathOf({kObject}, 0);
const CTolvekInstancePath kInBlock = DocumentSceneTest::PathOf({kBlock, kObject}, 0);
const CTolvekInstancePath kOtherDirect = DocumentSceneTest::PathOf({kOther}, 0);

// Records an identity transform with all flags set, so cases differ in path and material only. It
// adds no mesh: the last id of the path needs a SetMeshAdded of its own.
void AddInstance(CTolvekChangeQueue& queue, const CTolvekInstancePath& path, uint32_t crc) {
  queue.SetMeshInstanceAdded(path, crc, KV_Xform::Identity(), true, true, true, true, true, true);
}

const RecordCase kRecordCases[] = {
    {"a mesh added then deleted leaves nothing",
     [](CTolvekChangeQueue& q, uint32_t crc) {
       q.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
       AddInstance(q, kDirect, crc);
       // The deletion comes last and takes back both the pending mesh and the pending instance,
       // which leaves 0 primitives and no kDirect.
       q.SetMeshDeleted(kObject);
     },
     0, {}, {kDirect}, nullptr},
    {"instances of an object whose meshes are deleted are dropped",
     [](CTolvekChangeQueue& q, uint32_t crc) {
       AddInstance(q, kDirect, crc);
       // This path starts with kBlock but ends with kObject, so deleting kObject's meshes drops it
       // too. kOtherDirect ends with another id and survives.
       AddInstance(q, kInBlock, crc);
       AddInstance(q, kOtherDirect, crc);
       q.SetMeshDeleted(kObject);
       // New meshes after the deletion get no instance of before it; with
       // the instances taken back, kObject's is left with none and goes.
       q.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
       // Recording this mesh after its instance does no harm, because mesh additions are applied
       // before instance additions whatever the order of recording.
       q.SetMeshAdded(kOther, DocumentSceneTest::Square(), 0);
     },
     0, {kOtherDirect}, {kDirect, kInBlock}, nullptr},
    {"an instance of an uncached material is refused",
     [](CTolvekChangeQueue& q, uint32_t crc) {
       q.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
       // XOR with a nonzero constant is bound to give a value other than crc, so the lookup misses
       // the material just cached. The mesh is still stored, hence 1 primitive without an
       // instance.
       AddInstance(q, kDirect, crc ^ 0x5A5A5A5Au);
     },
     1, {}, {kDirect}, "SetMeshInstanceAdded:: Material CRC was not found\n"},
    {"an instance deletion removes its pending addition",
     [](CTolvekChangeQueue& q, uint32_t crc) {
       q.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
       AddInstance(q, kDirect, crc);
       AddInstance(q, kInBlock, crc);
       // An instance is matched by its full path. kInBlock shows the same object but has another
       // path, so it stays, and so does the primitive.
       q.SetMeshInstanceDeleted(kDirect);
     },
     1, {kInBlock}, {kDirect}, nullptr},
    {"a later instance of the same path replaces the earlier one",
     [](CTolvekChangeQueue& q, uint32_t crc) {
       q.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
       // Same path as the next recording, but moved by 5 along x. If both were kept, the scene
       // would hold 2 instances where present lists 1.
       q.SetMeshInstanceAdded(kDirect, crc, KV_Xform::Translation(KV_3dVector(5, 0, 0)), true, true, true, true,
                              true, true);
       AddInstance(q, kDirect, crc);
     },
     1, {kDirect}, {}, nullptr},
};

// All cases share one scene, so each must clean up after itself: cache, record, check the printed
// line, apply, count, then delete both objects.
TEST_F(ChangeQueue, RecordingsLeaveTheSceneTheyDescribe) {
  for (const RecordCase& c : kRecordCases) {
    // Cached anew for each case, since a cached material goes with the queue when it is applied.
    const uint32_t crc = CacheBasic(180, 40, 40);
    ClearLines();
    c.record(Queue(), crc);
    if (c.line) {
      // Read before the application, so that the line can only come from the recording itself.
      EXPECT_TRUE(Contains(Lines(Orvex::IConsole::kVerbose), c.line)) << c.name;
    }
    Scene().ApplyChanges();
    EXPECT_EQ(StoredPrimitives(kObject), c.objectPrimitives) << c.name;
    for (const CTolvekInstancePath& path : c.present)
      EXPECT_NE(Storage().FindPrimitiveInstance(path), nullptr) << c.name << ": " << path.Describe().AsMBCSString();
    for (const CTolvekInstancePath& path : c.absent)
      EXPECT_EQ(Storage().FindPrimitiveInstance(path), nullptr) << c.name << ": " << path.Describe().AsMBCSString();
    // Counts the whole scene, which also catches an instance left under a path that the case
    // doesn't list.
    EXPECT_EQ(StoredInstances(), static_cast<int>(c.present.size())) << c.name;
    // The next case starts from an empty scene.
    Queue().SetMeshDeleted(kObject);
    // Both objects are deleted whichever of them the case used.
    Queue().SetMeshDeleted(kOther);
    Scene().ApplyChanges();
    // Stops the test instead of continuing, as a leftover instance would spoil the counts of the
    // cases that follow.
    ASSERT_EQ(StoredInstances(), 0) << c.name;
  }
}

TEST_F(ChangeQueue, PendingMeshListsGrowToTheIndexAndAreCountedPerObject) {
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 0);
  Queue().SetMeshAdded(kObject, Square(), 2);
  // Index 2 makes slots 0 to 2, so the count is 3 although one mesh was given.
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 3);
  Queue().SetMeshAdded(kObject, Square(), 0);
  // Index 0 falls inside the list that is already there: its slot is filled and the length stays
  // 3.
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 3);
  const KV_Mesh square = Square();
  KV_SimpleArray<const KV_Mesh*> meshes;
  // The array holds addresses, so square has to stay alive until SetMeshAdded has returned.
  meshes.Append(&square);
  meshes.Append(nullptr);
  meshes.Append(&square);
  // A whole list replaces the pending one; null meshes are left out.
  Queue().SetMeshAdded(kObject, meshes, QFTUuidNil(), false);
  // Three entries less the null one give 2. Appending to the old list would have given 5.
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 2);
  EXPECT_EQ(Queue().GetPendingMeshCount(kOther), 0);
  Queue().SetMeshDeleted(kObject);
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 0);
  Scene().ApplyChanges();
}

// The last argument of SetMeshAdded asks for surface mapping. The warning is expected from the
// recording, before anything is applied.
TEST_F(ChangeQueue, SurfaceMappingOfMeshesWithoutCoordinatesIsWarnedAbout) {
  const KV_Mesh square = Square();  // no texture coordinates of its own
  KV_SimpleArray<const KV_Mesh*> meshes;
  meshes.Append(&square);
  Queue().SetMeshAdded(kObject, meshes, kBlock, true);
  // Comparing the full list demands exactly one warning, not merely that one is among others.
  EXPECT_EQ(Lines(Orvex::IConsole::kWarning),
            std::vector<std::string>{"SetMeshAdded could not set texture mapping to surface mapping\n"});
  ClearLines();
  KV_Mesh mapped = Square();
  // One coordinate for each vertex, all alike: it is their presence, not their values, that keeps
  // the warning away.
  for (int i = 0; i < mapped.VertexCount(); ++i) mapped.m_T.Append(KV_2fPoint{0.5f, 0.5f});
  meshes[0] = &mapped;
  Queue().SetMeshAdded(kObject, meshes, kBlock, true);
  EXPECT_TRUE(Lines(Orvex::IConsole::kWarning).empty());
  Scene().ApplyChanges();
  // The second recording replaced the first in the queue, so one primitive is stored, not two.
  EXPECT_EQ(StoredPrimitives(kObject), 1);
}

// Fills every slot of the queue, each so that its applier has work.
void RecordEverything(CTolvekChangeQueue& queue, uint32_t crc) {
  // Settings records of their own, not the active document's.
  CTolvekEntityUserData beforeRecord, afterRecord;
  CTolvekDocument before(beforeRecord), after(afterRecord);
  // The two documents must differ, or the renderer would get no settings. The 7 also lets a test
  // tell the second document's value from the default.
  after.SetMaxNumPasses(before.GetMaxNumPasses() + 7);
  queue.SetDocumentSettings(before, after);
  queue.SetPelkDocumentData(CTolvekPelkDocumentData());
  queue.SetRenderSettings(CTolvekRenderSettings());
  queue.SetViewChanged();
  queue.SetPelkViewData(CTolvekPelkViewData());
  queue.SetDynamicTransform(kDirect, KV_Xform::Identity());
  queue.SetDynamicLight(kOther, CTolvekPelkLightData());
  queue.SetEnvironment(new CTolvekEnvironmentSettings);
  queue.SetDomeLightChange(kBlock, CTolvekPelkLightDomeData());
  queue.SetSunLightData(CTolvekPelkSunLightData());
  queue.SetLightChange(kOther, CTolvekChangeQueue::kLightDeleted, nullptr);
  queue.SetMaterialChange(kOtherDirect, crc);
  // kBlock has no meshes, so this deletion fills its slot without taking back the additions for
  // kObject.
  queue.SetMeshDeleted(kBlock);
  queue.SetMeshAdded(kObject, DocumentSceneTest::Square(), 0);
  // Another path than the one added next, so that kDirect is still there after the application.
  queue.SetMeshInstanceDeleted(kInBlock);
  AddInstance(queue, kDirect, crc);
  queue.SetGroundPlane();
}

TEST_F(ChangeQueue, AppliersRunInTheirFixedOrder) {
  SettingsRecorder renderer(Scene());
  // Installed before the first application of this test and taken out again at its end, while the
  // local renderer still exists.
  Scene().SetRenderer(&renderer);
  // Makes UpdateRenderSettings report a restart, which is enough to call for a light manager
  // refresh. That refresh waits until the lights step is over, which is why it comes after
  // SetSunLightData in the expected calls.
  Scene().restartFromRenderSettings = true;
  const uint32_t crc = CacheBasic(40, 180, 40);
  // The other object's instance exists, so that its material change applies.
  ASSERT_NE(AddSquare(kOtherDirect, crc), nullptr);
  // AddSquare has run an application of its own, whose calls and lines must not mix with those
  // checked below.
  Scene().calls.clear();
  ClearLines();

  // Cached after that application, since the material cached before it went with the queue. The
  // new colour gives kOtherDirect a real change of material.
  const uint32_t changed = CacheBasic(40, 40, 180);
  RecordEverything(Queue(), changed);
  Scene().ApplyChanges();
  CTolvekEntityUserData defaultsRecord;
  const CTolvekDocument defaults(defaultsRecord);
  // Holds only the operations that the test scene and renderer record. Mesh, instance and material
  // steps leave no entry here and show in the progress lines instead.
  EXPECT_EQ(Scene().calls,
            (std::vector<std::string>{"ApplySettings " + std::to_string(defaults.GetMaxNumPasses() + 7),
                                      // Empty settings switch default lighting off: the slots follow.
                                      "OnPelkDocumentDataChanged", "RefreshLightManagerIndexes",
                                      "UpdateRenderSettings", "OnPelkViewDataChanged",
                                      "UpdateEnvironment", "SetSunLightData", "RefreshLightManagerIndexes", "UpdateGroundPlane"}));
  // Document settings, Pelk document data and render settings print no line of their own, so their
  // place in the order is proved by the calls above. The two lists together cover the sequence.
  EXPECT_EQ(ProgressLines(), (std::vector<std::string>{"Changequeue: Applying changes\n",
                                                      "Changequeue: View update\n",
                                                      "Changequeue: Pelk view update\n",
                                                      "Changequeue: Dynamic transforms update\n",
                                                      "Changequeue: Dynamic lights update\n",
                                                      "Changequeue: Environment update\n",
                                                      "Changequeue: Domelights update\n",
                                                      "Changequeue: Sun update\n",
                                                      "Changequeue: Lights update\n",
                                                      "Changequeue: Refreshing light manager light indexes\n",
                                                      "Changequeue: Materials update\n",
                                                      "Changequeue: Mesh deletions update\n",
                                                      "Changequeue: Mesh additions update\n",
                                                      "Changequeue: Mesh instance deletions update\n",
                                                      "Changequeue: Mesh instance additions update\n",
                                                      "Changequeue: Groundplane update\n",
                                                      "Changequeue: Changes applied\n"}));
  // The ground plane of a new document is off: its record carries no material.
  EXPECT_FALSE(Scene().groundPlane.on);
  // Mesh additions come before instance additions, so the primitive exists by the time its
  // instance is made.
  EXPECT_NE(Storage().FindPrimitiveInstance(kDirect), nullptr);

  // Everything went with the application: a second one has nothing to do.
  Scene().calls.clear();
  ClearLines();
  Scene().ApplyChanges();
  EXPECT_TRUE(Scene().calls.empty());
  // The opening and closing lines are printed even for an empty queue.
  EXPECT_EQ(ProgressLines(),
            (std::vector<std::string>{"Changequeue: Applying changes\n", "Changequeue: Changes applied\n"}));
  Scene().SetRenderer(nullptr);
}

// Each case changes one value of an otherwise default document, so a call can be put down to that
// value alone. The last case changes nothing and must stay silent.
TEST_F(ChangeQueue, DocumentSettingsReachTheRendererOnlyWhenAComparedValueDiffers) {
  SettingsRecorder renderer(Scene());
  Scene().SetRenderer(&renderer);
  const struct {
    const char* name;
    std::function<void(CTolvekDocument&)> change;
    bool applied;
  } cases[] = {
      {"max passes", [](CTolvekDocument& d) { d.SetMaxNumPasses(d.GetMaxNumPasses() + 1); }, true},
      {"target frame time", [](CTolvekDocument& d) { d.SetTargetFrameTime(d.GetTargetFrameTime() + 50); }, true},
      {"fractional passes", [](CTolvekDocument& d) { d.SetNumFractionalPasses(d.GetNumFractionalPasses() + 1); },
       true},
      {"adaptive sampling", [](CTolvekDocument& d) { d.SetAdaptiveSamplingOn(!d.GetAdaptiveSamplingOn()); }, true},
      {"adaptive threshold", [](CTolvekDocument& d) { d.SetAdaptiveThreshold(d.GetAdaptiveThreshold() * 0.5f); },
       true},
      {"nothing", [](CTolvekDocument&) {}, false},
  };
  for (const auto& c : cases) {
    // New records for each case keep one case's change from reaching the next.
    CTolvekEntityUserData beforeRecord, afterRecord;
    CTolvekDocument before(beforeRecord), after(afterRecord);
    c.change(after);
    Scene().calls.clear();
    Queue().SetDocumentSettings(before, after);
    Scene().ApplyChanges();
    // The number of calls is compared, not their text, because the text carries the maximum passes
    // only and would not show the other values.
    EXPECT_EQ(Scene().calls.size(), c.applied ? 1u : 0u) << c.name;
  }
  Scene().SetRenderer(nullptr);
}

// Needs two things in place beforehand: garbage waiting in the storage and recordings in the
// queue. The first must survive the call with false, the second must not.
TEST_F(ChangeQueue, ApplyingWithoutApplyOnlyEmptiesTheQueue) {
  const uint32_t crc = CacheBasic(90, 90, 20);
  CTolvekMeshPrimitiveInstance* instance = AddSquare(kOtherDirect, crc);
  ASSERT_NE(instance, nullptr);
  // A primitive that lost its last instance waits for the next collection.
  Orvex::Entities::IMeshPrimitive* primitive = Storage().GetMeshPrimitive(kOther, 0);
  // Taken out of the storage first and deleted afterwards, so that the storage never holds a
  // pointer to a freed instance.
  Storage().RemovePrimitiveInstance(instance);
  delete instance;
  // Without pending garbage, the later check that nothing was collected would prove nothing.
  ASSERT_TRUE(Storage().IsGarbagePending());
  Scene().calls.clear();

  RecordEverything(Queue(), crc);
  Queue().ApplyChanges(false);
  EXPECT_TRUE(Scene().calls.empty());
  EXPECT_EQ(StoredPrimitives(kObject), 0);
  // The same pointer as before shows that the primitive was neither collected nor rebuilt.
  EXPECT_EQ(Storage().GetMeshPrimitive(kOther, 0), primitive);
  EXPECT_TRUE(Storage().IsGarbagePending());
  EXPECT_FALSE(Queue().HasViewChanged());
  EXPECT_FALSE(Queue().HasPendingSun());
  EXPECT_FALSE(Queue().HasPendingPelkDocumentData());
  EXPECT_FALSE(Queue().HasPendingPelkViewData());
  // The queries above show that the slots are empty, and the empty call list shows that they were
  // not emptied by applying them.
  EXPECT_EQ(Queue().GetPendingMeshCount(kObject), 0);

  // Nothing of it is left for the next application either.
  Scene().ApplyChanges();
  EXPECT_TRUE(Scene().calls.empty());
  EXPECT_EQ(StoredPrimitives(kObject), 0);
  // The queue was already empty here, so collecting belongs to every real application and needs no
  // recorded change.
  EXPECT_EQ(Storage().GetMeshPrimitive(kOther, 0), nullptr);  // collected now
}

}  // namespace

namespace {

TEST_F(ChangeQueue, TheGroundPlaneRecordCarriesTheDocumentsSettingsAndAMaterial) {
  // SetGroundPlane takes no arguments: the values come from this document, so they are set before
  // the recording. The pairs hold unequal numbers, which would expose swapped axes, and all are
  // exact in binary, so plain equality works.
  CUlMpxGroundPlane& plane = Document()->GroundPlane();
  plane.m_on = true;
  plane.m_altitude = 2.5;
  plane.m_texture_size[0] = 3.0;
  plane.m_texture_size[1] = 4.0;
  plane.m_texture_offset[0] = 0.25;
  plane.m_texture_offset[1] = -0.5;
  plane.m_texture_rotation = 30.0;
  plane.m_show_underside = true;
  Queue().SetGroundPlane();
  Scene().ApplyChanges();
  ASSERT_EQ(Scene().calls, std::vector<std::string>{"UpdateGroundPlane"});
  // A reference into the scene, so the second application below changes what it shows.
  const CTolvekGroundPlaneRecord& record = Scene().groundPlane;
  EXPECT_TRUE(record.on);
  EXPECT_EQ(record.altitude, 2.5);
  EXPECT_EQ(record.textureSize[0], 3.0);
  EXPECT_EQ(record.textureSize[1], 4.0);
  EXPECT_EQ(record.textureOffset[0], 0.25);
  EXPECT_EQ(record.textureOffset[1], -0.5);
  EXPECT_EQ(record.textureRotation, 30.0);
  EXPECT_TRUE(record.showUnderside);
  // Without a material of its own the plane gets a basic material of the
  // default classic material, cached under that material's CRC.
  EXPECT_NE(record.material, nullptr);
  // Caching an equal material yields the same CRC, but it also leaves that material in the queue,
  // which the last application of the test clears.
  EXPECT_EQ(record.materialCRC, Queue().CacheMaterial(KV_Material()));

  // A plane that is off carries nothing else.
  plane.m_on = false;
  Scene().calls.clear();
  Queue().SetGroundPlane();
  Scene().ApplyChanges();
  ASSERT_EQ(Scene().calls, std::vector<std::string>{"UpdateGroundPlane"});
  EXPECT_FALSE(Scene().groundPlane.on);
  EXPECT_EQ(Scene().groundPlane.material, nullptr);
  // The document still says 2.5, so the 0 shows that the altitude is not copied for a plane that
  // is off.
  EXPECT_EQ(Scene().groundPlane.altitude, 0.0);
  Scene().ApplyChanges();  // the CRC cached above goes with the queue
}

// The recordings are the same in both rounds and only the forced restart answer differs, so the
// extra refresh can come from nothing else.
TEST_F(ChangeQueue, TheLightManagerIsRefreshedOnlyWhenAStepLeftItsSlotsOutOfDate) {
  for (bool restart : {true, false}) {
    Scene().restartFromRenderSettings = restart;
    Scene().calls.clear();
    Queue().SetRenderSettings(CTolvekRenderSettings());
    Scene().ApplyChanges();
    const std::vector<std::string> expected =
        restart ? std::vector<std::string>{"UpdateRenderSettings", "RefreshLightManagerIndexes"}
                : std::vector<std::string>{"UpdateRenderSettings"};
    EXPECT_EQ(Scene().calls, expected) << restart;
  }
}

}  // namespace
