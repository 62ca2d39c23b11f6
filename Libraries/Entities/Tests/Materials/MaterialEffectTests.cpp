// Materials over a fixture surface class and a recording instance on the
// stand-in: one reference effect per (instance, partition), attributes bound
// after every apply, failures reported, delete listeners and an effect that
// its manager deletes first.

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <quarvel/quarvel_test.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../../../Effects/Tests/Prototypes/PrototypeFixture.h"
#include "../../../Effects/Tests/Support/NullMgrEffects.h"
#include "../../../Effects/Tests/Support/RecordingPrimitive.h"
#include "Support/InstanceDouble.h"

using namespace Orvex;
using namespace Orvex::Entities;
using Lines = std::vector<std::string>;

namespace {

const char kLibrary[] = "class Matte { input vec3 tint = vec3(0.25, 0.5, 0.75); void Shade() { color = tint; } }\n";

// Must match the text the instance double records, character for character, because the tests
// compare whole lines.
std::string Attributes(int partition) { return "attributes " + std::to_string(partition); }

// Counts the material's delete notifications.
struct DeleteCounter {
  // The answer is the same for every call, so the counts depend on how often the material notifies
  // and not on what the listener replies.
  bool Deleted(IMaterial*) {
    ++count;
    return true;
  }
  int count = 0;
};

// Records the visited pairs and answers false for the first one.
struct PairVisitor {
  bool Visit(IPrimitiveInstance*, int partition) {
    visited.push_back(partition);
    // The pair is recorded before the size is tested, so the size is 1 during the first visit and
    // the answer is then !refuseFirst; from the second visit on, 2 > 1 makes it true.
    return visited.size() > 1 || !refuseFirst;
  }
  bool refuseFirst = false;
  std::vector<int> visited;
};

}  // namespace

class MaterialTest : public PrototypeFixture {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    PrototypeFixture::SetUp();
    // The library has to be added before CreateShader below can find the class "Matte" in it.
    Add("materials", kLibrary);
    context = manager.GetQuarvelContext();
    // One primitive for each of partitions 0 to 2. Tests that reference only some of them use the
    // rest as unreferenced pairs.
    for (int partition = 0; partition < 3; ++partition) {
      owned.push_back(context->CreatePrimitive());
      ASSERT_NE(owned.back(), nullptr);
    }
    instance.primitives = owned;
    instance.partitions = 3;
    root = manager.CreateShader("Matte");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(material.Init(&manager, root, "Matte"));
  }
  // Undoes SetUp from the user down to the used: the material goes first because it refers to a
  // root it does not own, then the root, then the primitives. Tests that have already shut the
  // material down get a second Shutdown here, which therefore has to be harmless.
  void TearDown() override {
    material.Shutdown();
    manager.DestroyShader(root);
    // Walks owned and not instance.primitives, because a test may have put a primitive of its own,
    // living on its stack, into the instance.
    for (IQVPrimitive* primitive : owned) context->DestroyPrimitive(primitive);
    QuarvelTestReset();
    PrototypeFixture::TearDown();
  }
  QVcontext Api() const { return static_cast<QuarvelContextImp*>(context)->GetApiContext(); }
  // The program the stand-in holds for a partition's primitive.
  _QVprogram* ProgramOf(int partition) const {
    QuarvelTestPrimitiveInfo info = {};
    return QuarvelTestGetPrimitiveInfo(Api(), owned[partition]->GetHandle(), &info) ? info.program : nullptr;
  }
  // The recorded calls in a fixed order (reference effects apply in their
  // effect's listener order).
  Lines SortedCalls() const {
    // Sorts a copy, so instance.calls keeps the real order for tests that check it. Sorting as
    // text agrees with partition order because the partitions used here have one digit.
    Lines calls = instance.calls;
    std::sort(calls.begin(), calls.end());
    return calls;
  }

  IQuarvelContext* context = nullptr;
  // Created in SetUp and destroyed in TearDown; the index is the partition number.
  std::vector<IQVPrimitive*> owned;
  Testing::InstanceDouble instance;
  Effects::IShader* root = nullptr;
  MaterialEffect material;
};

TEST_F(MaterialTest, InitMakesANamedSurfaceEffectOverTheRoot) {
  Effects::IEffect* effect = material.GetEffect();
  ASSERT_NE(effect, nullptr);
  Effects::IShader* effectRoot = nullptr;
  EXPECT_TRUE(effect->GetRoot(effectRoot));
  EXPECT_EQ(effectRoot, root);
  EXPECT_EQ(material.GetRootShader(), root);
  Result result;
  ASSERT_TRUE(material.Update()) << "the first update compiles and links";
  EXPECT_TRUE(effect->IsCompiled());
  ASSERT_NE(material.GetQVprogram(0), nullptr);
  // Partition 7 is beyond the three the instance has, so the query cannot depend on the partition
  // existing.
  EXPECT_EQ(material.GetQVprogram(7), material.GetQVprogram(0)) << "every partition shares the program";
  EXPECT_TRUE(material.LetsShadowRaysThrough()) << "a root that is no surface root may pass shadow rays";
}

namespace {

// A surface root with the shadow switches, a surface that stops everything,
// one that refracts when asked and a blend of two surfaces.
const char kShadowLibrary[] =
    "interface ISurface { vec3 Pass(); }\n"
    "class Opaque : ISurface { vec3 Pass() { return vec3(0.0); } }\n"
    "class Glass : ISurface { input int m_iDoRefract = 1; vec3 Pass() { return vec3(m_iDoRefract); } }\n"
    "class Blend : ISurface { input ISurface m_aSurfaces[2];\n"
    "  vec3 Pass() { return m_aSurfaces[0].Pass() + m_aSurfaces[1].Pass(); } }\n"
    "class Root { input int m_iDoTranspShadows = 1; input int m_iRayClassVisMask = -1;\n"
    "  input bool m_bConsiderOpacity = false; input vec3 m_vObjectOpacity = vec3(1.0);\n"
    "  input ISurface m_rSurfaceShader = Opaque();\n"
    "  void Shade() { color = m_rSurfaceShader.Pass() * m_vObjectOpacity; } }\n";

struct OccluderCase {
  const char* name;
  const char* surface;  // the root's surface: "Opaque", "Glass" or "Blend" (Opaque and Glass)
  int refract;          // the glass's m_iDoRefract
  // Goes into the root's m_iDoTranspShadows. With 0, neither refraction nor partial opacity lets
  // shadow rays through.
  int transparentShadows;
  // Goes into the root's m_iRayClassVisMask. The bit of value 8 decides for shadow rays: ~8 clears
  // just that bit and hides the root from them, 8 keeps it alone, and -1 keeps all bits.
  int classMask;
  // Goes into m_bConsiderOpacity; without it an opacity below 1 has no effect on the answer.
  bool considerOpacity;
  // Becomes the middle component of m_vObjectOpacity, the other two staying 1.
  float opacity;
  bool set;       // what the application set with SetIsOccluder
  bool occluder;  // what it gives the instance: the flag, unless the root lets shadow rays through
};

// The cases come in pairs that differ in one switch, so a wrong answer points at the rule behind
// it. "Refracting" and "RefractingWithoutTransparentShadows", for instance, differ only in
// transparentShadows, 1 against 0, and the expected occluder turns from false to true.
const OccluderCase kOccluderCases[] = {
    {"OpaqueSurface", "Opaque", 1, 1, -1, false, 1.0f, true, true},
    {"SwitchedOffByTheApplication", "Opaque", 1, 1, -1, false, 1.0f, false, false},
    {"HiddenFromShadowRays", "Opaque", 1, 1, ~8, false, 1.0f, true, false},
    {"HiddenFromOtherRays", "Opaque", 1, 1, 8, false, 1.0f, true, true},
    {"Refracting", "Glass", 1, 1, -1, false, 1.0f, true, false},
    {"RefractionOff", "Glass", 0, 1, -1, false, 1.0f, true, true},
    {"RefractingWithoutTransparentShadows", "Glass", 1, 0, -1, false, 1.0f, true, true},
    {"RefractingInABlendsSecondSlot", "Blend", 1, 1, -1, false, 1.0f, true, false},
    {"BlendWithRefractionOff", "Blend", 0, 1, -1, false, 1.0f, true, true},
    {"PartlyOpaque", "Opaque", 1, 1, -1, true, 0.5f, true, false},
    {"PartlyOpaqueNotConsidered", "Opaque", 1, 1, -1, false, 0.5f, true, true},
    {"FullyOpaqueConsidered", "Opaque", 1, 1, -1, true, 1.0f, true, true},
    {"PartlyOpaqueWithoutTransparentShadows", "Opaque", 1, 0, -1, true, 0.5f, true, true},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages in place of the struct's raw bytes.
void PrintTo(const OccluderCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

class MaterialOccluderTest : public PrototypeFixture, public ::testing::WithParamInterface<OccluderCase> {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    PrototypeFixture::SetUp();
    Add("shadows", kShadowLibrary);
  }
  void TearDown() override {
    // Has to precede the loop below, since the material's root is among the shaders destroyed
    // there.
    material.Shutdown();
    for (Effects::IShader* shader : shaders) manager.DestroyShader(shader);
    QuarvelTestReset();
    PrototypeFixture::TearDown();
  }
  // Registers the shader for destruction in TearDown and hands it back unchecked, so the caller
  // has to test it for null before use.
  Effects::IShader* Make(const char* name) {
    shaders.push_back(manager.CreateShader(name));
    return shaders.back();
  }

  // TearDown destroys whatever is listed here; a test that destroys a shader itself must also take
  // it off the list.
  std::vector<Effects::IShader*> shaders;
  MaterialEffect material;
};

// The material answers the flag as set; the instance is an occluder when
// the application lets it be and the surface root stops every shadow ray:
// not when the root is hidden from them, nor with transparent shadows when
// it refracts anywhere below or is partly opaque.
TEST_P(MaterialOccluderTest, FollowsWhatTheRootDoesWithShadowRays) {
  const OccluderCase& c = GetParam();
  Effects::IShader* root = Make("Root");
  // Made in every case, even when the surface is Opaque and the glass stays unconnected, so that
  // the refraction switch can be set without a branch.
  Effects::IShader* glass = Make("Glass");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(glass, nullptr);
  ASSERT_TRUE(glass->SetParameter(nullptr, "m_iDoRefract", c.refract));
  Effects::IShader* surface = glass;
  // Wrapping one side in std::string makes this compare characters; two const char pointers would
  // be compared by address.
  if (c.surface == std::string("Opaque")) surface = Make("Opaque");
  if (c.surface == std::string("Blend")) {
    surface = Make("Blend");
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->SetParameter(nullptr, "m_aSurfaces", Make("Opaque"), 0));
    // The glass sits in slot 1 behind an opaque surface, so a search that looked at the first
    // element alone would miss it.
    ASSERT_TRUE(surface->SetParameter(nullptr, "m_aSurfaces", glass, 1));
  }
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(root->SetParameter(nullptr, "m_rSurfaceShader", surface));
  ASSERT_TRUE(root->SetParameter(nullptr, "m_iDoTranspShadows", c.transparentShadows));
  ASSERT_TRUE(root->SetParameter(nullptr, "m_iRayClassVisMask", c.classMask));
  ASSERT_TRUE(root->SetParameter(nullptr, "m_bConsiderOpacity", c.considerOpacity));
  // With opacity 0.5 the vector is (1, 0.5, 1): one component below 1 is enough to make the object
  // partly opaque, and reading just the first would miss it.
  ASSERT_TRUE(root->SetParameter(nullptr, "m_vObjectOpacity", Vector3f(1.0f, c.opacity, 1.0f)));
  ASSERT_TRUE(material.Init(&manager, root, "Surface"));
  material.SetIsOccluder(c.set);
  // The getter returns the application's flag untouched, even in the cases where the root lets
  // shadow rays through.
  EXPECT_EQ(material.GetIsOccluder(), c.set);
  // Combines the two answers as the table's last column expects. For "PartlyOpaque" the flag is
  // true but the rays pass, giving false. No Update has run, so the answer cannot wait for a
  // compiled effect.
  EXPECT_EQ(material.GetIsOccluder() && !material.LetsShadowRaysThrough(), c.occluder);
}

// The root is not owned: once the material is shut down or its effect is
// gone, neither answer reads the shader, which may be gone too.
TEST_F(MaterialOccluderTest, AnswersWithoutTheRootOnceShutDown) {
  Effects::IShader* root = Make("Root");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(material.Init(&manager, root, "Surface"));
  // With its default inputs the root has an Opaque surface, a mask of -1 and opacity not
  // considered, so it stops shadow rays. That makes the later change to true evidence that the
  // root is no longer asked.
  ASSERT_FALSE(material.LetsShadowRaysThrough());
  material.Shutdown();
  manager.DestroyShader(root);
  // The root was destroyed by hand, so it must leave the list or TearDown would destroy it a
  // second time.
  shaders.clear();
  // SetIsOccluder is not called in this test, so this also pins the default of the flag, true, and
  // that Shutdown leaves it alone.
  EXPECT_TRUE(material.GetIsOccluder());
  EXPECT_TRUE(material.LetsShadowRaysThrough());
  EXPECT_EQ(material.GetRootShader(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shadows, MaterialOccluderTest, ::testing::ValuesIn(kOccluderCases),
                         [](const ::testing::TestParamInfo<OccluderCase>& info) { return std::string(info.param.name); });

TEST(MaterialInit, AManagerWithoutSurfaceEffectsFailsWithAMessage) {
  ConsoleLines console;
  Effects::Testing::NullMgrEffects manager;
  MaterialEffect material;
  // The null root is of no consequence, as this manager makes no effect at all. The material stays
  // without one, and the calls that follow must answer false or null and not dereference it.
  EXPECT_FALSE(material.Init(&manager, nullptr, "Nothing"));
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{"MaterialEffect::Init could not create a surface effect\n"});
  EXPECT_EQ(material.GetEffect(), nullptr);
  EXPECT_FALSE(material.Apply());
  EXPECT_FALSE(material.Update());
  EXPECT_EQ(material.GetQVprogram(0), nullptr);
}

// Adds ('+') and removals ('-') of partitions of one instance, the reference
// count they leave and the partitions whose reference effects then apply.
struct ReferenceCase {
  const char* name;
  // Carried out in order on one instance; the second member of each pair is the partition.
  std::vector<std::pair<char, int>> steps;
  // In ascending order, because the test compares the lines built from it with sorted calls.
  std::vector<int> applied;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

// A pair is held once however often it is added, with no count kept: in "SamePairTwiceRemovedOnce"
// two adds and one removal leave nothing. Removing a pair that was not added, partition 2 in
// "UnknownPairRemoved", leaves the others in place.
const ReferenceCase kReferenceCases[] = {
    {"SamePairTwice", {{'+', 0}, {'+', 0}}, {0}},
    {"SamePairTwiceRemovedOnce", {{'+', 0}, {'+', 0}, {'-', 0}}, {}},
    {"TwoPartitions", {{'+', 0}, {'+', 1}}, {0, 1}},
    {"FirstOfTwoRemoved", {{'+', 0}, {'+', 1}, {'-', 0}}, {1}},
    {"UnknownPairRemoved", {{'+', 0}, {'-', 2}}, {0}},
    {"RemovedAndAddedAgain", {{'+', 1}, {'-', 1}, {'+', 1}}, {1}},
};

class MaterialReferenceTest : public MaterialTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(MaterialReferenceTest, OnePairIsOneReferenceEffect) {
  for (const auto& [op, partition] : GetParam().steps) {
    if (op == '+') {
      // Adding a pair that is already held has to succeed too, or the "SamePairTwice" cases would
      // stop here.
      ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, partition));
    } else {
      material.RemovePrimitiveInstanceReference(&instance, partition);
    }
  }
  const std::vector<int>& applied = GetParam().applied;
  // The same list serves as the expected count, since each surviving pair stands for exactly one
  // reference effect.
  EXPECT_EQ(material.GetReferenceCount(), static_cast<int>(applied.size()));
  EXPECT_EQ(material.HasReferences(), !applied.empty());
  // The first update applies every reference effect once; each apply binds
  // the attributes of its own pair, which the reverse lookup must find.
  ASSERT_TRUE(material.Update());
  Lines expected;
  for (int partition : applied) expected.push_back(Attributes(partition));
  EXPECT_EQ(SortedCalls(), expected);
  for (int partition : applied) EXPECT_EQ(ProgramOf(partition), material.GetQVprogram(0));
}

INSTANTIATE_TEST_SUITE_P(Steps, MaterialReferenceTest, ::testing::ValuesIn(kReferenceCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST_F(MaterialTest, ApplyingAReferencedPairBindsItsAttributesAfterTheReferenceEffect) {
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 0));
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 1));
  ASSERT_TRUE(material.Update());
  // Drops what the first update recorded, so the lines below come from the Apply under test.
  instance.calls.clear();
  EXPECT_TRUE(material.Apply(&instance, 1));
  // Once from the reference effect's apply, once more by the material.
  EXPECT_EQ(instance.calls, (Lines{Attributes(1), Attributes(1)}));
  instance.calls.clear();
  // Makes the instance refuse to bind, which must surface as a failed Apply although the effect
  // itself is fine.
  instance.answer = false;
  EXPECT_FALSE(material.Apply(&instance, 0)) << "the instance's answer is the material's";
  instance.answer = true;
  instance.calls.clear();
  EXPECT_TRUE(material.Apply());
  EXPECT_EQ(SortedCalls(), (Lines{Attributes(0), Attributes(1)})) << "Apply() reaches every reference effect";
}

TEST_F(MaterialTest, ApplyingAnUnreferencedPairUsesTheEffectDirectly) {
  ASSERT_TRUE(material.Update());
  // Establishes that the update alone touched no primitive without a reference, so the program
  // found below must come from the direct Apply.
  ASSERT_EQ(ProgramOf(2), nullptr);
  EXPECT_TRUE(material.Apply(&instance, 2));
  EXPECT_EQ(ProgramOf(2), material.GetQVprogram(0));
  EXPECT_TRUE(instance.calls.empty()) << "no attributes are bound for an unreferenced pair";
  EXPECT_TRUE(material.Update(&instance, 2)) << "updating an unreferenced pair does nothing";
}

// A failed apply prints its Result and runs the context's error check, which
// takes a pending API error; a failed update only prints.
TEST_F(MaterialTest, AFailedApplyRunsTheErrorCheckAndAFailedUpdateDoesNot) {
  RecordingPrimitive refusing;
  refusing.answer = false;
  // Partition 1 now draws through a primitive that refuses, which is what makes applying its
  // reference effect fail.
  instance.primitives[1] = &refusing;
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 1));
  // Needed for compiling and linking; its answer is left unchecked because the refusing primitive
  // is already part of the pair. The error and console lines it may leave are dropped next, so
  // that later checks see those of Apply alone.
  material.Update();
  qvGetError();
  console.Clear();

  qvBindPrimitive(0, 0);  // leaves QV_INVALID_ENUM pending
  EXPECT_FALSE(material.Apply(&instance, 1));
  // Reading an error also takes it, so finding none here shows that Apply's own check got to the
  // pending one first.
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << "the error check took the pending error";
  const Lines errors = console.Lines(IConsole::kError);
  // Looks for the line among several, because the failed Apply prints its Result as well.
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Quarvel error 0x500 occurred.\n"), errors.end());
  EXPECT_TRUE(instance.calls.empty());

  // A new root that does not link: the update fails with the link's log.
  Effects::IShader* other = manager.CreateShader("Matte");
  // Replacing the root makes the next Update link again, which is where the forced failure
  // strikes.
  ASSERT_TRUE(material.GetEffect()->SetRoot(other));
  console.Clear();
  QuarvelTestFailNextLink("link refused for the test");
  // Leaves an error pending again, this time as a marker that has to survive the update.
  qvBindPrimitive(0, 0);
  EXPECT_FALSE(material.Update());
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM)) << "an update runs no error check";
  const Lines printed = console.Lines(IConsole::kError);
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
    return line.find("link refused for the test") != std::string::npos;
  })) << "the update's Result is printed";
  // Cannot wait for TearDown: the effect's root is now other, which is destroyed on the next line.
  material.Shutdown();
  manager.DestroyShader(other);
}

TEST_F(MaterialTest, StoppingUpdatesReachesOnlyTheReferencesThatExist) {
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 0));
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 1));
  // Acts on the references for partitions 0 and 1; partition 2 is added afterwards and does not
  // inherit the stop.
  material.SetStopUpdate(true);
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 2));
  ASSERT_TRUE(material.Update());
  EXPECT_EQ(instance.calls, Lines{Attributes(2)}) << "a later reference starts with updates allowed";
  instance.calls.clear();
  // Being held is no failure: the answer stays true and the empty call list is what shows that
  // nothing ran.
  EXPECT_TRUE(material.Update(&instance, 0));
  EXPECT_TRUE(instance.calls.empty()) << "a held reference applies nothing";
  material.SetStopUpdate(false);
  // The reference has not been applied since it was added, so once released it still has its first
  // apply to make.
  EXPECT_TRUE(material.Update(&instance, 0));
  EXPECT_EQ(instance.calls, Lines{Attributes(0)});
}

TEST_F(MaterialTest, VisitingReachesEveryPairAndAnswersWhetherAllAgreed) {
  PairVisitor none;
  IMaterial::VisitorReference visitNone(&none, &PairVisitor::Visit);
  // With no pairs there is nobody to disagree, so the answer is true.
  EXPECT_TRUE(material.VisitPrimInstanceReferences(visitNone));
  EXPECT_TRUE(none.visited.empty());
  // Added as 2, 0, 1 on purpose, so that a visit in insertion order would differ from the expected
  // 0, 1, 2.
  for (int partition : {2, 0, 1}) ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, partition));
  for (bool refuseFirst : {false, true}) {
    PairVisitor visitor;
    visitor.refuseFirst = refuseFirst;
    IMaterial::VisitorReference visit(&visitor, &PairVisitor::Visit);
    EXPECT_EQ(material.VisitPrimInstanceReferences(visit), !refuseFirst);
    EXPECT_EQ(visitor.visited, (std::vector<int>{0, 1, 2})) << "key order, not stopped by a false answer";
  }
}

// Delete listeners hear a material's end once, whether Shutdown or only the
// destructor ends it.
class MaterialDeleteTest : public MaterialTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MaterialDeleteTest, DeleteListenersAreToldOnce) {
  const bool shutdownFirst = GetParam();
  DeleteCounter counter;
  IMaterial::ListenerDelete listener(&counter, &DeleteCounter::Deleted);
  // On the heap, so the test decides when the destructor runs. The name hides the fixture's vector
  // of primitives. The counter and the listener are declared earlier and outlive the material, as
  // the destructor may still notify them.
  auto* owned = new MaterialEffect;
  ASSERT_TRUE(owned->Init(&manager, root, "Owned"));
  ASSERT_TRUE(owned->AddListenerDelete(listener));
  ASSERT_TRUE(owned->AddPrimitiveInstanceReference(&instance, 0));
  if (shutdownFirst) {
    owned->Shutdown();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(owned->GetEffect(), nullptr);
    EXPECT_FALSE(owned->HasReferences());
    EXPECT_FALSE(owned->Apply());
  }
  delete owned;
  // Without Shutdown the destructor raises the count from 0 to 1; after Shutdown the count is 1
  // already and must not reach 2.
  EXPECT_EQ(counter.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, MaterialDeleteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ShutdownThenDestructor" : "DestructorOnly";
                         });

TEST_F(MaterialTest, AnEffectDeletedByItsManagerLeavesEveryApplyAndUpdateFalse) {
  ASSERT_TRUE(material.AddPrimitiveInstanceReference(&instance, 0));
  ASSERT_TRUE(material.Update());
  // The manager deletes the effect behind the material's back while a pair is still held. The
  // material must drop its pointer, or the operations below would work on a deleted object.
  manager.DestroyEffectSurface(material.GetEffect());
  EXPECT_EQ(material.GetEffect(), nullptr);
  // Covers a held pair (partition 0), an unreferenced one (partition 2) and the adding of a new
  // one. The names go into the failure message, and the loop goes on after a failure.
  const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
      {"Apply()", [&] { return material.Apply(); }},
      {"Apply(instance, 0)", [&] { return material.Apply(&instance, 0); }},
      {"Apply(instance, 2)", [&] { return material.Apply(&instance, 2); }},
      {"Update()", [&] { return material.Update(); }},
      {"Update(instance, 0)", [&] { return material.Update(&instance, 0); }},
      {"AddPrimitiveInstanceReference(instance, 1)", [&] { return material.AddPrimitiveInstanceReference(&instance, 1); }},
  };
  for (const auto& [name, operation] : operations) EXPECT_FALSE(operation()) << name;
  EXPECT_EQ(material.GetQVprogram(0), nullptr);
  material.SetStopUpdate(true);
  // Removal has to work without an effect. The count of 0 that follows also shows that the refused
  // add of partition 1 left no entry behind.
  material.RemovePrimitiveInstanceReference(&instance, 0);
  EXPECT_EQ(material.GetReferenceCount(), 0) << "the pair is forgotten";
}
