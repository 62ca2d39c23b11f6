// The content manager's material cache: sharing by render CRC, recycling
// an unused material of the same effective type, collection only when
// forced or by chance, counts that never go below 0, and materials it did
// not hand out.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "Materials/ContentManager.h"
#include "MaterialFixture.h"
#include "Scene/TolvekWorldStorage.h"

namespace {

using Orvex::IConsole;

// A test material that reports a type of its own.
const KV_UUID kOtherType = KV_UuidFromString("7E57C0DE-0000-4000-8000-0000000000AA");
// Stands in for a material whose type differs from the basic one. The id is assigned in the
// constructor body, after the base constructor has run, so it replaces whatever id the base class
// stored.
class OtherTypeMaterial : public CTestMaterial {
 public:
  explicit OtherTypeMaterial(ITolvekSceneServer* sceneServer) : CTestMaterial(sceneServer) { m_typeId = kOtherType; }
};

// The test's material source: test materials of the host's basic type or
// of another type, or ones that fail to create.
bool g_failCreation = false;
// Takes precedence over g_failCreation, because MakeTestMaterial tests it first.
bool g_otherType = false;
// Reads the two flags at the moment of the call, so a test can switch the kind of material between
// two requests. A failing material is still returned as a valid pointer: the unknown surface class
// only makes its later Create fail, which lets the manager's own error path run.
CTolvekMaterialWrapper* MakeTestMaterial(const CUlMpxContent&, ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper*) {
  if (g_otherType) return new OtherTypeMaterial(sceneServer);
  TestMaterialOptions options;
  if (g_failCreation) options.surfaceClass = "NoSuchSurfaceClass";
  return new CTestMaterial(sceneServer, options);
}

// The chance source: what it answers and the odds it was asked about.
bool g_chance = false;
std::vector<int> g_chanceAsked;
// The odds are recorded before the answer is given, so a test can tell "asked and refused" from
// "never asked".
bool TestChance(int n) {
  g_chanceAsked.push_back(n);
  return g_chance;
}

// The manager is a singleton that outlives each test, so its creator and chance hooks are
// installed in SetUp and taken out again in TearDown. The tests then steer those hooks through the
// file's globals and read the result from the manager's counts, the world storage and the console
// lines.
class ContentManagerMaterials : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    // The globals keep their values between tests: AFailedCreationCachesNothing leaves
    // g_failCreation set, and the first test leaves g_chance set. Without this reset the outcome
    // would depend on the test order.
    g_failCreation = false;
    g_otherType = false;
    g_chance = false;
    g_chanceAsked.clear();
    Manager().SetMaterialCreatorForTests(MakeTestMaterial);
    Manager().SetChanceSourceForTests(TestChance);
    // A fatal failure here keeps the test body from running, so no test works with a server that
    // did not initialize.
    ASSERT_TRUE(Server().Init());
  }
  void TearDown() override {
    // The hooks go before the base fixture tears down, the reverse of the order in SetUp.
    Manager().SetMaterialCreatorForTests(nullptr);
    Manager().SetChanceSourceForTests(nullptr);
    MaterialTest::TearDown();
  }
  static ContentManager& Manager() { return ContentManager::GetInstance(); }
  std::unique_ptr<CUlMpxBasicMaterial> Basic(double shine) {
    auto content = std::make_unique<CUlMpxBasicMaterial>();
    // std::to_wstring prints six decimals, so a shine of 0.2 gives the name "basic 0.200000". The
    // expected console lines below rely on this form.
    content->SetInstanceName((L"basic " + std::to_wstring(shine)).c_str());
    content->SetParameter(L"shine", shine);
    return content;
  }
  // Compares whole lines, so the text passed in must include the closing newline.
  bool HasLine(const std::string& line) const {
    const std::vector<std::string> lines = Lines(IConsole::kVerbose);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Materials registered with the world storage (freed places left out).
  int Registered() {
    CTolvekWorldStorage* storage = Server().GetWorldStorage();
    int count = 0;
    for (int i = 0; i < storage->GetMaterialCount(); ++i) count += storage->GetMaterialByIndex(i) ? 1 : 0;
    return count;
  }
  // Pass a non-null pointer: a freed place reads as null and would match a null argument.
  bool IsRegistered(CTolvekMaterialWrapper* material) {
    CTolvekWorldStorage* storage = Server().GetWorldStorage();
    for (int i = 0; i < storage->GetMaterialCount(); ++i)
      if (storage->GetMaterialByIndex(i) == material) return true;
    return false;
  }
};

TEST_F(ContentManagerMaterials, EqualRenderCRCsShareOneMaterial) {
  // Two separate contents with the same name and shine. Only their equal CRC can make the manager
  // treat them as one.
  auto a = Basic(0.5), b = Basic(0.5);
  ASSERT_EQ(a->RenderCRC(), b->RenderCRC());
  CTolvekMaterialWrapper* first = Manager().GetMaterial(*a, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Manager().GetMaterial(*b, nullptr), first);
  EXPECT_EQ(Manager().GetMaterialCount(a->RenderCRC()), 2);
  EXPECT_TRUE(IsRegistered(first));

  // One release for each of the two requests brings the count from 2 to 0. The entry stays cached
  // at 0, which differs from -1, the count of a CRC that is not in the cache.
  Manager().ReleaseMaterial(first);
  Manager().ReleaseMaterial(first);
  EXPECT_EQ(Manager().GetMaterialCount(a->RenderCRC()), 0);
  Manager().CollectGarbage(false);  // the chance says no
  EXPECT_EQ(Manager().GetMaterialCount(a->RenderCRC()), 0);
  // The braces make a vector with the single element 100, so this checks both the odds and that
  // the source was asked exactly once.
  EXPECT_EQ(g_chanceAsked, std::vector<int>{100});

  g_chance = true;
  // Same call as before, but now the chance says yes: the entry disappears, giving -1, and so does
  // its place in the world storage.
  Manager().CollectGarbage(false);
  EXPECT_EQ(Manager().GetMaterialCount(a->RenderCRC()), -1);
  EXPECT_EQ(Registered(), 0);
}

TEST_F(ContentManagerMaterials, OnlyUnusedMaterialsAreCollectedAndForceNeedsNoChance) {
  auto used = Basic(0.1), unused = Basic(0.2);
  CTolvekMaterialWrapper* kept = Manager().GetMaterial(*used, nullptr);
  // Requested and released in one step, so this material is cached with a count of 0 while the
  // other stays at 1.
  Manager().ReleaseMaterial(Manager().GetMaterial(*unused, nullptr));
  ClearLines();
  Manager().CollectGarbage(true);
  // A forced collection must not consult the chance source at all. g_chance is still false here,
  // so a collection that did ask would have deleted nothing.
  EXPECT_TRUE(g_chanceAsked.empty());
  EXPECT_EQ(Manager().GetMaterialCount(unused->RenderCRC()), -1);
  EXPECT_EQ(Manager().GetMaterialCount(used->RenderCRC()), 1);
  EXPECT_TRUE(IsRegistered(kept));
  const std::string expected = "ContentManager::CollectGarbage: Deleting material: basic 0.200000 CRC: " +
                               std::to_string(unused->RenderCRC()) + "\n";
  EXPECT_TRUE(HasLine(expected));
}

TEST_F(ContentManagerMaterials, AnUnusedMaterialIsRecycledForTheSameEffectiveType) {
  auto second = Basic(0.4), third = Basic(0.5);
  // Carries the other type id, so the material made for it while g_otherType is set matches its
  // content's type.
  CUlMpxMaterial first(kOtherType, L"other-material");
  g_otherType = true;
  CTolvekMaterialWrapper* otherType = Manager().GetMaterial(first, nullptr);
  ASSERT_NE(otherType, nullptr);
  Manager().ReleaseMaterial(otherType);
  // Must be switched back before the next request, or the creator would make another material of
  // the other type.
  g_otherType = false;

  // The unused material is of another type: a new one is made.
  CTolvekMaterialWrapper* basic = Manager().GetMaterial(*second, nullptr);
  ASSERT_NE(basic, nullptr);
  EXPECT_NE(basic, otherType);
  // The unused material of the other type was not replaced, so both stay registered.
  EXPECT_EQ(Registered(), 2);
  Manager().ReleaseMaterial(basic);

  ClearLines();
  // The material for shine 0.4 has a count of 0 and the right type, so it is updated to the 0.5
  // content instead of making a new one. Its cache entry moves along: the count under the new CRC
  // is 1 and the old CRC reads -1, while the other type's material stays at 0.
  EXPECT_EQ(Manager().GetMaterial(*third, nullptr), basic);
  EXPECT_EQ(basic->GetCRC(), third->RenderCRC());
  EXPECT_EQ(Manager().GetMaterialCount(third->RenderCRC()), 1);
  EXPECT_EQ(Manager().GetMaterialCount(second->RenderCRC()), -1);
  EXPECT_EQ(Manager().GetMaterialCount(first.RenderCRC()), 0);
  EXPECT_EQ(Registered(), 2) << "a recycled material is not registered again";
  // The message names the content the material held before, shine 0.4, not the one it is recycled
  // for.
  EXPECT_TRUE(HasLine("Recycling an unused material: basic 0.400000\n"));
}

TEST_F(ContentManagerMaterials, CountsNeverGoBelowZero) {
  auto content = Basic(0.6);
  CTolvekMaterialWrapper* material = Manager().GetMaterial(*content, nullptr);
  Manager().ReleaseMaterial(material);
  ClearLines();
  // One release more than there were requests. The count must stay at 0 and a single warning is
  // printed; the lines were cleared just before, so no earlier warning is counted.
  Manager().ReleaseMaterial(material);
  EXPECT_EQ(Manager().GetMaterialCount(content->RenderCRC()), 0);
  EXPECT_EQ(Warnings().size(), 1u);
  // One acquisition after the over-release brings it to 1, not 0.
  EXPECT_EQ(Manager().GetMaterial(*content, nullptr), material);
  EXPECT_EQ(Manager().GetMaterialCount(content->RenderCRC()), 1);
}

TEST_F(ContentManagerMaterials, AMaterialItDidNotHandOutIsIgnored) {
  auto content = Basic(0.7);
  CTolvekMaterialWrapper* shared = Manager().GetMaterial(*content, nullptr);
  auto foreign = std::make_unique<CTestMaterial>(&Server());
  ASSERT_TRUE(foreign->Create(*content));
  // The equal CRC is the point of the test: a manager that looked up the entry by CRC alone would
  // take the foreign material for its own and lower the shared count to 0.
  ASSERT_EQ(foreign->GetCRC(), shared->GetCRC());
  ClearLines();
  Manager().ReleaseMaterial(foreign.get());
  Manager().ReleaseMaterial(nullptr);
  EXPECT_EQ(Manager().GetMaterialCount(content->RenderCRC()), 1);
  // Foreign and null pointers are ignored silently, unlike a release too many, which warns.
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ContentManagerMaterials, AFailedCreationCachesNothing) {
  g_failCreation = true;
  auto content = Basic(0.8);
  ClearLines();
  EXPECT_EQ(Manager().GetMaterial(*content, nullptr), nullptr);
  // -1 rather than 0: the failed material must leave no entry behind, since a later request with
  // this CRC would otherwise find it.
  EXPECT_EQ(Manager().GetMaterialCount(content->RenderCRC()), -1);
  EXPECT_EQ(Registered(), 0);
  EXPECT_EQ(ErrorsWith("Material initialization failed"), 1);
}

TEST_F(ContentManagerMaterials, ReleasingAllEmptiesTheCache) {
  auto a = Basic(0.9), b = Basic(1.0);
  Manager().GetMaterial(*a, nullptr);
  Manager().GetMaterial(*b, nullptr);
  // Neither material was released before, so both still have a count of 1. This call must drop
  // materials in use as well, unlike CollectGarbage.
  Manager().ReleaseAllMaterials();
  EXPECT_EQ(Manager().GetCachedMaterialCount(), 0u);
  EXPECT_EQ(Registered(), 0);
}

}  // namespace
