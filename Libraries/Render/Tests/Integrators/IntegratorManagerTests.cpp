// Acquiring and releasing integrators, handles, the budget, and the buffer
// and fill lengths of Update.

#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IntegratorInstance.h>
#include <Orvex/Render/Integrators.h>

#include "IntegratorFixture.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

using Type = IMgrIntegrators::IntegratorType;

// Counts the deletions of the shaders it listens to.
struct ShaderDeletions {
  bool Deleted(Effects::IShader*) {
    ++count;
    return true;
  }
  void Watch(Effects::IShader* shader) {
    // The delegate keeps a plain pointer to this counter, so the counter must stay in place until
    // the watched shader is gone.
    Effects::IShader::Listener listener = fastdelegate::MakeDelegate(this, &ShaderDeletions::Deleted);
    shader->AddListenerDelete(listener);
  }
  int count = 0;
};

class IntegratorManager : public IntegratorFixture {
 protected:
  void SetUp() override {
    IntegratorFixture::SetUp();
    // Four sequences of one sample each. The base SetUp has to come first, because Init needs its
    // context and effects manager.
    InitWith(Ramp(4));
  }
};

}  // namespace

TEST_F(IntegratorManager, SharedTypesCountUsesAndTheLastReleaseDeletes) {
  IIntegrator* first = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  IIntegrator* second = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each acquire hands out a handle of its own, but both handles lead to one shared integrator and
  // its shader.
  EXPECT_NE(first, second);
  ASSERT_NE(first->GetIntegratorShader(), nullptr);
  EXPECT_EQ(first->GetIntegratorShader(), second->GetIntegratorShader());
  EXPECT_EQ(first->GetIntegratorShader()->GetClassName(), "IntegratorRect");
  EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_Rect), 2);
  ShaderDeletions deletions;
  deletions.Watch(first->GetIntegratorShader());

  EXPECT_TRUE(integrators.ReleaseIntegrator(first));
  EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_Rect), 1);
  EXPECT_EQ(deletions.count, 0);
  EXPECT_TRUE(integrators.ReleaseIntegrator(second));
  EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_Rect), 0);
  EXPECT_EQ(deletions.count, 1);
  // The integrator was never updated, so it was still dirty; deleting it takes it off that count
  // too.
  EXPECT_EQ(integrators.GetNumDirty(), 0);

  // Released twice, foreign or null: refused.
  EXPECT_FALSE(integrators.ReleaseIntegrator(second));
  IntegratorRect foreign;
  EXPECT_FALSE(integrators.ReleaseIntegrator(&foreign));
  EXPECT_FALSE(integrators.ReleaseIntegrator(nullptr));
}

TEST_F(IntegratorManager, DirColorIsNeverSharedAndUnknownTypesGiveNull) {
  IIntegrator* first = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  IIntegrator* second = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(first->IsReusable());
  EXPECT_NE(first->GetIntegratorShader(), second->GetIntegratorShader());
  // Two are alive, yet the count is 1: each acquire makes a separate integrator instead of adding
  // a use to an existing one.
  EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_DirColor), 1);
  // New integrators start dirty and wait for their first Update.
  EXPECT_EQ(integrators.GetNumDirty(), 2);
  EXPECT_EQ(integrators.AcquireIntegrator(static_cast<Type>(8)), nullptr);
  EXPECT_EQ(integrators.AcquireIntegrator(static_cast<Type>(-1)), nullptr);
  EXPECT_TRUE(integrators.ReleaseIntegrator(second));
  EXPECT_TRUE(integrators.ReleaseIntegrator(first));
}

TEST_F(IntegratorManager, AnIntegratorWhoseClassIsMissingIsNotRegistered) {
  // Restarting the effects manager without AddLibrary leaves it with none of the fixture classes,
  // while the integrator manager stays initialised on it.
  effects.Shutdown();
  ASSERT_TRUE(effects.Init(GetMgrConsole(), Context(), nullptr));
  EXPECT_EQ(integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc), nullptr);
  EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_Disc), 0);
  EXPECT_EQ(integrators.GetNumDirty(), 0);
}

TEST_F(IntegratorManager, HandlesNameThemselvesAndRefuseTheManagersOperations) {
  IIntegrator* rect = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  IIntegrator* dirColor = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  rect->SetName("AA");
  // The full name is the holder's name, a colon and the type, so an unnamed handle starts with the
  // colon.
  EXPECT_EQ(rect->GetName(), "AA:Rect");
  EXPECT_EQ(dirColor->GetName(), ":DirColor");

  auto* typed = static_cast<IntegratorInstance*>(rect);
  // A sampler would change the samples of every holder, so the shared type refuses it, even null;
  // the unshared one accepts.
  EXPECT_FALSE(typed->SetImportanceSampler(nullptr));
  EXPECT_TRUE(static_cast<IntegratorInstance*>(dirColor)->SetImportanceSampler(nullptr));

  AssertMessages asserts;
  // Init, Generate and Shutdown belong to the manager. On a handle each one asserts and does
  // nothing else, so the shader is still there afterwards.
  EXPECT_FALSE(rect->Init(&integrators, &effects));
  EXPECT_FALSE(rect->Generate());
  rect->Shutdown();
  EXPECT_EQ(asserts.texts, (Lines{"false: This should never happen", "false: This should never happen",
                                  "false: This should never happen"}));
  EXPECT_NE(rect->GetIntegratorShader(), nullptr);

  // Invalidating through a handle marks its shared integrator.
  ASSERT_TRUE(integrators.Update(1, 1, 1));
  EXPECT_EQ(integrators.GetNumDirty(), 0);
  EXPECT_TRUE(rect->Invalidate());
  EXPECT_EQ(integrators.GetNumDirty(), 1);
  IntegratorRect foreign;
  EXPECT_FALSE(integrators.IntegratorInvalidated(&foreign));
  EXPECT_TRUE(integrators.ReleaseIntegrator(rect));
  EXPECT_TRUE(integrators.ReleaseIntegrator(dirColor));
}

TEST_F(IntegratorManager, ShutdownAndAnotherInitWarnAboutHeldHandlesWhichStayUsableUntilReleased) {
  // The first round ends the manager with Shutdown. The second starts it again and then calls Init
  // over the running manager, which must let go of the old integrators in the same way.
  for (const bool again : {false, true}) {
    if (again) {
      ASSERT_TRUE(integrators.Init(Context(), &effects));
    }
    IIntegrator* held = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
    // Two handles on one integrator: the warning below counts 2 handles, while only 1 shader is
    // deleted.
    IIntegrator* other = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
    ASSERT_NE(held, nullptr);
    held->SetName("DoF");
    ShaderDeletions deletions;
    deletions.Watch(held->GetIntegratorShader());
    console.Clear();
    if (again) {
      ASSERT_TRUE(integrators.Init(Context(), &effects));
    } else {
      integrators.Shutdown();
    }
    EXPECT_EQ(console.Lines(IConsole::kWarning),
              Lines{"Integrator manager shut down with 2 integrator handles still held\n"})
        << again;
    // The integrator let its shader go but is still there for both handles.
    EXPECT_EQ(deletions.count, 1);
    EXPECT_EQ(held->GetName(), "DoF:Disc");
    EXPECT_EQ(other->GetName(), ":Disc");
    EXPECT_EQ(held->GetIntegratorShader(), nullptr);
    EXPECT_FALSE(held->Invalidate());
    // With no requests left the budget falls back to 1.
    EXPECT_EQ(integrators.GetTotalSampleBudget(), 1);
    EXPECT_EQ(integrators.GetUseCount(IMgrIntegrators::kIntegrator_Disc), 0);
    EXPECT_TRUE(integrators.ReleaseIntegrator(held));
    EXPECT_FALSE(integrators.ReleaseIntegrator(held));
    EXPECT_EQ(other->GetName(), ":Disc");
    // The holder may also delete its handle itself; the manager forgets it.
    other->DeleteThis();
    EXPECT_FALSE(integrators.ReleaseIntegrator(other));
  }
}

TEST_F(IntegratorManager, AHandleOutlivesItsManager) {
  // Made on the heap so that it can be destroyed while a handle is still held.
  auto* manager = new MgrIntegrators();
  ASSERT_TRUE(manager->Init(Context(), &effects));
  IIntegrator* held = manager->AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  ASSERT_NE(held, nullptr);
  delete manager;
  EXPECT_EQ(held->GetName(), ":Rect");
  EXPECT_EQ(held->GetIntegratorShader(), nullptr);
  // No manager is left to release the handle to, so the holder deletes it.
  held->DeleteThis();
}

TEST_F(IntegratorManager, BudgetIsTheLargestRequestAndShrinksWithoutRegeneration) {
  IIntegrator* first = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  IIntegrator* second = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
  first->SetName("first");
  second->SetName("second");
  integrators.RequestNumSamplesPerPass(first, 4);
  integrators.RequestNumSamplesPerPass(second, 2);
  // The budget is the largest request, 4, and not the sum of 6.
  EXPECT_EQ(integrators.GetTotalSampleBudget(), 4);
  EXPECT_EQ(integrators.GetBudgetOwner(), "first:Rect");
  ASSERT_TRUE(integrators.Update(1, 1, 1));
  EXPECT_EQ(integrators.GetNumDirty(), 0);

  integrators.RequestNumSamplesPerPass(first, 1);
  // The requests are now 1 and 2, so the budget and its owner pass to the second, and the samples
  // already generated stay in use.
  EXPECT_EQ(integrators.GetTotalSampleBudget(), 2);
  EXPECT_EQ(integrators.GetBudgetOwner(), "second:Disc");
  EXPECT_EQ(integrators.GetNumDirty(), 0);

  // A larger request marks every integrator; of equal requests the first
  // acquired owns the budget.
  integrators.RequestNumSamplesPerPass(second, 3);
  // The request of 3 is compared with the current budget of 2, not with the 4 generated earlier,
  // so both integrators are marked.
  EXPECT_EQ(integrators.GetNumDirty(), 2);
  integrators.RequestNumSamplesPerPass(first, 3);
  IIntegrator* third = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Sphere);
  integrators.RequestNumSamplesPerPass(third, 5);
  EXPECT_EQ(integrators.GetBudgetOwner(), ":Sphere");
  // Leaves two requests of 3. The first handle wins although the second asked for 3 before it.
  integrators.RequestNumSamplesPerPass(third, 1);
  EXPECT_EQ(integrators.GetTotalSampleBudget(), 3);
  EXPECT_EQ(integrators.GetBudgetOwner(), "first:Rect");
  integrators.ReleaseIntegrator(third);

  console.Clear();
  IntegratorRect foreign;
  // Not registered with this manager, so its 9 leaves the budget at 3 and only a warning is
  // printed.
  integrators.RequestNumSamplesPerPass(&foreign, 9);
  EXPECT_EQ(integrators.GetTotalSampleBudget(), 3);
  ASSERT_EQ(console.Lines(IConsole::kWarning).size(), 1u);
  // A result of 0 means the line begins with this text; the rest of the message is left open.
  EXPECT_EQ(console.Lines(IConsole::kWarning)[0].rfind("Unregistered integrator (", 0), 0u);
  integrators.ReleaseIntegrator(first);
  integrators.ReleaseIntegrator(second);
}

namespace {

// One Update call and the state expected right after it.
struct PassStep {
  int pass;
  int bufferLength;
  int fillLength;
  int oversizeWarnings;  // printed by this step
};

// The steps run in order on one manager, so what a step expects may depend on those before it, as
// the warning printed once does.
struct BudgetCase {
  const char* name;
  int maxPasses;
  std::vector<PassStep> steps;
};

// B = 4, S = 1, L = 4096.
const BudgetCase kBudgetCases[] = {
    {"Passes1000", 1000, {{0, 4000, 4, 0}, {0, 4000, 4, 0}, {1, 4000, 4000, 0}, {2, 4000, 4000, 0}}},
    {"Passes2000", 2000, {{0, 8000, 4096, 0}, {1, 8000, 4096, 1}, {2, 8000, 4096, 0}, {3, 8000, 4096, 0}}},
};

class IntegratorBudget : public IntegratorFixture, public ::testing::WithParamInterface<BudgetCase> {};

}  // namespace

TEST_P(IntegratorBudget, BufferAndFillLengthsFollowThePasses) {
  // One sequence of 4096 samples, which is the limit the 2000-pass case runs into.
  WriteSamples(2, 1, 4096, Ramp(4096));
  ASSERT_TRUE(integrators.Init(Context(), &effects));
  IIntegrator* aa = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  aa->SetName("AA");
  integrators.RequestNumSamplesPerPass(aa, 4);
  for (const PassStep& step : GetParam().steps) {
    console.Clear();
    ASSERT_TRUE(integrators.Update(step.pass, GetParam().maxPasses, 1)) << step.pass;
    // The buffer holds the budget for all passes: 4 x 1000 = 4000 or 4 x 2000 = 8000.
    EXPECT_EQ(integrators.GetSequenceBufferLength(), step.bufferLength) << step.pass;
    // With 1000 passes, pass 0 fills just its own 4 samples and pass 1 extends that to 4000. With
    // 2000 passes the 8000 wanted exceed the sequence, so the fill is 4096 from pass 0 on.
    EXPECT_EQ(integrators.GetSequenceFillLength(), step.fillLength) << step.pass;
    // This many copies of the message; a count of zero makes an empty list, so an unexpected
    // warning fails too.
    const Lines expected(step.oversizeWarnings,
                         "Integrator AA:Rect requested too many samples (8000). Reducing the sample budget to fit.\n");
    EXPECT_EQ(console.Lines(IConsole::kWarning), expected) << step.pass;
    // The shader input keeps the requested 4 even in the case that warns of a reduction.
    EXPECT_EQ(StaticInt("m_iTotalBudget"), 4);
    EXPECT_EQ(StaticInt("m_iNumSequences"), 1);
  }
  // Shaders see the filled length as the sequence length, while the array itself has the full
  // buffer length: 4096 against 8000 in the second case.
  EXPECT_EQ(StaticInt("m_iSequenceLength"), GetParam().steps.back().fillLength);
  EXPECT_EQ(StaticInput("IntegratorRect", "m_aSamples")->GetLength(), GetParam().steps.back().bufferLength);
  integrators.ReleaseIntegrator(aa);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Passes, IntegratorBudget, ::testing::ValuesIn(kBudgetCases),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

namespace {
// Derives from the plain fixture because IntegratorManager would already have called Init with
// four one-sample sequences.
class IntegratorLayout : public IntegratorFixture {};
}  // namespace

// A light dome's integrator invalidated for a frame's initial passes is
// generated with one pass's samples, and the index layout with it; when the
// dome goes before the frame's second pass (its lights switched off), that
// pass must still lay the indices out over every pass, or each pass draws
// the first pass's samples (the soak's edges, one sample deep, after a
// switch of the lighting scheme).
TEST_F(IntegratorLayout, ALaterPassLaysOutEveryPassAfterTheInitialPassesIntegratorIsGone) {
  WriteSamples(2, 1, 4096, Ramp(4096));
  ASSERT_TRUE(integrators.Init(Context(), &effects));
  IIntegrator* aa = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  integrators.RequestNumSamplesPerPass(aa, 1);
  // One sample a pass over 3 passes gives a sequence length of 3 once the later passes have run.
  for (int pass : {0, 1, 2}) ASSERT_TRUE(integrators.Update(pass, 3, 1)) << pass;
  ASSERT_EQ(StaticInt("m_iSequenceLength"), 3);

  IIntegrator* dome = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  ASSERT_TRUE(dome->Invalidate());
  ASSERT_TRUE(integrators.Update(0, 3, 1));
  EXPECT_EQ(StaticInt("m_iSequenceLength"), 1) << "the initial passes take one pass's samples";
  // Takes away the only dirty integrator, so the next Update has nothing to generate and must
  // still notice that the layout is too short.
  integrators.ReleaseIntegrator(dome);
  ASSERT_EQ(integrators.GetNumDirty(), 0);
  ASSERT_TRUE(integrators.Update(1, 3, 1));
  EXPECT_EQ(StaticInt("m_iSequenceLength"), 3);
  EXPECT_EQ(StaticInt("m_iTotalBudget"), 1);

  // A budget that shrinks without regeneration lays out what it wants now.
  IIntegrator* area = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
  integrators.RequestNumSamplesPerPass(area, 4);
  // The request of 4 raises the budget and marks the integrators. Pass 0 generates for itself, and
  // pass 1 extends the layout to 4 x 3 = 12.
  for (int pass : {0, 1}) ASSERT_TRUE(integrators.Update(pass, 3, 1)) << pass;
  EXPECT_EQ(StaticInt("m_iSequenceLength"), 12);
  integrators.ReleaseIntegrator(area);
  // Releasing the larger request brings the budget back to 1 with nothing dirty, and the layout
  // shrinks to 1 x 3 = 3.
  ASSERT_TRUE(integrators.Update(1, 3, 1));
  EXPECT_EQ(StaticInt("m_iTotalBudget"), 1);
  EXPECT_EQ(StaticInt("m_iSequenceLength"), 3);
  integrators.ReleaseIntegrator(aa);
}
